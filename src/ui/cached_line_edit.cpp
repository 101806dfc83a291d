// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cached_line_edit.h"

#include <memory>
#include <optional>
#include <vector>

#include <QCache>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ostrel {

// Everything besides the text and what lies behind that QLineEdit paints
// from while the box has no focus, no selection and its cursor at the
// start: boxes alike in all of it share their looks.
struct LookFacts {
    QSize Size;
    qreal Ratio = 1;
    QFont Font;
    QPalette Palette;
    QPalette::ColorGroup Group = QPalette::Active;
    const QStyle* Style = nullptr;
    Qt::Alignment Alignment;
    QMargins Margins;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    QLineEdit::EchoMode Echo = QLineEdit::Normal;
    QString Placeholder;
    bool Frame = true;
    bool ReadOnly = false;
    bool UnderMouse = false;

    bool operator==(const LookFacts&) const = default;
};

namespace {

LookFacts FactsOf(const QLineEdit& box)
{
    const QPalette::ColorGroup group = !box.isEnabled() ? QPalette::Disabled
        : box.isActiveWindow()                          ? QPalette::Active
                                                        : QPalette::Inactive;
    return {box.size(),
            box.devicePixelRatioF(),
            box.font(),
            box.palette(),
            group,
            box.style(),
            box.alignment(),
            box.textMargins(),
            box.layoutDirection(),
            box.echoMode(),
            box.placeholderText(),
            box.hasFrame(),
            box.isReadOnly(),
            box.underMouse()};
}

// A look in device pixels, and the pixels of it that blend with what lies
// behind (the antialiased corners), with what lay behind them.
struct Look {
    QImage Image;
    std::vector<QPoint> Blended;
    std::vector<QRgb> Behind;
};

// The looks of one text: boxes alike stand over different neighbours,
// so there is one look for each of a few surroundings.
struct TextLooks {
    static constexpr std::size_t MostLooks = 4;

    std::vector<Look> Looks;

    qsizetype Bytes() const
    {
        qsizetype bytes = 0;
        for (const Look& look : Looks)
            bytes += look.Image.sizeInBytes();
        return bytes;
    }
};

qsizetype looksTaken = 0;

// A kind of box, numbered in the order kinds were first seen, and a text.
struct LookKey {
    quint64 Kind = 0;
    QString Text;

    bool operator==(const LookKey&) const = default;
};

// QCache finds the hash by this name.
size_t qHash(const LookKey& key, size_t seed = 0)  // NOLINT(readability-identifier-naming)
{
    return qHashMulti(seed, key.Kind, key.Text);
}

// The looks of every box by kind and text, under one bound: a few hundred
// texts of a small box are a few hundred kilobytes, and boxes given ever
// new texts, or ever new kinds, must not grow the console's memory without
// end.
QCache<LookKey, TextLooks>& Looks()
{
    static QCache<LookKey, TextLooks> looks{CachedLineEdit::MostLookBytes};
    return looks;
}

// A window has few kinds of box; one that changes its font or colours
// starts a kind of its own, and the oldest kind is forgotten when there are
// many. Numbers are never given twice, so the looks of a forgotten kind are
// found no more and leave the cache as the bound requires.
quint64 KindOf(const LookFacts& facts)
{
    static constexpr std::size_t MostKinds = 16;
    static std::vector<std::pair<LookFacts, quint64>> kinds;
    static quint64 lastKind = 0;
    for (const auto& [known, kind] : kinds) {
        if (known == facts)
            return kind;
    }
    if (kinds.size() == MostKinds)
        kinds.erase(kinds.begin());
    kinds.emplace_back(facts, ++lastKind);
    return lastKind;
}

// The focus brings the cursor and the focus frame, a selection its
// highlight, and a cursor away from the start may scroll a long text.
bool Cacheable(const QLineEdit& box) { return !box.hasFocus() && !box.hasSelectedText() && box.cursorPosition() == 0; }

// Where the painter puts the box in the image it paints on, when it paints
// on an image (the window's backing store, a grab) without turning it.
struct Target {
    const QImage* Image;
    QRect Place;
};

std::optional<Target> TargetOf(const QPainter& painter, const QWidget& box)
{
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || painter.deviceTransform().type() > QTransform::TxScale)
        return std::nullopt;
    const auto* image = static_cast<const QImage*>(device);
    const QRect place = painter.deviceTransform().mapRect(QRectF(box.rect())).toAlignedRect();
    if (!image->rect().contains(place))
        return std::nullopt;
    return Target{image, place};
}

QImage Drawn(QLineEdit& box, const QImage& behind)
{
    QImage look = behind;
    look.setDevicePixelRatio(box.devicePixelRatioF());
    box.render(&look, QPoint(), QRegion(), {});
    return look;
}

QImage Filled(const QImage& like, Qt::GlobalColor colour)
{
    QImage image(like.size(), like.format());
    image.fill(colour);
    return image;
}

// Only the pixels the paint writes need to lie over what they lay over;
// a frame's paint of new texts writes none of them, only the inside of
// the frame.
bool SameBehind(const Look& look, const Target& target, const QTransform& toBox, const QRegion& painted)
{
    for (std::size_t i = 0; i < look.Blended.size(); ++i) {
        const QPoint at = target.Place.topLeft() + look.Blended[i];
        if (painted.contains(toBox.map(at)) && target.Image->pixel(at) != look.Behind[i])
            return false;
    }
    return true;
}

// The look kept for the box as it is now that fits what lies behind it.
const Look* KeptLook(const LookKey& key, const Target& target, const QTransform& toBox, const QRegion& painted)
{
    const TextLooks* looks = Looks().object(key);
    if (!looks)
        return nullptr;
    for (const Look& look : looks->Looks) {
        if (look.Image.size() == target.Place.size() && SameBehind(look, target, toBox, painted))
            return &look;
    }
    return nullptr;
}

// A pixel that comes out the same over black and over white does not
// blend with what lies behind; the others are kept with what lay there.
void NoteBlended(Look& look, const QImage& behind, const QImage& overBlack, const QImage& overWhite)
{
    for (int y = 0; y < behind.height(); ++y) {
        for (int x = 0; x < behind.width(); ++x) {
            if (overBlack.pixel(x, y) != overWhite.pixel(x, y)) {
                look.Blended.emplace_back(x, y);
                look.Behind.push_back(behind.pixel(x, y));
            }
        }
    }
}

// A text keeps a look for each of a few surroundings, the newest.
void Keep(const LookKey& key, Look look)
{
    auto& cache = Looks();
    std::unique_ptr<TextLooks> looks(cache.take(key));
    if (!looks)
        looks = std::make_unique<TextLooks>();
    if (looks->Looks.size() == TextLooks::MostLooks)
        looks->Looks.erase(looks->Looks.begin());
    looks->Looks.push_back(std::move(look));
    const qsizetype bytes = looks->Bytes();
    cache.insert(key, looks.release(), bytes);
}

}  // namespace

CachedLineEdit::CachedLineEdit(QWidget* parent) : QLineEdit(parent) { }

CachedLineEdit::~CachedLineEdit() = default;

quint64 CachedLineEdit::Kind() const
{
    LookFacts facts = FactsOf(*this);
    if (!kindFacts_ || !(*kindFacts_ == facts)) {
        kind_ = KindOf(facts);
        kindFacts_ = std::make_unique<LookFacts>(std::move(facts));
    }
    return kind_;
}

qsizetype CachedLineEdit::LooksKept()
{
    qsizetype looks = 0;
    for (const LookKey& key : Looks().keys())
        looks += static_cast<qsizetype>(Looks().object(key)->Looks.size());
    return looks;
}

qsizetype CachedLineEdit::LookBytesKept() { return Looks().totalCost(); }

qsizetype CachedLineEdit::LooksTaken() { return looksTaken; }

bool CachedLineEdit::PaintsItself() const { return hasFocus() || hasSelectedText(); }

bool CachedLineEdit::HoldsShownText() const { return !view_ || PaintsItself() || screenReaderOn_; }

void CachedLineEdit::SetScreenReaderOn(bool on)
{
    screenReaderOn_ = on;
    if (on)
        TakeShownText();
}

QString CachedLineEdit::Shown() const { return view_ ? shown_ : text(); }

void CachedLineEdit::Show(const QString& text)
{
    if (text == Shown())
        return;
    shown_ = text;
    if (HoldsShownText())
        TakeShownText();
    emit ShownTextChanged();
}

void CachedLineEdit::TakeShownText()
{
    if (text() == shown_)
        return;
    takingText_ = true;
    setText(shown_);
    takingText_ = false;
    // The cursor would stand at the end, and a text wider than its box
    // would show its end: "nter" for "Pointer".
    if (isReadOnly())
        setCursorPosition(0);
}

void CachedLineEdit::DrawnByView(QWidget& view)
{
    view_ = &view;
    shown_ = text();
    // A text given to the line edit itself is the text shown.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (takingText_)
            return;
        shown_ = text();
        emit ShownTextChanged();
    });
    connect(this, &QLineEdit::selectionChanged, this, &CachedLineEdit::FollowPaintsItself);
    FollowPaintsItself();
}

QRect CachedLineEdit::ChangedPart() const
{
    if (changedPart_.isNull()) {
        QStyleOptionFrame option;
        initStyleOption(&option);
        changedPart_ = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    }
    return changedPart_;
}

void CachedLineEdit::changeEvent(QEvent* event)
{
    changedPart_ = {};
    QLineEdit::changeEvent(event);
}

void CachedLineEdit::resizeEvent(QResizeEvent* event)
{
    changedPart_ = {};
    QLineEdit::resizeEvent(event);
}

void CachedLineEdit::FollowPaintsItself()
{
    if (!view_ || updatesEnabled() == PaintsItself())
        return;
    setUpdatesEnabled(PaintsItself());
    if (PaintsItself())
        update();
    else
        view_->update(geometry().translated(-view_->pos()));
}

void CachedLineEdit::focusInEvent(QFocusEvent* event)
{
    // Before the click that gave the focus places the cursor in the text.
    if (view_)
        TakeShownText();
    QLineEdit::focusInEvent(event);
    FollowPaintsItself();
}

void CachedLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    FollowPaintsItself();
}

void CachedLineEdit::paintEvent(QPaintEvent* event)
{
    if (takingLook_ || drawingForView_ || PaintsItself()) {
        QLineEdit::paintEvent(event);
        return;
    }
    if (view_)
        return;
    QPainter painter(this);
    if (!Cacheable(*this) || !PaintKeptLook(painter, event->region())) {
        painter.end();
        QLineEdit::paintEvent(event);
    }
}

void CachedLineEdit::PaintInView(QPainter& painter, const QRegion& region)
{
    if (PaintsItself() || (Cacheable(*this) && PaintKeptLook(painter, region)))
        return;
    TakeShownText();
    drawingForView_ = true;
    // render puts the region's bounding rectangle at the offset given.
    render(&painter, region.boundingRect().topLeft(), region, {});
    drawingForView_ = false;
}

// Copies the look kept for the box as it is now, when every pixel of it
// that blends with what lies behind lies over what it was taken over.
// Without one, keeps what lies behind the box for a look to be taken.
bool CachedLineEdit::PaintKeptLook(QPainter& painter, const QRegion& region)
{
    const std::optional<Target> target = TargetOf(painter, *this);
    if (!target)
        return false;
    if (const Look* look = KeptLook({Kind(), Shown()}, *target, painter.deviceTransform().inverted(), region)) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(rect(), look->Image);
        painter.restore();
        return true;
    }
    if (region.contains(rect()) && behind_.isNull()) {
        behind_ = target->Image->copy(target->Place);
        // Taken outside this paint, so that the screen's painting is not
        // disturbed; until then the box paints itself as a line edit.
        QMetaObject::invokeMethod(this, &CachedLineEdit::TakeLook, Qt::QueuedConnection);
    }
    return false;
}

void CachedLineEdit::TakeLook()
{
    const QImage behind = std::exchange(behind_, {});
    if (!Cacheable(*this) || behind.size() != size() * devicePixelRatioF())
        return;
    takingLook_ = true;
    Look look{Drawn(*this, behind), {}, {}};
    const QImage overBlack = Drawn(*this, Filled(behind, Qt::black));
    const QImage overWhite = Drawn(*this, Filled(behind, Qt::white));
    takingLook_ = false;
    NoteBlended(look, behind, overBlack, overWhite);
    Keep({Kind(), text()}, std::move(look));
    ++looksTaken;
}

}  // namespace ostrel

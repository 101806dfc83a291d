// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "message_boxes.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QProxyStyle>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>

namespace ostrel {

namespace {

// The application's style, with each standard icon made once: a new icon
// would be drawn again and its pixmaps kept anew in the pixmap cache.
class KeptIconsStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        auto kept = icons_.find(icon);
        if (kept == icons_.end())
            kept = icons_.emplace(icon, QProxyStyle::standardIcon(icon, option, widget)).first;
        return kept->second;
    }

private:
    mutable std::map<StandardPixmap, QIcon> icons_;
};

// Zero width and no place to break a line.
constexpr QChar WordJoiner(0x2060);

// Whether the word around text[at], up to the blanks on either side, holds a
// folder separator: a path.
bool InPath(const QString& text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && !text[start - 1].isSpace())
        --start;
    qsizetype end = at;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    const QStringView word = QStringView(text).sliced(start, end - start);
    return word.contains(u'/') || word.contains(u'\\');
}

// Qt breaks a line after a slash or a hyphen, which splits a path over two
// lines ("in the folder \"/" above "home/ann/.config/ostrel\""). A word
// joiner at each such place keeps a path whole; the text looks the same.
QString WithPathsWhole(const QString& text)
{
    QString whole;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at != -1 && at < text.size(); at = breaks.toNextBoundary()) {
        whole += QStringView(text).sliced(from, at - from);
        if (!text[at - 1].isSpace() && InPath(text, at))
            whole += WordJoiner;
        from = at;
    }
    whole += QStringView(text).sliced(from);
    return whole;
}

// Text copied from a box's label is the text without those joiners, so that
// a path pasted into a shell names the folder. What another program put
// there is left alone, and not even read.
void CopyWithoutJoiners(QClipboard::Mode mode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool ours = (mode == QClipboard::Clipboard && clipboard->ownsClipboard())
        || (mode == QClipboard::Selection && clipboard->ownsSelection());
    if (!ours)
        return;
    const QString text = clipboard->text(mode);
    if (text.contains(WordJoiner))
        clipboard->setText(QString(text).remove(WordJoiner), mode);
}

// Qt gives the details a fixed height of about five lines. They are made as
// tall as their text, wrapped at a width of at least their longest line
// while that fits into two fifths of the screen, so that every line shows
// without scrolling; only a text taller than half the screen scrolls.
void FitDetails(QMessageBox& box)
{
    auto* details = box.findChild<QTextEdit*>();
    if (!details)
        return;
    QTextDocument text;
    text.setDefaultFont(details->font());
    text.setDocumentMargin(details->document()->documentMargin());
    text.setPlainText(details->toPlainText());
    const QSize screen = box.screen()->availableSize();
    text.setTextWidth(std::min(text.size().width(), screen.width() * 0.4));
    const int frame = 2 * details->frameWidth();
    details->setMinimumWidth(static_cast<int>(std::ceil(text.textWidth())) + frame);
    details->setFixedHeight(std::min(static_cast<int>(std::ceil(text.size().height())) + frame, screen.height() / 2));
}

// An empty detail takes the details button away.
void Fill(QMessageBox& box, const QString& text, const QString& detail)
{
    box.setText(WithPathsWhole(text));
    if (box.detailedText() != detail) {
        box.setDetailedText(detail);
        FitDetails(box);
    }
}

QMessageBox::Icon IconOf(NoticeKind kind)
{
    return kind == NoticeKind::Warning ? QMessageBox::Warning : QMessageBox::Information;
}

}  // namespace

// Queued: the clipboard is not set again from within its own setting.
QtMessageBoxes::QtMessageBoxes()
    : icons_(std::make_unique<KeptIconsStyle>()),
      copying_(QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, QGuiApplication::clipboard(),
                                &CopyWithoutJoiners, Qt::QueuedConnection))
{
}

QtMessageBoxes::~QtMessageBoxes() { QObject::disconnect(copying_); }

std::unique_ptr<QMessageBox> QtMessageBoxes::MakeBox(QMessageBox::Icon icon) const
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString(),
                                             QMessageBox::Ok);
    box->setStyle(icons_.get());
    box->setIcon(icon);
    return box;
}

// A box already waiting further up (a box opened from within another one's
// event loop) is left as it is, and this one gets a box of its own.
void QtMessageBoxes::Show(QMessageBox::Icon icon, const QString& text, const QString& detail)
{
    std::unique_ptr<QMessageBox>& kept = modal_[icon];
    if (!kept)
        kept = MakeBox(icon);
    std::unique_ptr<QMessageBox> own;
    QMessageBox* box = kept.get();
    if (box->isVisible()) {
        own = MakeBox(icon);
        box = own.get();
    }
    Fill(*box, text, detail);
    box->exec();
}

void QtMessageBoxes::Warning(const QString& text, const QString& detail) { Show(QMessageBox::Warning, text, detail); }

void QtMessageBoxes::Error(const QString& text, const QString& detail) { Show(QMessageBox::Critical, text, detail); }

// Shown again only when the operator closed it: each show of a box with
// details adds its details button once more to a list Qt keeps with the box.
void QtMessageBoxes::Notice(NoticeKind kind, const QString& text, const QString& details)
{
    if (!notice_) {
        notice_ = MakeBox(IconOf(kind));
        notice_->setModal(false);
    }
    if (notice_->icon() != IconOf(kind))
        notice_->setIcon(IconOf(kind));
    Fill(*notice_, text, details);
    if (!notice_->isVisible())
        notice_->show();
}

}  // namespace ostrel

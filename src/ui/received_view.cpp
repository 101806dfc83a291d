// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "received_view.h"

#include <utility>

#include <QPaintEvent>
#include <QPainter>

#include "straight_drawing.h"

namespace ostrel {

namespace {

QRect Around(const std::vector<CachedLineEdit*>& boxes)
{
    QRect around;
    for (const CachedLineEdit* box : boxes)
        around |= box->geometry();
    return around;
}

}  // namespace

ReceivedView::ReceivedView(QWidget& window, std::vector<CachedLineEdit*> boxes)
    : QWidget(&window), boxes_(std::move(boxes)), isChanged_(boxes_.size())
{
    setObjectName(QStringLiteral("ReceivedView"));
    setGeometry(Around(boxes_));
    // The window's background shows between the boxes; a click lands on the
    // box beneath, which then takes its place as a line edit, and the view
    // leaves that place to it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        CachedLineEdit* box = boxes_[i];
        box->DrawnByView(*this);
        box->SetScreenReaderOn(QAccessible::isActive());
        connect(box, &CachedLineEdit::ShownTextChanged, this, [this, i] { BoxChanged(i); });
    }
    raise();
    QAccessible::installActivationObserver(this);
}

ReceivedView::~ReceivedView() { QAccessible::removeActivationObserver(this); }

void ReceivedView::accessibilityActiveChanged(bool active)
{
    for (CachedLineEdit* box : boxes_)
        box->SetScreenReaderOn(active);
}

// The texts of a frame come one after the other; they are drawn together
// once the program goes back to the window's events.
void ReceivedView::BoxChanged(std::size_t box)
{
    if (isChanged_[box])
        return;
    if (changed_.empty())
        QMetaObject::invokeMethod(this, &ReceivedView::DrawChanged, Qt::QueuedConnection);
    isChanged_[box] = true;
    changed_.push_back(box);
}

// Where a new text changes a box: inside its frame, in view coordinates.
QRect ReceivedView::ChangedPart(const CachedLineEdit& box) const
{
    return box.ChangedPart().translated(box.pos() - pos());
}

void ReceivedView::DrawChanged()
{
    std::vector<std::size_t> changed = std::exchange(changed_, {});
    QRegion region;
    for (const std::size_t box : changed) {
        isChanged_[box] = false;
        if (!boxes_[box]->PaintsItself())
            region += ChangedPart(*boxes_[box]);
    }
    if (!region.isEmpty() && !DrawStraight(*this, region, [&](QPainter& painter) { PaintChanged(painter, changed); }))
        update(region);
}

// Only the boxes that changed are drawn, each inside its frame.
void ReceivedView::PaintChanged(QPainter& painter, const std::vector<std::size_t>& changed)
{
    for (const std::size_t i : changed) {
        CachedLineEdit& box = *boxes_[i];
        if (box.isHidden() || box.PaintsItself())
            continue;
        const QRect part = box.ChangedPart();
        painter.save();
        painter.translate(box.pos() - pos());
        painter.setClipRect(part);
        box.PaintInView(painter, part);
        painter.restore();
    }
}

// What each box painted by itself: the boxes in their stacking order, each
// over the window and the boxes before it, each only where the window is
// repainted.
void ReceivedView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    PaintBoxes(painter, event->region());
}

void ReceivedView::PaintBoxes(QPainter& painter, const QRegion& region)
{
    for (CachedLineEdit* box : boxes_) {
        const QRect place = box->geometry().translated(-pos());
        const QRegion part = region.intersected(place);
        if (part.isEmpty() || box->isHidden())
            continue;
        painter.save();
        painter.setClipRegion(part);
        painter.translate(place.topLeft());
        box->PaintInView(painter, part.translated(-place.topLeft()));
        painter.restore();
    }
}

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "received_view.h"

#include <utility>

#include <QPaintEvent>
#include <QPainter>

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
    : QWidget(&window), boxes_(std::move(boxes))
{
    setObjectName(QStringLiteral("ReceivedView"));
    setGeometry(Around(boxes_));
    // The window's background shows between the boxes; a click lands on the
    // box beneath, which then takes its place as a line edit, and the view
    // leaves that place to it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (CachedLineEdit* box : boxes_) {
        box->DrawnByView(*this);
        box->SetScreenReaderOn(QAccessible::isActive());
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

// What each box painted by itself: the boxes in their stacking order, each
// over the window and the boxes before it, each only where the window is
// repainted.
void ReceivedView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    for (CachedLineEdit* box : boxes_) {
        const QRect place = box->geometry().translated(-pos());
        const QRegion region = event->region().intersected(place);
        if (region.isEmpty() || box->isHidden())
            continue;
        painter.save();
        painter.setClipRegion(region);
        painter.translate(place.topLeft());
        box->PaintInView(painter, region.translated(-place.topLeft()));
        painter.restore();
    }
}

}  // namespace ostrel

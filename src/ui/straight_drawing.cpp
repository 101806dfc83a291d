// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "straight_drawing.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QWindow>

namespace ostrel {

namespace {

// X11's backing store is an image in the program (or its shared memory)
// that a flush puts onto the window; so is the offscreen platform's.
bool TakesStraightDrawing()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

}  // namespace

bool DrawStraight(QWidget& widget, const QRegion& region, const std::function<void(QPainter&)>& paint)
{
    QWidget& top = *widget.window();
    QBackingStore* store = top.backingStore();
    QWindow* handle = top.windowHandle();
    if (!TakesStraightDrawing() || !store || !handle || !handle->isExposed() || !widget.isVisible()
        || !widget.updatesEnabled())
        return false;
    const QPoint offset = widget.mapTo(&top, QPoint());
    const QRegion onWindow = region.translated(offset);
    store->beginPaint(onWindow);
    {
        QPainter painter(store->paintDevice());
        painter.translate(offset);
        painter.setClipRegion(region);
        paint(painter);
    }
    store->endPaint();
    store->flush(onWindow, handle);
    return true;
}

}  // namespace ostrel

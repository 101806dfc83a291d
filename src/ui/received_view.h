// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include <QAccessible>
#include <QRegion>
#include <QWidget>

#include "cached_line_edit.h"

namespace ostrel {

// Draws the received values, all that changed since the last frame in one
// paint, over the boxes that hold them. Each box stays a read-only line
// edit in its design place, with its name, text, focus, selection, copy and
// its place in the accessibility tree; it paints nothing itself until it
// has the focus or a selection, and then paints as a QLineEdit. Drawing
// seventy boxes one widget at a time cost Qt's painting machinery per box
// on every frame: its walk over the siblings, a painter, the style's frame.
// The view stands above every other control: Qt looks through the controls
// above a widget it repaints, and under the boxes it looked through all.
// While a screen reader is on, every box's line edit holds the text shown,
// as the reader reads it there.
//
// What new texts change of the boxes, the inside of their frames, is drawn
// straight into the window's backing store and sent to the display server
// as those rectangles alone, once the frame's texts are all given
// (DrawStraight): nothing lies over the inside of a box but the box, so
// Qt's repaint of the window under them, of the other controls and of the
// view would only paint what the box's look then covers.
class ReceivedView : public QWidget, private QAccessible::ActivationObserver {
    Q_OBJECT

public:
    // Lies over the boxes, which stand in the window's stacking order.
    ReceivedView(QWidget& window, std::vector<CachedLineEdit*> boxes);
    ~ReceivedView() override;
    ReceivedView(const ReceivedView&) = delete;
    ReceivedView& operator=(const ReceivedView&) = delete;

    const std::vector<CachedLineEdit*>& Boxes() const { return boxes_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void accessibilityActiveChanged(bool active) override;
    void BoxChanged(std::size_t box);
    QRect ChangedPart(const CachedLineEdit& box) const;
    void DrawChanged();
    void PaintChanged(QPainter& painter, const std::vector<std::size_t>& changed);
    // The boxes' part in region (view coordinates) onto a painter that
    // stands at the view's top left.
    void PaintBoxes(QPainter& painter, const QRegion& region);

    std::vector<CachedLineEdit*> boxes_;
    // The boxes whose texts changed since the last frame was drawn, and
    // for each box whether it is among them.
    std::vector<std::size_t> changed_;
    std::vector<bool> isChanged_;
};

}  // namespace ostrel

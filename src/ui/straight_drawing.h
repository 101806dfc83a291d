// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace ostrel {

// Draws region of widget (widget coordinates) straight into its window's
// backing store with paint, given a painter that stands at the widget's top
// left and is clipped to region, and sends the X server that region alone:
// for a widget that nothing lies over and that paints every pixel of
// region, Qt's repaint of the window there (its background, the controls
// beneath, their walk in stacking order) ends in the same pixels. False,
// and nothing drawn, where the platform's backing store is not known to
// take it (Wayland's buffers wait for the compositor) or the window is not
// on the screen: the widget is then repainted as any other.
bool DrawStraight(QWidget& widget, const QRegion& region, const std::function<void(QPainter&)>& paint);

}  // namespace ostrel

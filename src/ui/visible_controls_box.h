// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "service_table.h"

namespace ostrel {

// Received bytes as the raw-strings box draws them: each control character
// (C0, DEL, C1) as a middle dot, one for one, so that the characters keep
// their places. Other characters stay. The box's font has the dot, as wide
// as any other character; the Control Pictures (U+2400 on) are in none of
// the fonts the console installs.
QString WithVisibleControls(const QString& text);

// A multi-line box that draws its control bytes as dots while it holds,
// reads, copies and tells a screen reader the text it was given (see
// SetText with a shown text): fonts have no glyph for a control byte, and
// the raw received bytes showed as empty boxes.
class VisibleControlsBox : public ServiceTable {
    Q_OBJECT

public:
    explicit VisibleControlsBox(QWidget* parent);

    // The text given, as the program and a screen reader read it.
    QString Text() const;
    // The part of it between two positions of the text the box holds.
    QString TextBetween(int start, int end) const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

}  // namespace ostrel

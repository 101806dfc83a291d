// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include <QFont>
#include <QRect>
#include <Qt>

namespace ostrel {

// Design sizes are in twips: 1440 an inch, 15 to a pixel at 96 dpi.
inline constexpr int TwipsPerPixel = 15;
inline constexpr int DesignClientWidth = 5595;
inline constexpr int DesignClientHeight = 9795;

int TwipsToPixels(double twips);
QRect TwipsRect(int left, int top, int width, int height);

struct FontDesign {
    const char* Family;
    double Points;
    bool Bold;
};

// The design fonts, or their nearest stand-ins where they are not installed.
QFont ResolveFont(const FontDesign& design);

enum class BoxKind { SingleLine, MultiLine };

struct TextBoxDesign {
    std::string Name;
    // What a screen reader calls the box: the words the operator sees
    // beside it. The design's name stays its accessible description.
    std::string Spoken;
    std::string Text;
    int Left, Top, Width, Height;
    FontDesign Font;
    Qt::Alignment Alignment;
    BoxKind Kind;
    bool ReadOnly;
    bool ReceivedValue;  // drawn on the inactive-border background
    int MaxLength;       // 0: no limit
};

struct ButtonDesign {
    std::string Name;
    std::string Caption;
    int Left, Top, Width, Height;
};

struct LabelDesign {
    const char* Name;
    const char* Caption;
    int Left, Top, Width, Height;
    Qt::Alignment Alignment;
    const char* Labels;  // the box the label stands beside, for a screen reader; null: none
};

inline constexpr FontDesign FormFont{"Arial", 12, true};
inline constexpr FontDesign ButtonFont{"System", 9.75, true};
inline constexpr FontDesign LabelFont{"MS Sans Serif", 8.25, false};

// Every control of the window, indexed groups expanded ("T1(0)" … "R4(15)").
const std::vector<TextBoxDesign>& TextBoxes();
const std::vector<ButtonDesign>& Buttons();
const std::vector<LabelDesign>& Labels();

}  // namespace ostrel

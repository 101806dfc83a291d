// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "form_layout.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <QFontDatabase>

#include "bus.h"

namespace ostrel {

namespace {

// Describes the window as data: tables of text boxes, buttons and labels, plus the conversions
// that turn their twips and design fonts into Qt pixels and fonts. Fixed entries are written out,
// while numbered groups are appended by loops that compose names and positions from the constants
// below. Each table is built at the first call of its accessor and shared from then on. Names must
// match those FindControls looks up, since a box is found by name alone.
constexpr FontDesign SystemBold{"System", 9.75, true};
constexpr FontDesign Fixedsys{"Fixedsys", 9, false};
constexpr FontDesign CourierBold{"Courier New", 8.25, true};
constexpr FontDesign Courier{"Courier New", 8.25, false};

constexpr Qt::Alignment Centred = Qt::AlignCenter;
constexpr Qt::Alignment LeftAligned = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment RightAligned = Qt::AlignRight | Qt::AlignVCenter;

// Indexed by row number, and not in ascending order: T row 4 is at 5760, level with R row 7, and
// rows 8 to 11 run 7200, 6840, 6120, 6480. A row's index therefore can't be worked out from its
// height on the screen.
constexpr std::array<int, wire::GridRows> TRowTops{3240, 3600, 3960, 4320, 5760, 5400, 5040, 4680,
                                                   7200, 6840, 6120, 6480, 7560, 7920, 8280, 8640};
// Columns are 480 twips apart but the boxes 495 wide, so neighbours overlap by 15 twips, one
// pixel: the first ends at 1335 and the second starts at 1320.
constexpr std::array<int, wire::DataBytes> GridColumns{840, 1320, 1800, 2280};
constexpr std::array<int, wire::DataBytes> ReceivedColumns{3480, 3960, 4440, 4920};
constexpr std::array<int, 4> RowButtonTops{3240, 3600, 3960, 4320};

std::vector<TextBoxDesign> BuildTextBoxes()
{
    using K = BoxKind;
    // Boxes with a left edge of 5640 or more lie beyond the design width of 5595, in the service
    // panel.
    std::vector<TextBoxDesign> boxes{
        {"TxtDAD", "Destination", "4", 240, 360, 855, 375, Fixedsys, Centred, K::SingleLine, false, false, 0},
        {"TxtSAD", "Source", "1", 240, 1200, 855, 375, Fixedsys, Centred, K::SingleLine, false, false, 3},
        {"Command", "Send Command", "128", 240, 1920, 615, 390, SystemBold, Centred, K::SingleLine, false, false, 0},
        {"rCMD", "Received Command", "---", 2880, 1920, 615, 390, SystemBold, Centred, K::SingleLine, true, true, 0},
        {"Pointer", "Pointer, the command of the R row received last", "Pointer", 3480, 3000, 495, 225, CourierBold,
         Centred, K::SingleLine, true, true, 0},
        {"TxtReceive", "Received and decoded packet", "", 5640, 360, 1455, 3855, Courier, LeftAligned, K::MultiLine,
         false, false, 0},
        {"Untreat(0)", "Untreated Strings", "0", 7200, 360, 495, 285, CourierBold, Centred, K::SingleLine, false, false,
         0},
        {"Untreat(1)", "Untreated Telegrams", "0", 10320, 3960, 495, 285, CourierBold, Centred, K::SingleLine, false,
         false, 0},
        {"TxtData", "Data Byte Value", "0", 7680, 1320, 1455, 375, Fixedsys, Centred, K::SingleLine, false, false, 0},
        {"Text1", "Configuration lines", "", 7680, 1800, 3135, 1920, Fixedsys, LeftAligned, K::MultiLine, true, false,
         0},
        {"TelegramView", "Decoded telegram records", "", 5640, 4320, 5175, 4695, Courier, LeftAligned, K::MultiLine,
         false, false, 0},
    };
    // The loop index picks the column and the name takes index plus one: i = 0 gives C1 at 840 and
    // rDb1 at 3480.
    for (int i = 0; i < wire::DataBytes; ++i) {
        const std::string n = std::to_string(i + 1);
        boxes.push_back({"C" + n, "Send Command data byte " + n, "0", GridColumns[i], 1995, 495, 315, CourierBold,
                         Centred, K::SingleLine, false, false, 0});
        boxes.push_back({"rDb" + n, "Received Command data byte " + n, "---", ReceivedColumns[i], 1995, 495, 315,
                         CourierBold, Centred, K::SingleLine, true, true, 0});
    }
    for (int i = 0; i < wire::DataBytes; ++i) {
        for (int row = 0; row < wire::GridRows; ++row) {
            const std::string index = std::to_string(i + 1) + "(" + std::to_string(row) + ")";
            const std::string spoken = " row " + std::to_string(row) + " byte " + std::to_string(i + 1);
            // T rows take their top from the table, R rows from a fixed step of 360: for row 4
            // that is 5760 for T and 3240 + 1440 = 4680 for R.
            boxes.push_back({"T" + index, "T" + spoken, "0", GridColumns[i], TRowTops[row], 495, 285, CourierBold,
                             Centred, K::SingleLine, false, false, 0});
            boxes.push_back({"R" + index, "R" + spoken, "---", ReceivedColumns[i], 3240 + 360 * row, 495, 315,
                             CourierBold, Centred, K::SingleLine, true, true, 0});
        }
    }
    return boxes;
}

std::vector<ButtonDesign> BuildButtons()
{
    std::vector<ButtonDesign> buttons{
        {"Auto", "Auto", 1320, 720, 735, 375},        {"Manual", "Man", 1320, 1200, 735, 375},
        {"Start", "Start", 2160, 720, 735, 375},      {"Stop", "Stop", 2160, 1200, 735, 375},
        {"Left", "Left", 3000, 720, 735, 375},        {"Right", "Right", 3000, 1200, 735, 375},
        {"Scan_on", "Scan ON", 4320, 720, 1095, 375}, {"Scan_off", "Scan OFF", 4320, 1200, 1095, 375},
        {"Debugme", "Service", 4320, 240, 1095, 375}, {"CMDsend", "Command", 240, 2400, 2535, 375},
        {"DataSend", "Send", 9360, 840, 1455, 375},   {"More", "+1", 9360, 1320, 1455, 375},
    };
    // r = 2 gives TR20 with the caption T20 and RE20 with R20, both at 3960. Each button ends
    // where its grid's first column begins: 240 + 600 = 840 and 2880 + 600 = 3480.
    for (int r = 0; r < 4; ++r) {
        const std::string row = std::to_string(r) + "0";
        buttons.push_back({"TR" + row, "T" + row, 240, RowButtonTops[r], 600, 285});
        buttons.push_back({"RE" + row, "R" + row, 2880, RowButtonTops[r], 600, 285});
    }
    return buttons;
}

}  // namespace

// The double argument keeps the division from truncating; halves round away from zero. 22 twips
// give 1 pixel, 23 give 2.
int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel)); }

QRect TwipsRect(int left, int top, int width, int height)
{
    // Position and size are rounded separately, so a right edge may be a pixel off for values that
    // are not multiples of 15: left 7 and width 7 both give 0, though 14 gives 1.
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

QFont ResolveFont(const FontDesign& design)
{
    QFont font(QString::fromLatin1(design.Family));
    font.setPointSizeF(design.Points);
    font.setBold(design.Bold);
    if (QFontDatabase::hasFamily(font.family()))
        return font;

    // The Liberation fonts are metric twins of Arial and Courier New and are
    // installed with the console; they also stand in for the bitmap fonts.
    struct StandIn {
        const char* DesignFamily;
        const char* Family;
        QFont::StyleHint Hint;
        bool Bold;
    };
    static constexpr StandIn StandIns[] = {
        {"Arial", "Liberation Sans", QFont::SansSerif, false},
        {"Courier New", "Liberation Mono", QFont::TypeWriter, false},
        {"Fixedsys", "Liberation Mono", QFont::TypeWriter, false},
        {"System", "Liberation Sans", QFont::SansSerif, true},
        {"MS Sans Serif", "Liberation Sans", QFont::SansSerif, false},
    };
    // A family without an entry here keeps its design name, and Qt chooses the substitute. Bold
    // can only be added, not removed: System becomes bold even if the design does not ask for it.
    for (const StandIn& s : StandIns) {
        if (qstrcmp(s.DesignFamily, design.Family) != 0)
            continue;
        font.setFamily(QString::fromLatin1(s.Family));
        font.setStyleHint(s.Hint);
        font.setBold(design.Bold || s.Bold);
    }
    return font;
}

const std::vector<TextBoxDesign>& TextBoxes()
{
    // Built once, at the first call; references into it stay valid until the program's statics are
    // destroyed.
    static const std::vector<TextBoxDesign> Boxes = BuildTextBoxes();
    return Boxes;
}

const std::vector<ButtonDesign>& Buttons()
{
    static const std::vector<ButtonDesign> Buttons = BuildButtons();
    return Buttons;
}

const std::vector<LabelDesign>& Labels()
{
    // The last field must repeat a text box's name exactly. Label3(1) has none, and with top -360
    // and height 255 it ends above the top edge.
    static const std::vector<LabelDesign> Labels{
        {"Label1", "Destination", 240, 120, 855, 255, Centred, "TxtDAD"},
        {"Label2", "Source", 240, 840, 615, 255, Centred, "TxtSAD"},
        {"Label8(0)", "Send Command ", 240, 1680, 2535, 255, LeftAligned, "Command"},
        {"Label8(1)", "Received Command", 2880, 1680, 2535, 255, RightAligned, "rCMD"},
        {"Label5", "Received and decoded packet", 5640, 120, 2415, 255, LeftAligned, "TxtReceive"},
        {"Label6", "Untreated Strings", 7800, 360, 1335, 255, LeftAligned, "Untreat(0)"},
        {"Label3(0)", "Data Byte Value", 7680, 960, 1455, 255, Centred, "TxtData"},
        {"Label3(1)", "Data Byte Value", 9120, -360, 1455, 255, Centred, nullptr},
        {"Label4", "Untreated Telegrams", 8640, 3960, 1695, 255, LeftAligned, "Untreat(1)"},
    };
    return Labels;
}

}  // namespace ostrel

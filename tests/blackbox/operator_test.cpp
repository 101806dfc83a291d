// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "console_fixture.h"
#include "wait.h"

namespace ostrel::blackbox {
namespace {

using namespace controls;
using testing::WaitUntil;

// Works the running console from outside, by clicks and typed text on its window, and judges it by
// what the node's log says came in or went out. Both directions are seen from the node, so the
// console's telegrams are looked for under "in". Fields are filled before the click, since the
// click is what sends.
TEST_F(Operating, WindowHasItsDesignSizeAndPlace)
{
    const Geometry g = desktop->GeometryOf(window);
    EXPECT_EQ(g.Width, 373);
    EXPECT_EQ(g.Height, 653);
    // A quarter of the free width from the left, half the free height from
    // the top, of the 1280x1024 screen.
    EXPECT_EQ(g.X, 227);
    // The free width is 1280 - 373 = 907, a quarter of it 226.75; the free height is 1024 - 653 =
    // 371, half of it 185.5. The whole pixels 227 and 185 are compared without tolerance.
    EXPECT_EQ(g.Y, 185);
}

// After the start byte 55 come destination 04, source 01 and command FD, which is 253. The last
// byte is the XOR of the eight before it: 55^04^01^FD = AD.
TEST_F(Operating, AutoWithTheStartTextsGoesToNodeFourFromStationOne)
{
    Click(Auto);
    EXPECT_TRUE(nodeLog.WaitFor("in", "55 04 01 FD 00 00 00 00 AD")) << nodeLog.Text();
}

TEST_F(Operating, EachButtonSendsItsCommand)
{
    const struct {
        Control Button;
        std::uint8_t Command;
    } cases[] = {
        {Manual, 252},       {Start, 245},        {Stop, 244},         {Left, 247},
        {Right, 246},        {RequestRow(0), 16}, {RequestRow(1), 17}, {RequestRow(2), 18},
        {RequestRow(3), 19}, {ScanOn, 255},       {ScanOff, 254},
    };
    // No two cases share a command, so an earlier button's telegram in the log cannot stand in for
    // a later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Button.Name) + " for command " + std::to_string(c.Command));
        Click(c.Button);
        EXPECT_TRUE(nodeLog.WaitFor("in", LoggedHex(4, 1, c.Command)));
    }
}

TEST_F(Operating, TypedAddressesGoIntoTheTelegram)
{
    const struct {
        const char* Dest;
        const char* Source;
        Control Button;
        std::uint8_t D;
        std::uint8_t S;
        std::uint8_t Command;
    } cases[] = {
        {"5", "9", Start, 5, 9, 245},
        {"200", "17", Left, 200, 17, 247},
        {"0", "255", Stop, 0, 255, 244},
    };
    // 0 and 255, the ends of the byte range, must both pass as addresses.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Dest) + " from " + c.Source);
        TypeInto(TxtDAD, c.Dest);
        TypeInto(TxtSAD, c.Source);
        Click(c.Button);
        EXPECT_TRUE(nodeLog.WaitFor("in", LoggedHex(c.D, c.S, c.Command)));
    }
}

// The node stores a written row and answers with the row's request
// command, which the console shows in the R row.
TEST_F(Operating, RowWriteSendsTheRowBoxesAndTheNodeAnswersWithTheRow)
{
    const struct {
        int Row;
        std::array<const char*, 4> Typed;
        std::array<std::uint8_t, 4> Values;
    } cases[] = {
        {0, {"17", "34", "51", "68"}, {17, 34, 51, 68}},
        {3, {"255", "0", "128", "7"}, {255, 0, 128, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.Row));
        for (int box = 0; box < 4; ++box)
            TypeInto(T(box, c.Row), c.Typed[box]);
        Click(WriteRow(c.Row));
        const auto row = static_cast<std::uint8_t>(c.Row);
        EXPECT_TRUE(nodeLog.WaitFor("in", LoggedHex(4, 1, 144 + row, c.Values)));
        // The answer swaps the addresses and has 16 where the write had 144: row 3 is written with
        // 147 and answered with 19.
        EXPECT_TRUE(nodeLog.WaitFor("out", LoggedHex(1, 4, 16 + row, c.Values)));
    }
}

TEST_F(Operating, FreeCommandSendsItsFourDataBytes)
{
    const struct {
        const char* Command;
        std::array<const char*, 4> Typed;
        std::uint8_t Code;
        std::array<std::uint8_t, 4> Data;
    } cases[] = {
        {"&H21", {"1", "2", "3", "4"}, 0x21, {1, 2, 3, 4}},
        {"200", {"255", "0", "9", "160"}, 200, {255, 0, 9, 160}},
    };
    // &H21 must be read as hexadecimal, 33, and 200 without a prefix as decimal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        TypeInto(Command, c.Command);
        for (int box = 0; box < 4; ++box)
            TypeInto(C(box), c.Typed[box]);
        Click(CommandSend);
        EXPECT_TRUE(nodeLog.WaitFor("in", LoggedHex(4, 1, c.Code, c.Data)));
    }
}

// After each refusal the field is put right and Manual is sent: if the
// refused click had sent anything, it would show up before Manual.
TEST_F(Operating, RefusedFieldWarnsAndSendsNothing)
{
    // 300 does not fit a byte, and 12abc begins with digits, so a reader that stops at the first
    // letter would take it for 12.
    const struct {
        Control Field;
        const char* Bad;
        const char* Good;
        Control Button;
    } cases[] = {
        {TxtDAD, "abc", "4", Auto},
        {TxtSAD, "300", "1", Auto},
        {C(0), "12abc", "0", CommandSend},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Field.Name) + " = " + c.Bad);
        const auto before = nodeLog.Telegrams("in").size();
        TypeInto(c.Field, c.Bad);
        Click(c.Button);
        ASSERT_NO_FATAL_FAILURE(AnswerBox());
        TypeInto(c.Field, c.Good);
        Click(Manual);
        // Both checks are needed: a telegram from the refused click would either raise the count
        // by two or be the last one here in place of Manual.
        const auto after = nodeLog.WaitForCount("in", before + 1);
        ASSERT_EQ(after.size(), before + 1) << nodeLog.Text();
        EXPECT_EQ(after.back(), LoggedHex(4, 1, 252));
    }
}

// Service doubles the width where the window stands; a window near the
// screen's right edge moves left just enough to be whole on the 1280-pixel
// screen, and narrowing it moves nothing.
TEST_F(Operating, ServiceKeepsTheWidenedWindowOnTheScreen)
{
    const Control service{"Debugme", 4320, 240, 1095, 375};
    struct Case {
        int Left;
        int Widened;
    };
    for (const Case c : {Case{227, 227}, Case{534, 534}, Case{900, 534}}) {
        SCOPED_TRACE("from x " + std::to_string(c.Left));
        desktop->Move(window, c.Left, 185);
        ASSERT_TRUE(WaitUntil([&] { return desktop->GeometryOf(window).X == c.Left; }, 5s));
        Click(service);
        ASSERT_TRUE(WaitUntil([&] { return desktop->GeometryOf(window).Width == 746; }, 5s));
        EXPECT_TRUE(WaitUntil([&] { return desktop->GeometryOf(window).X == c.Widened; }, 5s))
            << desktop->GeometryOf(window).X;
        Click(service);
        ASSERT_TRUE(WaitUntil([&] { return desktop->GeometryOf(window).Width == 373; }, 5s));
        EXPECT_EQ(desktop->GeometryOf(window).X, c.Widened);
    }
}

}  // namespace
}  // namespace ostrel::blackbox

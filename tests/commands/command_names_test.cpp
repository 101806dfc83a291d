// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bus.h"
#include "command_names.h"

namespace ostrel::wire {
namespace {

// Code is an int so that a failure message prints a number; a std::uint8_t would be streamed as a
// character.
struct NamedCode {
    int Code;
    std::string Name;
};

// Every code of bus.h by the name the generator derives from it, and the
// codes inside and at the ends of the runs its comments give.
TEST(CommandNames, EveryCodeOfTheWireHeaderHasItsName)
{
    const NamedCode cases[] = {
        {CmdRowRequest, "row-request"},
        {CmdRowRequest + 3, "row-request"},
        {CmdScanRow, "scan-row"},
        {LastGridCmd, "scan-row"},
        {CmdRowWrite, "row-write"},
        {CmdRowWrite + 3, "row-write"},
        {CmdStop, "stop"},
        {CmdStart, "start"},
        {CmdRight, "right"},
        {CmdLeft, "left"},
        {CmdManual, "manual"},
        {CmdAuto, "auto"},
        {CmdScanOff, "scan-off"},
        {CmdScanOn, "scan-on"},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(CommandName(static_cast<std::uint8_t>(code)), name) << code;
        // The text is the number, a blank and the name, such as "16 row-request".
        EXPECT_EQ(CommandText(static_cast<std::uint8_t>(code)), std::to_string(code) + " " + name);
    }
}

TEST(CommandNames, CodesOutsideTheRunsHaveNoName)
{
    // Several of these lie right beside a run: 15 and LastGridCmd + 1 around the grid commands,
    // CmdRowWrite - 1 and + 4 around the row writes. A run that is one code too long at either end
    // shows up here.
    for (const int code : {0, 15, LastGridCmd + 1, 128, CmdRowWrite - 1, CmdRowWrite + 4, 243, 248, 251}) {
        EXPECT_EQ(CommandName(static_cast<std::uint8_t>(code)), "") << code;
        // Without a name the text is the bare number, with no blank after it.
        EXPECT_EQ(CommandText(static_cast<std::uint8_t>(code)), std::to_string(code));
    }
}

TEST(CommandNames, ANameFindsItsRun)
{
    const auto rows = FindCommand("row-request");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->First, CmdRowRequest);
    // Last belongs to the run, hence the minus one: four codes from 16 would end at 19.
    EXPECT_EQ(rows->Last, int{CmdRowRequest} + int{WritableRows} - 1);
    const auto scanOn = FindCommand("scan-on");
    ASSERT_TRUE(scanOn.has_value());
    EXPECT_EQ(scanOn->First, CmdScanOn);
    // A command with a single code is a run whose two ends are equal.
    EXPECT_EQ(scanOn->Last, CmdScanOn);
    // Upper and lower case count as different.
    EXPECT_FALSE(FindCommand("Scan-On").has_value());
    EXPECT_FALSE(FindCommand("").has_value());
}

}  // namespace
}  // namespace ostrel::wire

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "bus_port.h"
#include "temp_folder.h"

namespace ostrel::bus {
namespace {

// The console opens its port with what ostrel.INT has set by its first
// line that is not a comment; later lines change nothing of it.
TEST(ChosenPort, IsThePortTheConsoleOpens)
{
    const struct {
        const char* File;
        PortChoice Choice;
        int Port;
        const char* Settings;
    } cases[] = {
        {"' bus\r\nCOM1 9600,N,8,1\r\n", {}, 1, "9600,N,8,1"},
        {"COM1 9600,N,8,1\r\nCOM2 19200,E,7,2\r\nGATE 4800,N,8,1\r\n", {}, 1, "9600,N,8,1"},
        {"GATE 4800,N,8,1\r\nCOM3 9600,N,8,1\r\n", {}, 0, "4800,N,8,1"},
        {"' only\r\n' comments\r\n", {}, 0, ""},
        {"COM1 9600,N,8,1\r\n", {5, std::nullopt}, 5, "9600,N,8,1"},
        {"COM1 9600,N,8,1\r\n", {std::nullopt, "19200,N,8,1"}, 1, "19200,N,8,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        testing::WorkFolder folder;
        folder.Write("ostrel.INT", c.File);
        const auto state = ChosenPort(c.Choice);
        ASSERT_TRUE(state) << state.Error();
        EXPECT_EQ(state.Value().ComPort, c.Port);
        EXPECT_EQ(state.Value().ComSettings, c.Settings);
    }
}

TEST(ChosenPort, NeedsNoFileWhenBothAreGivenAndSaysWhyOtherwise)
{
    testing::WorkFolder folder;
    const auto given = ChosenPort({2, "9600,N,8,1"});
    ASSERT_TRUE(given) << given.Error();
    EXPECT_EQ(given.Value().ComPort, 2);
    const auto missing = ChosenPort({2, std::nullopt});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.Error().starts_with("Cannot open the configuration file \"ostrel.INT\"")) << missing.Error();
}

}  // namespace
}  // namespace ostrel::bus

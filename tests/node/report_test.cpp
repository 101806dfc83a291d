// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "report.h"

namespace ostrel::node {
namespace {

// Scripts grep these lines; a change here is a change for them.
TEST(NodeReport, TelegramLines)
{
    const auto t = wire::MakeTelegram(4, 1, 0xFD, {0, 0, 0, 0});
    EXPECT_EQ(TelegramLine(1.234, Way::In, t), "   1.234 in  55 04 01 FD 00 00 00 00 AD");
    EXPECT_EQ(TelegramLine(0.0004, Way::Out, wire::MakeTelegram(1, 4, 0x10, {0xAB, 0xCD, 0xEF, 0x0A})),
              "   0.000 out 55 01 04 10 AB CD EF 0A C3");
    EXPECT_EQ(TelegramLine(12345.678, Way::Bad, t), "12345.678 bad 55 04 01 FD 00 00 00 00 AD");
}

// The ready line is the command-line library's (tests/cli).
TEST(NodeReport, SummaryLine)
{
    EXPECT_EQ(SummaryLine({3, 2, 1, 4, 5}), "ostrel-node: telegrams in 3, out 2, bad 1, foreign 4, noise 5");
}

}  // namespace
}  // namespace ostrel::node

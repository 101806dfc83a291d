// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the command-line tools share: the numbers they take and the lines
// scripts read.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli.h"
#include "source_version.h"

namespace ostrel::cli {
namespace {

// Pins down how the command-line tools read numbers and word the lines they share. Whole answers a
// refused number with nullopt, while Seconds gives an error whose text is compared in full. The
// ready line and the version are compared as whole strings, the version with the one SourceVersion
// reads from the source tree.
TEST(CliNumbers, WholeNumbersWithinTheirRange)
{
    EXPECT_EQ(Whole<std::uint8_t>("255", 0), std::optional<std::uint8_t>(255));
    EXPECT_EQ(Whole<std::uint32_t>("100000000", 1, 100'000'000), std::optional<std::uint32_t>(100'000'000));
    EXPECT_EQ(Whole<std::uint64_t>("18446744073709551615", 0), std::optional<std::uint64_t>(UINT64_MAX));
    // Each must be refused outright, not wrapped or read in part: 18446744073709551616 is 2^64,
    // which cut to 64 bits would pass as 0.
    for (const std::string_view refused : {"256", "", "-1", "+1", " 1", "1 ", "1.0", "0x10", "18446744073709551616"})
        EXPECT_EQ(Whole<std::uint8_t>(refused, 0), std::nullopt) << '"' << refused << '"';
    EXPECT_EQ(Whole<std::uint32_t>("0", 1), std::nullopt);
    EXPECT_EQ(Whole<std::uint32_t>("100000001", 1, 100'000'000), std::nullopt);
}

TEST(CliNumbers, SecondsGreaterThanZeroAndAtMostTheLongestTime)
{
    const auto half = Seconds("0.5");
    ASSERT_TRUE(half);
    EXPECT_EQ(half.Value(), 0.5);
    EXPECT_EQ(Seconds("3").Value(), 3.0);
    EXPECT_EQ(Seconds("1000000").Value(), MaximumSeconds);
    // The bound itself is accepted above, 1000000.001 is not, and 1e999 is more than a double can
    // hold.
    for (const std::string_view refused :
         {"0", "-1", "", "inf", "nan", "1s", " 1", "1e999", "1000000.001", "3000000", "1e10", "1e300"}) {
        const auto r = Seconds(refused);
        ASSERT_FALSE(r) << '"' << refused << '"';
        EXPECT_EQ(r.Error(), "needs a number of seconds greater than 0 and at most 1000000");
    }
}

// Scripts wait for these lines; a change here is a change for them.
TEST(CliLines, ReadyLineNamesTheNodesTheLinkAndTheDevice)
{
    const std::uint8_t one[] = {4};
    const std::uint8_t two[] = {4, 17};
    EXPECT_EQ(ReadyLine("ostrel-node", one, "./COM1", "/dev/pts/7"), "ostrel-node: node 4 on ./COM1 (/dev/pts/7)");
    EXPECT_EQ(ReadyLine("ostrel-node", two, "x/COM2", "/dev/pts/12"),
              "ostrel-node: nodes 4,17 on x/COM2 (/dev/pts/12)");
    EXPECT_EQ(ReadyLine("ostrel-avrbus", two, "./COM1", "/dev/pts/3"),
              "ostrel-avrbus: nodes 4,17 on ./COM1 (/dev/pts/3)");
}

TEST(CliLines, VersionIsTheOneTheSourceTreeSets)
{
    const std::string set = testing::SourceVersion();
    // An empty string means that the pattern found nothing, which would leave Version without
    // anything to be compared with.
    ASSERT_FALSE(set.empty()) << "no project(ostrel VERSION ...) in the top CMakeLists.txt";
    EXPECT_EQ(Version(), set);
}

}  // namespace
}  // namespace ostrel::cli

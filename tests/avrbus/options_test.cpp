// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "options.h"

namespace ostrel::avrbus {
namespace {

// Every case is parsed against these values. The clock sets the baud limit: 16'000'000 / 8 =
// 2'000'000, so the rate 2000001 below lies just one above it.
const Built Defaults{"fw.elf", "atmega328p", 16'000'000, 9600};

struct OptionCase {
    // Becomes the last part of the test's name, so it must be unique here and hold only letters
    // and digits.
    const char* Name;
    std::vector<std::string_view> Args;
    std::string Error;  // empty: accepted
};

// Maps an accepted result to the empty string, so one comparison in the test covers both outcomes
// and an unexpected refusal shows its message.
std::string Refusal(const Result<Options>& r) { return r ? std::string() : r.Error(); }

// GoogleTest calls this to print a parameter; without it a failure would show the struct's raw
// bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.Name; }

class AvrbusOptions : public ::testing::TestWithParam<OptionCase> { };

TEST_P(AvrbusOptions, AcceptOrExplain)
{
    const auto r = ParseOptions(GetParam().Args, Defaults);
    EXPECT_EQ(Refusal(r), GetParam().Error);
}

// Messages are compared whole, so rewording one in the parser means changing it here too.
INSTANTIATE_TEST_SUITE_P(
    Cases, AvrbusOptions,
    ::testing::Values(
        OptionCase{"None", {}, ""}, OptionCase{"Version", {"--version"}, ""},
        OptionCase{"Addresses", {"--address", "4,5,6"}, ""},
        OptionCase{"WithEquals", {"--address=4", "--baud=115200", "--seconds=0.5"}, ""},
        OptionCase{"AddressTwice", {"--address", "4,5,4"}, "--address gives address 4 twice, not \"4,5,4\""},
        OptionCase{"ErasedCellIsNoAddress",
                   {"--address", "255"},
                   "--address needs addresses 0..254: 255 is an erased EEPROM cell, not \"255\""},
        OptionCase{
            "EmptyAddress", {"--address", "4,"}, "--address needs addresses 0..254, separated by commas, not \"4,\""},
        OptionCase{"MissingValue", {"--link"}, "--link needs a value"},
        OptionCase{"Unknown", {"--flood", "5"}, "unknown option --flood"},
        OptionCase{"ZeroSeconds",
                   {"--seconds", "0"},
                   "--seconds needs a number of seconds greater than 0 and at most 1000000, not \"0\""},
        OptionCase{"FasterThanTheUsart",
                   {"--baud", "2000001"},
                   "--baud 2000001 is more than the USART can do at 16000000 Hz (clock / 8)"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(AvrbusOptions, DefaultsComeFromTheBuild)
{
    const auto r = ParseOptions({}, Defaults);
    // An ASSERT, because r.Value() below needs an accepted result.
    ASSERT_TRUE(r) << r.Error();
    const Options& o = r.Value();
    EXPECT_EQ(o.Firmware, "fw.elf");
    EXPECT_EQ(o.Mcu, "atmega328p");
    EXPECT_EQ(o.Clock, 16'000'000u);
    EXPECT_EQ(o.Baud, 9600u);
    // Defaults names no address and no link, so these two values come from elsewhere.
    EXPECT_EQ(o.Addresses, std::vector<std::uint8_t>{4});
    EXPECT_EQ(o.Link, "./COM1");
}

}  // namespace
}  // namespace ostrel::avrbus

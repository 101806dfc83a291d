// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "conversions.h"

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The expected result for texts whose value lies beyond the range of double; the rounding test
// also uses it to check that infinities pass through unchanged.
constexpr double Inf = std::numeric_limits<double>::infinity();

// Both functions are given the same values, so the two texts can differ only in the sign's place:
// 3 gives "3" and " 3", while -3 gives "-3" from both.
TEST(NumberToTextTest, SignAndDigits)
{
    struct Case {
        long long Value;
        std::string Plain;
        std::string SignPlace;
    };
    // LLONG_MIN has no positive counterpart in long long, so digits taken from a plainly negated
    // value would overflow; its row, with LLONG_MAX, pins both ends of the range.
    const std::vector<Case> cases = {
        {0, "0", " 0"},
        {3, "3", " 3"},
        {-3, "-3", "-3"},
        {1234567890123, "1234567890123", " 1234567890123"},
        {LLONG_MAX, "9223372036854775807", " 9223372036854775807"},
        {LLONG_MIN, "-9223372036854775808", "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberToText(c.Value), c.Plain);
        EXPECT_EQ(NumberToTextWithSignPlace(c.Value), c.SignPlace);
    }
}

TEST(LenientNumberTest, ReadsLongestLeadingNumber)
{
    // Each row pairs a text with the value of its longest readable start, and 0 stands for no
    // number at all. "0.001e311" has an exponent too large for double by itself, yet the whole
    // value is 1e308 and must not become infinity. In the rounding rows, &H20000000000001 is 2^53
    // + 1, halfway between two doubles, and goes down to the even 2^53. With eight more digits
    // ending in 1 it is just above halfway and must go up.
    const std::vector<std::pair<std::string, double>> cases = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+", 0},
        {".", 0},
        {"12abc", 12},
        {"3.5.1", 3.5},
        {".5", 0.5},
        {"5.", 5},
        {"0.1", 0.1},
        {"1,5", 1},
        {"+7", 7},
        {"-7", -7},
        {"--5", 0},
        {"+-5", 0},
        // Blanks, tabs and line feeds vanish wherever they stand.
        {"1 2", 12},
        {"- 5", -5},
        {" \t\n4\n2 ", 42},
        {"1 . 2 5", 1.25},
        {"1\r2", 1},
        // Exponents; one without digits is not part of the number.
        {"1e3", 1000},
        {"1E3", 1000},
        {"2.5e-1", 0.25},
        {"1e+2", 100},
        {"1 e 2", 100},
        {"1e", 1},
        {"1e+", 1},
        {"1e-x", 1},
        {"e5", 0},
        {".e5", 0},
        {"1e999", Inf},
        {"-1e999", -Inf},
        {"0.001e311", 1e308},
        {"1e-999", 0},
        {"0e999", 0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        // Hexadecimal and octal whole numbers.
        {"&H80", 128},
        {"&hff", 255},
        {"&O17", 15},
        {"&o777", 511},
        {"&H", 0},
        {"&O", 0},
        {"&HZZ", 0},
        {"&H1G", 1},
        {"&O78", 7},
        {"&O8", 0},
        {"& H 1 0", 16},
        {"-&H10", -16},
        {"&H1.5", 1},
        {"&X1", 0},
        {"&", 0},
        {"&HFFFFFFFF", 4294967295.0},
        {"&H1FFFFFFFFFFFFF", 9007199254740991.0},
        // Beyond 53 bits the value is rounded once, to nearest even, even
        // when the deciding bits come many digits later.
        {"&H20000000000001", 9007199254740992.0},
        {"&H20000000000003", 9007199254740996.0},
        {"&H2000000000000100000001", 9007199254740994.0 * 4294967296.0},
    };
    for (const auto& [text, expected] : cases) {
        // The comparison is exact, with no tolerance, so a result one rounding step away fails.
        EXPECT_EQ(LenientNumber(text), expected) << '"' << text << '"';
    }
}

TEST(LenientNumberTest, LongTextsAreReadWithoutFailure)
{
    // As a number, 100,000 ones lie far beyond double's range, which ends near 1.8e308, so the
    // expected value is infinity.
    const std::string n(100'000, '1');
    const std::string zeros(100'000, '0');
    // Length alone must not decide the result. Leading zeros add nothing, in the number or in its
    // exponent: "1e", 100,000 zeros and "5" is still 1e5. "0.", the zeros and "1" is too small for
    // double and reads as 0.
    const std::vector<std::pair<std::string, double>> cases = {
        {n, Inf},
        {"-" + n, -Inf},
        {zeros + "1", 1},
        {"0." + zeros + "1", 0},
        {std::string(100'000, ' ') + "5", 5},
        {std::string(100'000, 'x') + "5", 0},
        {"&H" + std::string(100'000, 'F'), Inf},
        {"&O" + zeros + "7", 7},
        {"1e" + n, Inf},
        {"1e-" + n, 0},
        {"1e" + zeros + "5", 1e5},
        {"2.5" + std::string(100'000, '.'), 2.5},
    };
    for (const auto& [text, expected] : cases) {
        // Only the first 20 characters go into a failure message, as the whole text may exceed
        // 100,000.
        EXPECT_EQ(LenientNumber(text), expected) << text.substr(0, 20);
    }
    // The value is infinite here, so the integer readers must answer with nothing instead of a
    // clamped number.
    EXPECT_EQ(WholeNumber(n), std::nullopt);
    EXPECT_EQ(LenientByte(n), std::nullopt);
}

TEST(RoundHalfEvenTest, HalvesGoToEvenNeighbour)
{
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and taking the floor would
    // wrongly give 1. 4503599627370497 is 2^52 + 1, where doubles lie 1 apart, so the same method
    // would move it to 4503599627370498. For -0.4 either zero passes, since -0.0 equals 0.
    const std::vector<std::pair<double, double>> cases = {
        {2.5, 2},       {3.5, 4},
        {-2.5, -2},     {-3.5, -4},
        {0.5, 0},       {1.5, 2},
        {2.4, 2},       {2.6, 3},
        {-2.6, -3},     {0.49999999999999994, 0},
        {-0.4, 0},      {4503599627370497.0, 4503599627370497.0},
        {1e300, 1e300}, {Inf, Inf},
        {-Inf, -Inf},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(RoundHalfEven(value), expected) << value;
    }
    // NaN is unequal even to itself, so it cannot be a row of the table compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

TEST(LenientByteTest, RoundsAndKeepsToByteRange)
{
    // Rounding comes before the range check. 255.4 becomes 255 and fits, while 255.5 is a tie that
    // goes to the even 256 and is refused. Likewise -0.5 goes to 0, but -0.6 goes to -1. Text
    // without a number is 0, not nothing.
    const std::vector<std::pair<std::string, std::optional<std::uint8_t>>> cases = {
        {"0", 0},
        {"255", 255},
        {"256", std::nullopt},
        {"-1", std::nullopt},
        {"255.4", 255},
        {"255.5", std::nullopt},
        {"254.5", 254},
        {"-0.4", 0},
        {"-0.5", 0},
        {"-0.6", std::nullopt},
        {"abc", 0},
        {"", 0},
        {"12abc", 12},
        {"2 5 5", 255},
        {"&H80", 128},
        {"&HFF", 255},
        {"&H100", std::nullopt},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(LenientByte(text), expected) << '"' << text << '"';
    }
}

TEST(WholeNumberTest, RoundsAndKeepsToInt32)
{
    // At the limits the tie rule decides: 2147483647.5 goes to the even 2147483648 and is out of
    // range, while -2147483648.5 goes to the even -2147483648 and fits. &HFFFFFFFF is read as
    // 4294967295, so it is refused and does not wrap to -1.
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
        {"", 0},
        {"abc", 0},
        {"2.5", 2},
        {"-2.5", -2},
        {"3.5", 4},
        {"1e9", 1'000'000'000},
        {"9e9", std::nullopt},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"2147483646.5", 2147483646},
        {"2147483647.5", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483648.5", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"&H7FFFFFFF", INT32_MAX},
        {"&HFFFFFFFF", std::nullopt},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(WholeNumber(text), expected) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace ostrel

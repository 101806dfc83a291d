// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// Decimal digits, "-" for negative values, no leading zeros, no leading blank.
std::string NumberToText(long long value);

// The two start-up messages put one blank in the place of the sign of a
// non-negative number.
std::string NumberToTextWithSignPlace(long long value);

// Blanks, tabs and line feeds are ignored wherever they stand; then the
// longest leading number is read (sign, digits, ".", exponent, or the
// prefixes &H and &O); the rest is ignored. No number at the start gives 0.
// A number too large for a double gives an infinity, which every caller
// that needs a whole value refuses.
double LenientNumber(std::string_view text);

// Nearest whole number, an exact half to the even neighbour.
double RoundHalfEven(double value);

// Rounded, in 0 to 255; nullopt otherwise (NaN included).
std::optional<std::uint8_t> RoundedByte(double value);

// Lenient number, rounded, in 0 to 255; nullopt otherwise.
std::optional<std::uint8_t> LenientByte(std::string_view text);

// Lenient number rounded to a signed 32-bit value; nullopt when it does not fit.
std::optional<std::int32_t> WholeNumber(std::string_view text);

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ostrel {

namespace {

bool IsIgnoredBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c)
{
    if (IsDecimalDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// Walks the text as if its blanks were not there, so "1 2" reads like "12".
class BlankSkippingReader {
public:
    explicit BlankSkippingReader(std::string_view text) : text_(text) { SkipBlanks(); }

    // '\0' at the end never matches a number character.
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void Advance()
    {
        ++pos_;
        SkipBlanks();
    }

    bool Accept(char c)
    {
        if (Peek() != c) {
            return false;
        }
        Advance();
        return true;
    }

    std::string TakeWhile(bool (*belongs)(char))
    {
        std::string taken;
        while (belongs(Peek())) {
            taken += Peek();
            Advance();
        }
        return taken;
    }

private:
    void SkipBlanks()
    {
        while (pos_ < text_.size() && IsIgnoredBlank(text_[pos_])) {
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Rounds only once however many digits there are: the leading digits fill a
// 64-bit mantissa, the remaining ones scale it and, if not all zero, mark it
// inexact in its lowest bit, which lies far below the 53 bits a double keeps.
// The digits are hexadecimal or octal, which share their values.
double PowerOfTwoBaseValue(std::string_view digits, int bitsPerDigit)
{
    std::size_t i = digits.find_first_not_of('0');
    if (i == std::string_view::npos) {
        return 0.0;
    }
    const std::uint64_t shiftLimit = std::uint64_t{1} << (64 - bitsPerDigit);
    std::uint64_t mantissa = 0;
    for (; i < digits.size() && mantissa < shiftLimit; ++i) {
        mantissa = (mantissa << bitsPerDigit) | static_cast<std::uint64_t>(HexDigitValue(digits[i]));
    }
    if (digits.find_first_not_of('0', i) != std::string_view::npos) {
        mantissa |= 1;
    }
    // Anything beyond 2^4096 is infinite anyway; the cap keeps the int in range.
    const std::size_t shift = std::min<std::size_t>((digits.size() - i) * bitsPerDigit, 4096);
    return std::ldexp(static_cast<double>(mantissa), static_cast<int>(shift));
}

double PrefixedWholeNumber(BlankSkippingReader& reader)
{
    const char kind = reader.Peek();
    if (kind == 'h' || kind == 'H') {
        reader.Advance();
        return PowerOfTwoBaseValue(reader.TakeWhile(IsHexDigit), 4);
    }
    if (kind == 'o' || kind == 'O') {
        reader.Advance();
        return PowerOfTwoBaseValue(reader.TakeWhile(IsOctalDigit), 3);
    }
    return 0.0;
}

// Saturates far outside the double range so that a long run of exponent
// digits cannot overflow.
long long ExponentValue(BlankSkippingReader& reader)
{
    const bool negative = reader.Peek() == '-';
    if (reader.Peek() == '+' || reader.Peek() == '-') {
        reader.Advance();
    }
    constexpr long long Saturation = 1'000'000'000;
    long long exponent = 0;
    while (IsDecimalDigit(reader.Peek())) {
        exponent = std::min(exponent * 10 + (reader.Peek() - '0'), Saturation);
        reader.Advance();
    }
    return negative ? -exponent : exponent;
}

// Position of the leading significant digit relative to the decimal point,
// e.g. 1 for "5", -1 for "0.05"; only called when some digit is non-zero.
long long DecimalMagnitude(const std::string& whole, const std::string& fraction, long long exponent)
{
    const std::size_t lead = whole.find_first_not_of('0');
    if (lead != std::string::npos) {
        return static_cast<long long>(whole.size() - lead) + exponent;
    }
    return -static_cast<long long>(fraction.find_first_not_of('0')) + exponent;
}

double DecimalNumber(BlankSkippingReader& reader)
{
    const std::string whole = reader.TakeWhile(IsDecimalDigit);
    std::string fraction;
    if (reader.Accept('.')) {
        fraction = reader.TakeWhile(IsDecimalDigit);
    }
    if (whole.empty() && fraction.empty()) {
        return 0.0;
    }
    // An exponent without digits ("1e", "1e+") is not part of the number.
    long long exponent = 0;
    if (reader.Peek() == 'e' || reader.Peek() == 'E') {
        reader.Advance();
        exponent = ExponentValue(reader);
    }
    // from_chars, unlike strtod, does not read the decimal point from the
    // process locale.
    const std::string number = (whole.empty() ? "0" : whole) + "." + fraction + "e" + std::to_string(exponent);
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        return DecimalMagnitude(whole, fraction, exponent) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

}  // namespace

std::string NumberToText(long long value) { return std::to_string(value); }

std::string NumberToTextWithSignPlace(long long value)
{
    return value < 0 ? NumberToText(value) : " " + NumberToText(value);
}

double LenientNumber(std::string_view text)
{
    BlankSkippingReader reader(text);
    const bool negative = reader.Peek() == '-';
    if (reader.Peek() == '+' || reader.Peek() == '-') {
        reader.Advance();
    }
    const double magnitude = reader.Accept('&') ? PrefixedWholeNumber(reader) : DecimalNumber(reader);
    return negative ? -magnitude : magnitude;
}

double RoundHalfEven(double value)
{
    const double nearest = std::round(value);
    if (std::abs(nearest - value) == 0.5) {
        return 2.0 * std::round(value / 2.0);
    }
    return nearest;
}

namespace {

// The comparisons are false for NaN, which therefore never fits.
template <typename Integer>
std::optional<Integer> FittingInteger(double value)
{
    if (value >= static_cast<double>(std::numeric_limits<Integer>::min())
        && value <= static_cast<double>(std::numeric_limits<Integer>::max())) {
        return static_cast<Integer>(value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> RoundedByte(double value) { return FittingInteger<std::uint8_t>(RoundHalfEven(value)); }

std::optional<std::uint8_t> LenientByte(std::string_view text) { return RoundedByte(LenientNumber(text)); }

std::optional<std::int32_t> WholeNumber(std::string_view text)
{
    return FittingInteger<std::int32_t>(RoundHalfEven(LenientNumber(text)));
}

}  // namespace ostrel

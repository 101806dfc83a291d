#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QLocale>
#include <QString>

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

// Lenient number, rounded, in 0 to 255; nullopt otherwise.
std::optional<std::uint8_t> LenientByte(std::string_view text);

// The whole text (blanks around it allowed) must be a number in the given
// locale's number format; rounded; in 0 to 255; nullopt otherwise.
std::optional<std::uint8_t> StrictByte(const QString& text, const QLocale& locale = QLocale::system());

// The whole text (blanks around it allowed) as a number in the locale's
// format, fractions allowed; nullopt when it is not a number.
std::optional<double> StrictNumber(const QString& text, const QLocale& locale = QLocale::system());

// A number as decimal text in the locale's format without group separators;
// a fractional part stays.
QString DecimalText(double value, const QLocale& locale = QLocale::system());

// Lenient number rounded to a signed 32-bit value; nullopt when it does not fit.
std::optional<std::int32_t> WholeNumber(std::string_view text);

}  // namespace ostrel

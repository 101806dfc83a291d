// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The number conversions. The lenient number against strtod, which glibc
// rounds correctly, on the number the rules pick out of the text (hex and
// octal as C hex floats); number to text and back, and strict bytes, in
// locales with other decimal marks, non-ASCII minus signs and digits.

#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <QLocale>
#include <QString>

#include "conversions.h"
#include "fuzz_check.h"
#include "number_format.h"

namespace {

using namespace ostrel;

void Require(bool holds, const char* what) { fuzz::Require(holds, "conversions", what); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Takes the longest run of characters from i that belongs accepts and leaves i on the first one
// refused, so callers can read the next part from there. With no match the result is empty and i
// stays put.
std::string Run(std::string_view s, std::size_t& i, bool (*belongs)(char))
{
    const std::size_t start = i;
    while (i < s.size() && belongs(s[i]))
        ++i;
    return std::string(s.substr(start, i - start));
}

// Octal digits as hexadecimal ones of the same value.
std::string OctalAsHex(const std::string& octal)
{
    // Each octal digit becomes three bits, highest first, and the bits are then regrouped in
    // fours. "17" gives 001 111, padded to 0000 1111, which is "0f".
    std::string bits;
    for (const char c : octal)
        for (int b = 2; b >= 0; --b)
            bits += ((c - '0') >> b & 1) ? '1' : '0';
    // Zeros go in front so the value stays the same. The outer % 4 adds none when the length is
    // already a multiple of four; six bits get two.
    bits.insert(0, (4 - bits.size() % 4) % 4, '0');
    std::string hex;
    for (std::size_t i = 0; i < bits.size(); i += 4)
        hex += "0123456789abcdef"[std::stoi(bits.substr(i, 4), nullptr, 2)];
    return hex;
}

double Strtod(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// i stands just after the '&'. An absent or unknown letter, or a letter without digits behind it,
// gives 0; characters after the digits are ignored, so "&H1G" is 1.
double PrefixedReference(std::string_view s, std::size_t i)
{
    const char kind = i < s.size() ? s[i] : ' ';
    ++i;
    if (kind == 'h' || kind == 'H') {
        const std::string digits = Run(s, i, IsHex);
        // As a hex float, a digit string longer than any integer type is still rounded to the
        // nearest double.
        return digits.empty() ? 0.0 : Strtod("0x" + digits);
    }
    if (kind == 'o' || kind == 'O') {
        const std::string digits = Run(s, i, IsOctal);
        return digits.empty() ? 0.0 : Strtod("0x" + OctalAsHex(digits));
    }
    return 0.0;
}

bool At(std::string_view s, std::size_t i, char a, char b) { return i < s.size() && (s[i] == a || s[i] == b); }

// After the mantissa: "e" or "E", a sign, digits; "0" when there is none.
std::string ExponentReference(std::string_view s, std::size_t i)
{
    if (!At(s, i, 'e', 'E'))
        return "0";
    ++i;
    // The sign is consumed only when present, and digits may still be missing after it: "e-"
    // yields "-0", which leaves the mantissa unchanged.
    const std::string sign = At(s, i, '+', '-') ? std::string(1, s[i++]) : "";
    const std::string digits = Run(s, i, IsDigit);
    return sign + (digits.empty() ? "0" : digits);
}

double DecimalReference(std::string_view s, std::size_t i)
{
    const std::string whole = Run(s, i, IsDigit);
    std::string fraction;
    if (At(s, i, '.', '.')) {
        ++i;
        fraction = Run(s, i, IsDigit);
    }
    if (whole.empty() && fraction.empty())
        return 0.0;
    // The pieces are joined into a form strtod reads completely: ".5" becomes "0.5e0" and "12."
    // becomes "12.e0".
    return Strtod((whole.empty() ? "0" : whole) + "." + fraction + "e" + ExponentReference(s, i));
}

// Blanks go wherever they stand, not just at the ends, so "1 2" reads as 12. A carriage return
// stays and ends the number.
std::string WithoutBlanks(std::string_view text)
{
    std::string s;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n')
            s += c;
    return s;
}

double LenientReference(std::string_view text)
{
    const std::string s = WithoutBlanks(text);
    const bool negative = At(s, 0, '-', '-');
    // Either sign is skipped here, while only '-' sets negative above. The sign also applies to
    // prefixed numbers: "-&HFF" is -255.
    const std::size_t i = At(s, 0, '+', '-') ? 1 : 0;
    const double magnitude = At(s, i, '&', '&') ? PrefixedReference(s, i + 1) : DecimalReference(s, i);
    return negative ? -magnitude : magnitude;
}

const QLocale& LocaleNumber(std::uint8_t n)
{
    static const QLocale Locales[] = {
        QLocale::c(),     QLocale("en_US"), QLocale("de_DE"), QLocale("sv_SE"), QLocale("ar_EG"),
        QLocale("fa_IR"), QLocale("he_IL"), QLocale("my_MM"), QLocale("bn_BD"), QLocale("fr_CH"),
    };
    // The remainder lets any input byte pick a locale: 13 picks index 3, sv_SE.
    return Locales[n % std::size(Locales)];
}

// The first eight bytes become the bit pattern of a double, so NaN, infinities and subnormals all
// occur. Shorter input leaves the remaining bytes zero.
double DoubleFrom(std::string_view bytes)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, bytes.data(), std::min(bytes.size(), sizeof bits));
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RoundTrip(const QLocale& locale, std::string_view bytes)
{
    const double value = DoubleFrom(bytes);
    // NaN is unequal even to itself, so only finite values can be held to an exact round trip.
    if (std::isfinite(value)) {
        const std::optional<double> back = StrictNumber(DecimalText(value, locale), locale);
        Require(back && *back == value, "number to text and back gives another number");
    }
    // Both ends of the byte range are tried on every run, along with the input's first byte.
    for (const int b : {bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]), 0, 255}) {
        Require(StrictByte(DecimalText(b, locale), locale) == b, "a byte's text does not read back");
        // -1 - b runs from -1 to -256, so the number is negative even for b = 0.
        Require(!StrictByte(DecimalText(-1 - b, locale), locale), "a negative number read as a byte");
    }
}

// Accepts an optional sign and digits with at most one point, and demands at least one digit:
// "+.5" and "5." pass, "." and "1e3" do not.
bool PlainDecimal(const std::string& s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const std::size_t digits = Run(s, i, IsDigit).size();
    std::size_t fraction = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        fraction = Run(s, i, IsDigit).size();
    }
    return digits + fraction > 0 && i == s.size();
}

void Strict(const QLocale& locale, std::string_view bytes)
{
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const std::optional<double> number = StrictNumber(text, locale);
    // The byte reader must agree with the number reader followed by rounding, including on which
    // texts are refused.
    Require(StrictByte(text, locale) == (number ? RoundedByte(*number) : std::nullopt), "strict byte");
    const std::string plain(bytes);
    // The comparison needs the C locale, whose decimal mark is the point strtod expects, and a
    // text strtod consumes to its end.
    if (number && locale == QLocale::c() && PlainDecimal(plain))
        Require(*number == Strtod(plain), "strict number differs from strtod");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // strtod takes its decimal mark from the process locale, so the references need "C" in force.
    // The static makes this happen once per process.
    static const char* cLocale = std::setlocale(LC_ALL, "C");
    (void)cLocale;
    // The first byte chooses the check and the second the locale; the lenient check ignores the
    // second.
    if (size < 2)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    switch (data[0] % 3) {
    case 0: {
        const double got = LenientNumber(rest);
        const double expected = LenientReference(rest);
        // Two NaNs count as agreement, though == denies it.
        Require(got == expected || (std::isnan(got) && std::isnan(expected)), "lenient number differs from strtod");
        break;
    }
    case 1: RoundTrip(LocaleNumber(data[1]), rest); break;
    default: Strict(LocaleNumber(data[1]), rest); break;
    }
    return 0;
}

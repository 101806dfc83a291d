// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "number_format.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Holds reading and writing of numbers in a locale's format to tables of examples. StrictNumber
// and StrictByte share one table, where a row gives a text, its locale and both results, empty for
// a refusal. GroupedNumber has its own table because it takes the thousands separators that the
// strict readers refuse. DecimalText is checked for its exact text and then read back through
// StrictNumber, which ties the writer to the reader.
struct LocaleCase {
    QString Text;
    QLocale Locale;
    std::optional<double> Number;
    std::optional<std::uint8_t> Byte;
};

TEST(StrictNumberTest, WholeTextInLocaleFormat)
{
    const QLocale c = QLocale::c();
    const QLocale de(QLocale::German);
    const QLocale en(QLocale::English);
    const std::optional<double> none;
    const std::optional<std::uint8_t> noByte;
    // The byte is the number rounded half to even, and the range counts after rounding: 2.5 gives
    // 2 and 3.5 gives 4, 255.4 gives 255 while 255.5 would be 256 and is refused, and -0.4 gives
    // 0. Blanks and tabs around the number are ignored, those inside it refuse the text.
    const std::vector<LocaleCase> cases = {
        {"7", c, 7, 7},
        {" 7 ", c, 7, 7},
        {"\t7\t", c, 7, 7},
        {"+7", c, 7, 7},
        {"-7", c, -7, noByte},
        {"2.5", c, 2.5, 2},
        {"3.5", c, 3.5, 4},
        {"255.4", c, 255.4, 255},
        {"255.5", c, 255.5, noByte},
        {"-0.4", c, -0.4, 0},
        {"300", c, 300, noByte},
        {"1e3", c, 1000, noByte},
        {"2,5", c, none, noByte},
        {"1,5", c, none, noByte},
        {"1,000", en, none, noByte},
        {"", c, none, noByte},
        {"   ", c, none, noByte},
        {"12abc", c, none, noByte},
        {"abc", c, none, noByte},
        {"&H80", c, none, noByte},
        {"1 2", c, none, noByte},
        {"- 5", c, none, noByte},
        {"inf", c, none, noByte},
        {"-inf", c, none, noByte},
        {"nan", c, none, noByte},
        {"1e999", c, none, noByte},
        {"2,5", de, 2.5, 2},
        {"3,5", de, 3.5, 4},
        {" 7 ", de, 7, 7},
        {"+7", de, 7, 7},
        {"-3", de, -3, noByte},
        {"2.5", de, none, noByte},
        {"1.000", de, none, noByte},
        {"inf", de, none, noByte},
    };
    for (const LocaleCase& lc : cases) {
        // Many rows share two checks, so the message carries the quoted text and the locale to
        // tell which row failed.
        const std::string where = '"' + lc.Text.toStdString() + "\" in " + lc.Locale.name().toStdString();
        EXPECT_EQ(StrictNumber(lc.Text, lc.Locale), lc.Number) << where;
        EXPECT_EQ(StrictByte(lc.Text, lc.Locale), lc.Byte) << where;
    }
}

// Thousands grouped where the locale groups them, and nowhere else.
TEST(GroupedNumberTest, ThousandsAsTheLocaleGroupsThem)
{
    const QLocale de(QLocale::German);
    const QLocale en(QLocale::English);
    const QLocale sv("sv_SE");
    const QLocale fa("fa_IR");
    const std::optional<double> none;
    // The same text means different things: "1.000" is 1000 in German, 1 in English, and nothing
    // in Swedish, where the dot is neither a group nor a decimal sign. A group must have three
    // digits, so German "1.5" is refused rather than read as 15. Swedish groups with a no-break
    // space, Persian with U+066C between its own digits.
    const std::vector<std::tuple<QString, QLocale, std::optional<double>>> cases = {
        {"1.000", de, 1000},
        {"1.234.567,5", de, 1234567.5},
        {"1.5", de, none},
        {"10.00", de, none},
        {"2,5", de, 2.5},
        {"1,000", en, 1000},
        {"1,5", en, none},
        {"1.000", en, 1},
        {QStringLiteral("1\u00A0000"), sv, 1000},
        {"1.000", sv, none},
        {QStringLiteral("\u06F1\u066C\u06F0\u06F0\u06F0"), fa, 1000},
        {"1.000", fa, none},
        {"x", de, none},
    };
    for (const auto& [text, locale, number] : cases)
        EXPECT_EQ(GroupedNumber(text, locale), number)
            << '"' << text.toStdString() << "\" in " << locale.name().toStdString();
}

TEST(DecimalTextTest, LocaleFormatWithoutGroupsOrExponentForWholeValues)
{
    const QLocale c = QLocale::c();
    const QLocale de(QLocale::German);
    // Negative zero loses its sign, and 1e15 is written out in all sixteen digits. German gets its
    // decimal comma but no grouping dots, since StrictNumber would refuse "1.234.567".
    const std::vector<std::tuple<double, QLocale, QString>> cases = {
        {8, c, "8"},
        {256, c, "256"},
        {-3, c, "-3"},
        {-0.0, c, "0"},
        {3.5, c, "3.5"},
        {3.5, de, "3,5"},
        {0.1, c, "0.1"},
        {1234567, de, "1234567"},
        {1234567.25, de, "1234567,25"},
        {1e15, c, "1000000000000000"},
        {1e15, de, "1000000000000000"},
    };
    for (const auto& [value, locale, expected] : cases) {
        EXPECT_EQ(DecimalText(value, locale), expected) << value << " in " << locale.name().toStdString();
    }
}

TEST(DecimalTextTest, ReadsBackExactlyAsStrictNumber)
{
    // The comparison is exact, so the text must carry enough digits to find the same double again.
    // 1/3 has no finite decimal form, -4.9e-324 is the negative double closest to zero, and 1e300
    // lies near the other end of the range.
    const std::vector<double> values = {
        3.5, 0.1, 1.0 / 3.0, -2.75, 1e15, 1e-5, 123456789.125, 1e300, -4.9e-324, 3.827839060267108e-304, -1.5e-7};
    // These locales differ in decimal sign, minus sign and digits, and the writer and the reader
    // have to agree on all three.
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::German), QLocale("sv_SE"), QLocale("ar_EG"), QLocale("fa_IR")}) {
        for (double value : values) {
            const QString text = DecimalText(value, locale);
            EXPECT_EQ(StrictNumber(text, locale), value) << text.toStdString() << " in " << locale.name().toStdString();
        }
    }
}

TEST(StrictNumberTest, LongTextsAreReadWithoutFailure)
{
    // A hundred thousand ones are far beyond the largest double, about 1.8e308, so they are
    // refused as "1e999" is. As many zeros are simply 0, which shows that length alone is no
    // ground for refusal.
    const QString ones(100'000, QLatin1Char('1'));
    const QString zeros(100'000, QLatin1Char('0'));
    EXPECT_EQ(StrictNumber(ones, QLocale::c()), std::nullopt);
    EXPECT_EQ(StrictNumber(zeros, QLocale::c()), 0.0);
}

}  // namespace
}  // namespace ostrel

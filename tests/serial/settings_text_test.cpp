// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "printers.h"
#include "settings_text.h"

namespace ostrel {
namespace {

// Checks the text form of line settings in both directions with tables of cases. ParseSettingsText
// gives a result that is true on success and then holds the settings in Value(), or else a message
// in Error(). The first test compares the parsed fields or the refusal, the second writes parsed
// settings back with SettingsText, and the third checks which field a refusal names.
struct SettingsCase {
    const char* Text;
    std::optional<LineSettings> Expected;
};

TEST(SettingsText, ParsesTheFourFieldsAndRefusesEverythingElse)
{
    // Parity letters count in either case, and blanks and tabs around a field are ignored, but not
    // within one, as in "96 00". Stop bits are matched as text, so "1.0" is refused though it
    // equals 1, and a trailing comma makes a fifth, empty field.
    const SettingsCase cases[] = {
        {"9600,N,8,1", LineSettings{9600, Parity::None, 8, StopBits::One}},
        {"19200,E,7,2", LineSettings{19200, Parity::Even, 7, StopBits::Two}},
        {"115200,o,8,1", LineSettings{115200, Parity::Odd, 8, StopBits::One}},
        {"300,m,5,1.5", LineSettings{300, Parity::Mark, 5, StopBits::OneAndHalf}},
        {"1200,S,6,1", LineSettings{1200, Parity::Space, 6, StopBits::One}},
        {"250000,n,8,2", LineSettings{250000, Parity::None, 8, StopBits::Two}},
        {" 9600 , e ,\t7\t, 2 ", LineSettings{9600, Parity::Even, 7, StopBits::Two}},
        {"", std::nullopt},
        {"9600", std::nullopt},
        {"9600,N,8", std::nullopt},
        {"0,N,8,1", std::nullopt},
        {"-9600,N,8,1", std::nullopt},
        {"+9600,N,8,1", std::nullopt},
        {"9600.0,N,8,1", std::nullopt},
        {"99999999999,N,8,1", std::nullopt},
        {"9600,X,8,1", std::nullopt},
        {"9600,NN,8,1", std::nullopt},
        {"9600,N,9,1", std::nullopt},
        {"9600,N,4,1", std::nullopt},
        {"9600,N,8,3", std::nullopt},
        {"9600,N,8,1.0", std::nullopt},
        {"9600,N,8,1,1", std::nullopt},
        {"9600,N,8,1,", std::nullopt},
        {"9600,,8,1", std::nullopt},
        {"96 00,N,8,1", std::nullopt},
        {"9600;N;8;1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("settings \"") + c.Text + "\"");
        const auto parsed = ParseSettingsText(c.Text);
        // Turns a refusal into nullopt, so that one comparison serves both the accepted and the
        // refused texts.
        EXPECT_EQ(parsed ? std::optional(parsed.Value()) : std::nullopt, c.Expected);
    }
}

// The text ostrel.INT and the tools' messages show is the one that reads
// back as the same settings, with the parity's letter upper-case.
TEST(SettingsText, WritesTheSettingsAsTheyReadBack)
{
    // 2147483647 is the largest signed 32-bit number and must come back digit for digit.
    const std::pair<const char*, const char*> cases[] = {
        {"9600,N,8,1", "9600,N,8,1"},       {" 19200 , e ,\t7\t, 2 ", "19200,E,7,2"}, {"300,m,5,1.5", "300,M,5,1.5"},
        {"4000000,s,6,1", "4000000,S,6,1"}, {"2147483647,o,8,2", "2147483647,O,8,2"},
    };
    for (const auto& [text, written] : cases) {
        const auto parsed = ParseSettingsText(text);
        // Must stop the test on a refusal, as Value() below needs a successful parse.
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(SettingsText(parsed.Value()), written);
    }
}

TEST(SettingsText, NamesTheFirstWrongField)
{
    // Fields are judged from left to right: in "9600,X,9,3" the last three are wrong and the
    // parity is named, and with the parity right, the data bits are.
    const std::pair<const char*, const char*> cases[] = {
        {"9600,N,8", "settings \"9600,N,8\": they need four fields"},
        {"96 00,N,8,1", "settings \"96 00,N,8,1\": baud rate \"96 00\" is not a positive whole number"},
        {"9600,X,9,3", "settings \"9600,X,9,3\": parity \"X\" is not one of N, E, O, M, S"},
        {"9600,N,9,3", "settings \"9600,N,9,3\": data bits \"9\" is not one of 5, 6, 7, 8"},
        {"9600,N,8,3", "settings \"9600,N,8,3\": stop bits \"3\" is not one of 1, 1.5, 2"},
    };
    for (const auto& [text, said] : cases) {
        const auto parsed = ParseSettingsText(text);
        ASSERT_FALSE(parsed) << text;
        // Only the start is fixed; the message may go on after it.
        EXPECT_TRUE(parsed.Error().starts_with(said)) << parsed.Error();
    }
}

}  // namespace
}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ostrel-send's command line: what a telegram is made of, and every value
// refused with a line that names it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "options.h"
#include "printing.h"

namespace ostrel::send {
namespace {

// Checks what ParseOptions makes of an argument list, and how a telegram is printed. The option
// tests pass their words through Parse, without the program's name in front, and read either the
// filled Options or the one error text. Accepted lists are compared by destination, source and
// telegram, refused ones by the whole message. The printing test needs no options: it builds
// telegrams, one with a spoiled checksum, and compares their text and JSON forms.
Result<Options> Parse(const std::vector<std::string_view>& args) { return ParseOptions(args); }

// Args are the words as typed; the other fields are what must come out, with defaults filled in.
struct Sent {
    std::vector<std::string_view> Args;
    std::uint8_t To;
    std::uint8_t From;
    Content Telegram;
};

TEST(SendOptions, TheTelegramIsMadeOfTheWords)
{
    // A name with a number is a base code plus that number: row-request 3 is 16 + 3 = 19, scan-row
    // 11 is 20 + 11 = 31, row-write 2 is 146. Words after it are data, filled up with zeros to
    // four bytes, so "scan-row 11 7" carries 7 0 0 0. Options may stand before or after the
    // command, with a space or "=" before their value, and 0 and 255 are both valid addresses.
    const std::vector<Sent> cases{
        {{"--to", "5", "row-request", "0"}, 5, 1, {16, {0, 0, 0, 0}}},
        {{"--to", "5", "row-request", "3"}, 5, 1, {19, {0, 0, 0, 0}}},
        {{"--to", "4", "253"}, 4, 1, {253, {0, 0, 0, 0}}},
        {{"--to", "4", "128", "1", "2", "3", "4"}, 4, 1, {128, {1, 2, 3, 4}}},
        {{"--to=4", "--from=9", "auto"}, 4, 9, {253, {0, 0, 0, 0}}},
        {{"scan-on", "--to", "0", "--from", "255"}, 0, 255, {255, {0, 0, 0, 0}}},
        {{"--to", "4", "row-write", "2", "255", "0", "85"}, 4, 1, {146, {255, 0, 85, 0}}},
        {{"--to", "4", "scan-row", "11", "7"}, 4, 1, {31, {7, 0, 0, 0}}},
        {{"--to", "4", "0", "0", "0", "0", "0"}, 4, 1, {0, {0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        const auto o = Parse(c.Args);
        // The third word labels a failure, so a case added to the table needs at least three
        // arguments.
        ASSERT_TRUE(o) << c.Args[2] << ": " << o.Error();
        EXPECT_EQ(o.Value().Send.To, c.To) << c.Args[2];
        EXPECT_EQ(o.Value().Send.From, c.From) << c.Args[2];
        EXPECT_EQ(o.Value().Send.Telegram, c.Telegram) << c.Args[2];
    }
}

TEST(SendOptions, ThePortTheWaitAndTheScriptAreTaken)
{
    const auto o = Parse({"--port", "3", "--settings", "19200,E,7,2", "--to", "4", "253", "--wait", "0.25", "--json"});
    ASSERT_TRUE(o) << o.Error();
    EXPECT_EQ(o.Value().Port, 3);
    EXPECT_EQ(o.Value().Settings, "19200,E,7,2");
    EXPECT_EQ(o.Value().Wait, 0.25);
    EXPECT_TRUE(o.Value().Json);

    // The first element spells out std::pair because the type of the list is deduced from it; the
    // others may then be plain braces.
    for (const auto& [value, cmd] : {std::pair{"row-request 2", 18}, {"31", 31}, {" scan-row  11 ", 31}}) {
        // The answer's name and number come as one argument, and spaces around and between them do
        // not matter: " scan-row  11 " is 31. The command sent, 253, has no influence on it.
        const auto a = Parse({"--to", "4", "253", "--wait", "1", "--answer", value});
        ASSERT_TRUE(a) << value << ": " << a.Error();
        EXPECT_EQ(a.Value().Answer, cmd) << value;
    }

    // With --script no command is needed, and "-" is taken as the option's value, not as an
    // option. The --to is kept as the destination for script lines that name none.
    const auto s = Parse({"--script", "-", "--to", "6"});
    ASSERT_TRUE(s) << s.Error();
    EXPECT_EQ(s.Value().Script, "-");
    EXPECT_EQ(s.Value().Send.To, 6);
}

// Why is the whole message as ParseOptions returns it, without the program's name or the hint at
// --help that the program prints around it.
struct Refused {
    std::vector<std::string_view> Args;
    std::string Why;
};

TEST(SendOptions, BadValuesAreRefusedByName)
{
    // Numbers for addresses, commands and data are plain decimal digits: " 4", "4.0", "1e2" and
    // "0x10" are all refused. A command that starts with a digit is reported as a bad number, any
    // other as an unknown name, and names are case-sensitive, so "Auto" is not "auto". Seconds may
    // have an exponent, so 1e10 is refused for its size and not for its form. The last group
    // covers options that exclude or need each other, such as --answer without --wait.
    const std::vector<Refused> cases{
        {{"253"}, "no destination: --to ADDRESS is needed"},
        {{"--to", "4"}, "no command given"},
        {{"--to", "300", "253"}, "--to needs an address from 0 to 255, not \"300\""},
        {{"--to", "-1", "253"}, "--to needs an address from 0 to 255, not \"-1\""},
        {{"--to", " 4", "253"}, "--to needs an address from 0 to 255, not \" 4\""},
        {{"--to", "4", "--from", "4.0", "253"}, "--from needs an address from 0 to 255, not \"4.0\""},
        {{"--to", "4", "256"}, "command \"256\" is not a number from 0 to 255"},
        {{"--to", "4", "1e2"}, "command \"1e2\" is not a number from 0 to 255"},
        {{"--to", "4", "Auto"}, "command \"Auto\" is neither a number from 0 to 255 nor a command name"},
        {{"--to", "4", "128", "1", "2", "3", "256"}, "data byte 4 \"256\" is not a number from 0 to 255"},
        {{"--to", "4", "128", "0x10"}, "data byte 1 \"0x10\" is not a number from 0 to 255"},
        {{"--to", "4", "128", "1", "2", "3", "4", "5"}, "at most 4 data bytes follow the command, not 5"},
        {{"--to", "4", "row-request"}, "row-request needs a number from 0 to 3 after it (the codes 16 to 19)"},
        {{"--to", "4", "row-request", "4"},
         "row-request needs a number from 0 to 3 after it (the codes 16 to 19), not \"4\""},
        {{"--to", "4", "253", "--wait", "0"},
         "--wait needs a number of seconds greater than 0 and at most 1000000, not \"0\""},
        {{"--to", "4", "253", "--port", "0"}, "--port needs a port number from 1 to 255 (COM1 to COM255), not \"0\""},
        {{"--to", "4", "253", "--port"}, "--port needs a value"},
        {{"--to", "4", "253", "--json=yes"}, "--json takes no value"},
        {{"--script", "t", "253"}, "a script sends what its lines say; \"253\" has no place beside --script"},
        {{"--script", "t", "--wait", "1"}, "a script waits with its expect lines; --wait has no place beside --script"},
        {{"--to", "4", "253", "--wait", "1e10"},
         "--wait needs a number of seconds greater than 0 and at most 1000000, not \"1e10\""},
        {{"--to", "4", "253", "--answer", "253"}, "--answer names what --wait waits for; it needs --wait"},
        {{"--script", "t", "--answer", "253"},
         "a script waits with its expect lines; --answer has no place beside --script"},
        {{"--to", "4", "253", "--wait", "1", "--answer", "row-request"},
         "--answer needs a command: row-request needs a number from 0 to 3 after it (the codes 16 to 19), not "
         "\"row-request\""},
        {{"--to", "4", "253", "--wait", "1", "--answer", "16 17"},
         "--answer needs a command: \"16 17\" is more than one command, not \"16 17\""},
        {{"--to", "4", "253", "--wait", "1", "--answer", ""}, "--answer needs a command: no command given, not \"\""},
    };
    for (const auto& c : cases) {
        const auto o = Parse(c.Args);
        // An accepted list ends the test here, since there would be no error to read; a wrong
        // message only fails its own case and the loop goes on.
        ASSERT_FALSE(o) << c.Why;
        EXPECT_EQ(o.Error(), c.Why);
    }
}

// Without these options, lists that lack a destination or a command would be refused.
TEST(SendOptions, HelpAndVersionNeedNothingElse)
{
    EXPECT_TRUE(Parse({"--help"}).Value().Help);
    EXPECT_TRUE(Parse({"-h"}).Value().Help);
    EXPECT_TRUE(Parse({"--version"}).Value().Version);
}

TEST(SendPrinting, ATelegramIsPrintedInTheWordsOfExpectOrAsJson)
{
    const wire::Bytes answer = wire::MakeTelegram(1, 5, 16, {1, 2, 3, 4});
    // The text has no line end of its own. The command appears as its number followed by its name,
    // a form that an expect line can also read.
    EXPECT_EQ(TelegramText(answer), "from 5 to 1 cmd 16 row-request data 1 2 3 4 checksum 69 ok");
    EXPECT_EQ(TelegramJson(answer),
              R"({"from":5,"to":1,"cmd":16,"name":"row-request","data":[1,2,3,4],)"
              R"("checksum":69,"checksum_ok":true})");

    wire::Bytes spoiled = wire::MakeTelegram(1, 4, 128, {255, 0, 0, 9});
    // Flipping the lowest bit turns the right checksum, 38, into 39. Both forms must show the 39
    // that the telegram carries, not the value it should have had, and mark it as wrong.
    spoiled[wire::ChkOffset] ^= 1;
    EXPECT_EQ(TelegramText(spoiled), "from 4 to 1 cmd 128 data 255 0 0 9 checksum 39 wrong");
    // Command 128 has no name: JSON says so with null, while the text form leaves the word out.
    EXPECT_EQ(TelegramJson(spoiled),
              R"({"from":4,"to":1,"cmd":128,"name":null,"data":[255,0,0,9],)"
              R"("checksum":39,"checksum_ok":false})");
}

}  // namespace
}  // namespace ostrel::send

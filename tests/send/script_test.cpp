// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ostrel-send's scripts: the steps a text makes, the line a bad one is
// refused at, and which telegrams an expect line takes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "script.h"

namespace ostrel::send {
namespace {

// Checks how a script's text becomes steps, and which telegrams a parsed expect accepts. The
// parsing tests give ParseScript a text together with the command line's destination and source,
// built by CommandLine, and then look at the steps or at the error that comes back. Order within a
// script matters: an expect takes its defaults from the send before it. The last test leaves the
// parser out and hands expectations built by hand to Meets, with whole telegrams.
Outgoing CommandLine(std::optional<std::uint8_t> to = std::nullopt, std::uint8_t from = DefaultSource)
{
    return {to, from, {}};
}

TEST(SendScript, EachLineIsOneStepWithItsNumber)
{
    const auto steps = ParseScript("# a node's test\n"
                                   "send --to 5 row-request 0   # ask\n"
                                   "\n"
                                   "  expect cmd row-request 0 from 5 within 0.5\r\n"
                                   "send --from 2 128 1 2 3 4\n"
                                   "expect\twithin 1 data 1 2 3 4 cmd 128\n"
                                   "sleep 0.1",
                                   CommandLine(7));
    ASSERT_TRUE(steps) << steps.Error();
    const auto& s = steps.Value();
    // Seven lines make five steps, as the comment line and the empty one make none. It is an
    // ASSERT because the lines below index up to s[4].
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].Line, 2);
    EXPECT_EQ(s[0].Text, "send --to 5 row-request 0");
    const auto& ask = std::get<Outgoing>(s[0].What);
    EXPECT_EQ(ask.To, 5);
    EXPECT_EQ(ask.From, 1);
    // Data bytes that are not given are sent as 0, and "row-request 0" is code 16.
    EXPECT_EQ(ask.Telegram, (Content{16, {0, 0, 0, 0}}));

    EXPECT_EQ(s[1].Line, 4);
    const auto& answer = std::get<Expectation>(s[1].What);
    EXPECT_EQ(answer.To, 1);
    EXPECT_EQ(answer.Cmd, 16);
    EXPECT_EQ(answer.From, 5);
    EXPECT_FALSE(answer.Data);
    EXPECT_EQ(answer.Within, 0.5);

    const auto& echo = std::get<Outgoing>(s[2].What);
    // The --to 5 of the first send holds for that line only, so this one falls back to the command
    // line's 7.
    EXPECT_EQ(echo.To, 7) << "the command line's --to";
    EXPECT_EQ(echo.From, 2);
    const auto& back = std::get<Expectation>(s[3].What);
    EXPECT_EQ(back.To, 2) << "expect waits at the last send's source";
    EXPECT_EQ(back.Data, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(back.From, 7) << "the node the last send went to";
    // An exact comparison works because the text "0.1" and the literal give the same double. The
    // last line has no line end and is still a step.
    EXPECT_EQ(std::get<Pause>(s[4].What).Seconds, 0.1);
}

struct BadLine {
    std::string Script;
    std::string Why;
};

TEST(SendScript, TheFirstBadLineRefusesTheScriptByItsNumber)
{
    const std::vector<BadLine> cases{
        {"send --to 4 253\nsend 253\n", "line 2: no destination: --to ADDRESS is needed here or on the command line"},
        {"\n\n\nsend --to 4 253 1 2 3 4 5\n", "line 4: at most 4 data bytes follow the command, not 5"},
        {"expect cmd 16\n", "line 1: expect needs \"within SECONDS\""},
        {"expect cmd 16 within 0\n",
         "line 1: within needs a number of seconds greater than 0 and at most 1000000, not \"0\""},
        {"expect cmd 16 cmd 17 within 1\n", "line 1: \"cmd\" is not one of cmd, from, data, within, each once"},
        {"expect data 1 2 3 within 1\n", "line 1: data byte 4 \"within\" is not a number from 0 to 255"},
        {"expect data 1 2\n", "line 1: data needs 4 bytes, not 2"},
        {"expect from 256 within 1\n", "line 1: from \"256\" is not a number from 0 to 255"},
        {"expect cmd row-request within 1\n",
         "line 1: cmd: row-request needs a number from 0 to 3 after it (the codes 16 to 19), not \"within\""},
        {"sleep\n", "line 1: sleep needs one number of seconds"},
        {"sleep 1 2\n", "line 1: sleep needs one number of seconds"},
        {"sleep -1\n", "line 1: sleep needs a number of seconds greater than 0 and at most 1000000, not \"-1\""},
        {"sleep 1e300\n", "line 1: sleep needs a number of seconds greater than 0 and at most 1000000, not \"1e300\""},
        {"expect within 1000000.5\n",
         "line 1: within needs a number of seconds greater than 0 and at most 1000000, not \"1000000.5\""},
        {"send --to 4 253\nwait 1\n", "line 2: \"wait\" is not one of send, expect, sleep"},
        {"send --to 4 --wait 1 253\n", "line 1: unknown option --wait"},
    };
    for (const auto& c : cases) {
        // No destination comes from the command line here, which the first case depends on.
        const auto steps = ParseScript(c.Script, CommandLine());
        ASSERT_FALSE(steps) << c.Script;
        EXPECT_EQ(steps.Error(), c.Why) << c.Script;
    }
}

// An empty From or Cmd means that the expect leaves that field open.
struct Awaited {
    std::string Script;
    std::uint8_t To;
    std::optional<std::uint8_t> From;
    std::optional<std::uint8_t> Cmd;
};

TEST(SendScript, AnExpectWaitsForTheAnswerToTheSendBeforeItAsTheLineNarrowsIt)
{
    // The awaited command is the one that answers the send, not always the one sent: row-write 2
    // goes out as 146 and is answered by 18, the row-request code of the same row. What the expect
    // line names replaces only that field, and a sleep in between changes nothing. With no send
    // before it, sender and command stay open, even though the command line names 7.
    const std::vector<Awaited> cases{
        {"send --to 4 row-write 2 1 2 3 4\nexpect within 1\n", 1, 4, 18},
        {"send --to 4 --from 3 row-request 1\nexpect within 1\n", 3, 4, 17},
        {"send --to 4 scan-on\nexpect cmd scan-row 3 within 1\n", 1, 4, 23},
        {"send --to 4 128 1 2 3 4\nexpect from 5 within 1\n", 1, 5, 128},
        {"send --to 4 253\nsleep 1\nexpect within 1\n", 1, 4, 253},
        {"expect within 1\n", 1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto steps = ParseScript(c.Script, CommandLine(7));
        ASSERT_TRUE(steps) << c.Script << steps.Error();
        const auto& e = std::get<Expectation>(steps.Value().back().What);
        EXPECT_EQ(e.To, c.To) << c.Script;
        EXPECT_EQ(e.From, c.From) << c.Script;
        EXPECT_EQ(e.Cmd, c.Cmd) << c.Script;
        // Data is not taken over from the send, not even where the send carried 1 2 3 4.
        EXPECT_FALSE(e.Data) << c.Script;
    }
}

struct Seen {
    wire::Bytes Telegram;
    bool Meets;
};

TEST(SendScript, AnExpectationTakesOnlyWhatItNames)
{
    // The values stand in the order To, Cmd, From, Data, Within, while MakeTelegram takes
    // destination, source, command: 1, 16, 5 here matches 1, 5, 16 there.
    const Expectation any{1, std::nullopt, std::nullopt, std::nullopt, 1};
    const Expectation full{1, 16, 5, std::array<std::uint8_t, 4>{1, 2, 3, 4}, 1};
    // Every field that full names still fits, so only the checksum can make Meets refuse this one.
    wire::Bytes spoiled = wire::MakeTelegram(1, 5, 16, {1, 2, 3, 4});
    spoiled[wire::ChkOffset] ^= 1;

    EXPECT_TRUE(Meets(any, wire::MakeTelegram(1, 9, 200, {9, 9, 9, 9})));
    EXPECT_FALSE(Meets(any, wire::MakeTelegram(2, 9, 200, {9, 9, 9, 9}))) << "to another station";
    // Each telegram after the first departs from full in one thing: command, sender, last data
    // byte, destination, checksum. A field that Meets left out would thus show up as one failing
    // case.
    const std::vector<Seen> cases{
        {wire::MakeTelegram(1, 5, 16, {1, 2, 3, 4}), true},  {wire::MakeTelegram(1, 5, 17, {1, 2, 3, 4}), false},
        {wire::MakeTelegram(1, 6, 16, {1, 2, 3, 4}), false}, {wire::MakeTelegram(1, 5, 16, {1, 2, 3, 5}), false},
        {wire::MakeTelegram(2, 5, 16, {1, 2, 3, 4}), false}, {spoiled, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Meets(full, cases[i].Telegram), cases[i].Meets) << "case " << i;
}

}  // namespace
}  // namespace ostrel::send

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "options.h"

namespace ostrel::node {
namespace {

// Checks the node's command line parser on argument lists alone, without starting a node. Parse
// hands the words to ParseOptions, and Refusal turns the result into text, so a test can compare
// it with an empty string before it touches Value(). The accepted cases pair arguments with a
// predicate on the Options they give, and the refused ones pair them with a piece of the message.
// The help text is checked for the options' names.
Result<Options> Parse(std::vector<std::string_view> args) { return ParseOptions(args); }

// Why the arguments were refused; empty when they were taken.
std::string Refusal(const Result<Options>& r) { return r ? std::string() : r.Error(); }

// The values a bare command line gives, field by field.
TEST(NodeOptions, Defaults)
{
    const auto r = Parse({});
    // An ASSERT, since Value() below is only meaningful when the arguments were taken; a refusal
    // stops here and shows its message.
    ASSERT_EQ(Refusal(r), "");
    const Options& o = r.Value();
    EXPECT_EQ(o.Link, "./COM1");
    EXPECT_EQ(o.Addresses, std::vector<std::uint8_t>{4});
    EXPECT_EQ(o.To, 1);
    // Without the option the field tests as false. Zero is refused as a value for --seconds,
    // --count and --baud, so a given value is not mistaken for an absent one.
    EXPECT_FALSE(o.Seconds);
    EXPECT_EQ(o.ScanRate, 10u);
    EXPECT_FALSE(o.Flood);
    EXPECT_FALSE(o.Count);
    EXPECT_EQ(o.FloodCmd, 20);
    EXPECT_FALSE(o.Faults.Noise);
    EXPECT_FALSE(o.Faults.Stray);
    EXPECT_EQ(o.Faults.Seed, 1u);
    EXPECT_FALSE(o.Baud);
    EXPECT_FALSE(o.UnplugAfter);
    EXPECT_FALSE(o.Quiet);
    EXPECT_FALSE(o.Help);
}

// One accepted command line and what must be true of its result. A predicate rather than a whole
// expected Options lets each row look at its own fields, and also at a neighbour that must stay
// unset, as --flood does with Count.
struct Good {
    std::vector<std::string_view> Args;
    std::function<bool(const Options&)> Holds;
};

TEST(NodeOptions, EachOptionSetsItsField)
{
    // Both spellings, "--name value" and "--name=value", appear here. A single --flood-cmd number
    // is a range of one, so 99 sets first and last to 99, while 16-31 sets them apart. The seed
    // 4294967295 is the largest 32-bit value.
    const std::vector<Good> cases{
        {{"--link", "/dev/shm/x/COM7"}, [](const Options& o) { return o.Link == "/dev/shm/x/COM7"; }},
        {{"--link=here"}, [](const Options& o) { return o.Link == "here"; }},
        {{"--address", "7"}, [](const Options& o) { return o.Addresses == std::vector<std::uint8_t>{7}; }},
        {{"--address", "7,0", "--address=255"},
         [](const Options& o) {
             // Lists add up over repeated options in the order given, and the default address 4 is
             // replaced, not kept in front: "7,0" and then 255 give 7, 0, 255.
             return o.Addresses == std::vector<std::uint8_t>{7, 0, 255};
         }},
        {{"--to", "0"}, [](const Options& o) { return o.To == 0; }},
        {{"--seconds", "2.5"}, [](const Options& o) { return o.Seconds == 2.5; }},
        {{"--seconds", "3"}, [](const Options& o) { return o.Seconds == 3.0; }},
        {{"--scan-rate", "250"}, [](const Options& o) { return o.ScanRate == 250u; }},
        {{"--flood", "100000"}, [](const Options& o) { return o.Flood == 100000u && !o.Count; }},
        {{"--flood", "5", "--count", "2000"}, [](const Options& o) { return o.Count == 2000u; }},
        {{"--flood-cmd", "99", "--flood", "5"},
         [](const Options& o) { return o.FloodCmd == 99 && o.FloodCmdLast == 99; }},
        {{"--flood-cmd", "16-31", "--flood", "5"},
         [](const Options& o) { return o.FloodCmd == 16 && o.FloodCmdLast == 31; }},
        {{"--noise"}, [](const Options& o) { return o.Faults.Noise && !o.Faults.Stray; }},
        {{"--stray"}, [](const Options& o) { return o.Faults.Stray && !o.Faults.Noise; }},
        {{"--wrong-checksum"}, [](const Options& o) { return o.Faults.WrongChecksum && !o.Faults.Stray; }},
        {{"--seed", "4294967295"}, [](const Options& o) { return o.Faults.Seed == 4294967295u; }},
        {{"--baud", "9600"}, [](const Options& o) { return o.Baud == 9600u; }},
        {{"--unplug-after", "0.25"}, [](const Options& o) { return o.UnplugAfter == 0.25; }},
        {{"--quiet"}, [](const Options& o) { return o.Quiet; }},
        {{"--replay", "line.pcapng"}, [](const Options& o) { return o.Replay == "line.pcapng"; }},
        {{"--answer", "--replay=x"}, [](const Options& o) { return o.Answer; }},
        {{"--help"}, [](const Options& o) { return o.Help; }},
        {{"-h"}, [](const Options& o) { return o.Help; }},
        {{"--version"}, [](const Options& o) { return o.Version && !o.Help; }},
    };
    for (const auto& c : cases) {
        const auto r = Parse(c.Args);
        // Ends the whole test at the first refused row, because the predicate below needs a value.
        // A predicate that fails only marks its row, and the loop goes on.
        ASSERT_EQ(Refusal(r), "") << c.Args.front();
        EXPECT_TRUE(c.Holds(r.Value())) << c.Args.front();
    }
}

// A replay is a node on a line like the others: the line's options go with it.
TEST(NodeOptions, AReplayTakesTheOptionsOfTheLine)
{
    // The main check is that this combination is not refused; of the values only the capture path
    // is looked at. Options that shape a simulated node, such as --address or --flood, are refused
    // beside --replay in the cases further down.
    const auto r = Parse({"--replay", "line.pcapng", "--answer", "--pcapng", "again.pcapng", "--baud", "9600", "--link",
                          "COM2", "--seconds", "3", "--unplug-after", "2", "--quiet"});
    ASSERT_EQ(Refusal(r), "");
    EXPECT_EQ(r.Value().Pcapng, "again.pcapng");
}

// One refused command line. Says is a part of the message and not the whole of it, which is why
// some rows begin in mid-sentence with a semicolon.
struct Bad {
    std::vector<std::string_view> Args;
    std::string_view Says;
};

TEST(NodeOptions, BadArgumentsAreNamed)
{
    // Many rows sit just outside a limit: 256 is one more than an address or command byte holds,
    // and 4294967296 one more than 32 bits hold. Address 4 is refused as a duplicate both within
    // one list and across two options. "31-16" is a range running backwards, and "inf" is refused
    // although number parsers commonly read it. The --replay conflicts are tried with the other
    // option before it and after it.
    const std::vector<Bad> cases{
        {{"--bogus"}, "unknown option --bogus"},
        {{"COM1"}, "unknown option COM1"},
        {{"--link"}, "--link needs a value"},
        {{"--link="}, "--link needs a path"},
        {{"--address", "256"}, "--address needs addresses"},
        {{"--address", "4,,5"}, "--address needs addresses"},
        {{"--address", "4,"}, "--address needs addresses"},
        {{"--address", "-1"}, "--address needs addresses"},
        {{"--address", "4,5,4"}, "address 4 twice"},
        {{"--address", "4", "--address", "4"}, "address 4 twice"},
        {{"--to", "x"}, "--to needs an address"},
        {{"--to", "300"}, "--to needs an address"},
        {{"--seconds", "0"}, "--seconds needs a number of seconds"},
        {{"--seconds", "-1"}, "--seconds needs a number of seconds"},
        {{"--seconds", "inf"}, "--seconds needs a number of seconds"},
        {{"--seconds", "1s"}, "--seconds needs a number of seconds"},
        {{"--scan-rate", "0"}, "--scan-rate needs a rate"},
        {{"--flood", ""}, "--flood needs a rate"},
        {{"--flood", "4294967296"}, "--flood needs a rate"},
        {{"--flood", "10", "--count", "0"}, "--count needs a count"},
        {{"--count", "5"}, "--count and --flood-cmd need --flood"},
        {{"--flood-cmd", "5"}, "--count and --flood-cmd need --flood"},
        {{"--flood", "1", "--flood-cmd", "256"}, "--flood-cmd needs a command"},
        {{"--flood", "1", "--flood-cmd", "31-16"}, "--flood-cmd needs a command"},
        {{"--flood", "1", "--flood-cmd", "16-"}, "--flood-cmd needs a command"},
        {{"--seed", "1.5"}, "--seed needs a number"},
        {{"--baud", "0"}, "--baud needs a line rate"},
        {{"--unplug-after", "soon"}, "--unplug-after needs a number of seconds"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--replay="}, "--replay needs a capture file"},
        {{"--answer"}, "--answer needs --replay"},
        {{"--replay", "line.pcapng", "--address", "4"},
         "--replay plays back the node side of a capture; --address has no place beside it"},
        {{"--seed", "2", "--replay", "line.pcapng"}, "; --seed has no place beside it"},
        {{"--replay", "line.pcapng", "--flood", "10"}, "; --flood has no place beside it"},
        {{"--replay", "line.pcapng", "--wrong-checksum"}, "; --wrong-checksum has no place beside it"},
    };
    for (const auto& c : cases) {
        const auto r = Parse(c.Args);
        // Arguments that were wrongly taken fail here as well: Refusal is then empty, and no text
        // of Says can be found in it.
        EXPECT_NE(Refusal(r).find(c.Says), std::string::npos) << c.Args.front() << ": \"" << Refusal(r) << "\"";
    }
}

TEST(NodeOptions, HelpNamesEveryOption)
{
    const auto help = HelpText();
    // The space after "--flood" matters: without it the entry for --flood-cmd would satisfy the
    // search even if --flood itself were missing from the help.
    for (const char* option : {"--link", "--address", "--to", "--seconds", "--scan-rate", "--flood ", "--count",
                               "--flood-cmd", "--noise", "--stray", "--seed", "--baud", "--unplug-after", "--replay",
                               "--answer", "--quiet", "--help", "--version", "Exit status"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace ostrel::node

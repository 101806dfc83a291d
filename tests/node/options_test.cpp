#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "options.h"

namespace ostrel::node {
namespace {

ParseResult Parse(std::vector<std::string_view> args) { return ParseOptions(args); }

TEST(NodeOptions, Defaults)
{
    const auto r = Parse({});
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    EXPECT_EQ(o.link, "./COM1");
    EXPECT_EQ(o.addresses, std::vector<std::uint8_t>{4});
    EXPECT_EQ(o.to, 1);
    EXPECT_FALSE(o.seconds);
    EXPECT_EQ(o.scanRate, 10u);
    EXPECT_FALSE(o.flood);
    EXPECT_FALSE(o.count);
    EXPECT_EQ(o.floodCmd, 20);
    EXPECT_FALSE(o.faults.noise);
    EXPECT_FALSE(o.faults.stray);
    EXPECT_EQ(o.faults.seed, 1u);
    EXPECT_FALSE(o.baud);
    EXPECT_FALSE(o.unplugAfter);
    EXPECT_FALSE(o.quiet);
    EXPECT_FALSE(o.help);
}

struct Good {
    std::vector<std::string_view> args;
    std::function<bool(const Options&)> holds;
};

TEST(NodeOptions, EachOptionSetsItsField)
{
    const std::vector<Good> cases{
        {{"--link", "/dev/shm/x/COM7"}, [](const Options& o) { return o.link == "/dev/shm/x/COM7"; }},
        {{"--link=here"}, [](const Options& o) { return o.link == "here"; }},
        {{"--address", "7"}, [](const Options& o) { return o.addresses == std::vector<std::uint8_t>{7}; }},
        {{"--address", "7,0", "--address=255"},
         [](const Options& o) {
             return o.addresses == std::vector<std::uint8_t>{7, 0, 255};
         }},
        {{"--to", "0"}, [](const Options& o) { return o.to == 0; }},
        {{"--seconds", "2.5"}, [](const Options& o) { return o.seconds == 2.5; }},
        {{"--seconds", "3"}, [](const Options& o) { return o.seconds == 3.0; }},
        {{"--scan-rate", "250"}, [](const Options& o) { return o.scanRate == 250u; }},
        {{"--flood", "100000"}, [](const Options& o) { return o.flood == 100000u && !o.count; }},
        {{"--flood", "5", "--count", "2000"}, [](const Options& o) { return o.count == 2000u; }},
        {{"--flood-cmd", "99", "--flood", "5"}, [](const Options& o) { return o.floodCmd == 99; }},
        {{"--noise"}, [](const Options& o) { return o.faults.noise && !o.faults.stray; }},
        {{"--stray"}, [](const Options& o) { return o.faults.stray && !o.faults.noise; }},
        {{"--seed", "4294967295"}, [](const Options& o) { return o.faults.seed == 4294967295u; }},
        {{"--baud", "9600"}, [](const Options& o) { return o.baud == 9600u; }},
        {{"--unplug-after", "0.25"}, [](const Options& o) { return o.unplugAfter == 0.25; }},
        {{"--quiet"}, [](const Options& o) { return o.quiet; }},
        {{"--help"}, [](const Options& o) { return o.help; }},
        {{"-h"}, [](const Options& o) { return o.help; }},
    };
    for (const auto& c : cases) {
        const auto r = Parse(c.args);
        EXPECT_EQ(r.error, "") << c.args.front();
        EXPECT_TRUE(c.holds(r.options)) << c.args.front();
    }
}

struct Bad {
    std::vector<std::string_view> args;
    std::string_view says;
};

TEST(NodeOptions, BadArgumentsAreNamed)
{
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
        {{"--seed", "1.5"}, "--seed needs a number"},
        {{"--baud", "0"}, "--baud needs a line rate"},
        {{"--unplug-after", "soon"}, "--unplug-after needs a number of seconds"},
        {{"--quiet=yes"}, "--quiet takes no value"},
    };
    for (const auto& c : cases) {
        const auto r = Parse(c.args);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.args.front() << ": \"" << r.error << "\"";
    }
}

TEST(NodeOptions, HelpNamesEveryOption)
{
    const auto help = HelpText();
    for (const char* option :
         {"--link", "--address", "--to", "--seconds", "--scan-rate", "--flood ", "--count", "--flood-cmd", "--noise",
          "--stray", "--seed", "--baud", "--unplug-after", "--quiet", "--help", "Exit status"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace ostrel::node

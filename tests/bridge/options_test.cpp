// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "temp_folder.h"

namespace ostrel::bridge {
namespace {

// Checks how the bridge reads its settings, from broker URLs, the command line and a settings
// file, and how it words its refusals. ParseArguments and ApplySettings work on what they are
// handed, while LoadOptions also looks in the current folder, so tests of it first make a
// WorkFolder. The tests assert success or failure before they read a value or an error, and tables
// hold the cases that differ only in their text.
Result<Options> Parse(const std::vector<std::string_view>& args) { return ParseArguments(args); }

TEST(BrokerUrl, TakesBothSchemesTheirPortsAndIpv6)
{
    // Without a port the scheme decides: 1883 for mqtt, 8883 for mqtts. Without a scheme it is
    // mqtt. The brackets of an IPv6 address are not part of Host.
    const struct {
        const char* Url;
        const char* Host;
        int Port;
        bool Tls;
    } cases[] = {
        {"mqtt://broker.plant", "broker.plant", 1883, false},
        {"mqtts://broker.plant", "broker.plant", 8883, true},
        {"mqtts://broker.plant:9883", "broker.plant", 9883, true},
        {"10.0.0.5:1884", "10.0.0.5", 1884, false},
        {"mqtt://[::1]:1885", "::1", 1885, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        const auto b = ParseBrokerUrl(c.Url);
        ASSERT_TRUE(b) << b.Error();
        EXPECT_EQ(b.Value().Host, c.Host);
        EXPECT_EQ(b.Value().Port, c.Port);
        EXPECT_EQ(b.Value().Tls, c.Tls);
    }
    // The brackets must come back in the URL, as ::1:1885 would not show where the port starts.
    EXPECT_EQ(ParseBrokerUrl("mqtt://[::1]:1885").Value().Url(), "mqtt://[::1]:1885");
}

TEST(BrokerUrl, RefusesWhatNamesNoBroker)
{
    // Ports 0 and 65536 lie just outside the valid 1 to 65535, and 12a checks that a number is
    // read to its end. The others lack a host, a port after the colon or a closing bracket, or
    // have a foreign scheme, a path or text after the bracket.
    for (const char* url : {"http://broker", "mqtt://", "mqtt://broker:", "mqtt://broker:0", "mqtt://broker:65536",
                            "mqtt://broker/path", "mqtt://[::1", "mqtt://[::1]x", "mqtt://broker:12a"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(ParseBrokerUrl(url));
    }
}

TEST(Arguments, GiveEachSettingAndOneRole)
{
    // No option names the role as such: --pty makes it the operator end.
    const auto o =
        Parse({"--pty", "COM1", "--broker", "mqtts://b:1", "--bus", "hall/line3", "--qos", "2", "--user", "ann",
               "--password-file", "pw", "--client-id", "desk", "--queue", "5", "--answer-time", "0.25"});
    ASSERT_TRUE(o) << o.Error();
    EXPECT_EQ(o.Value().As(), Role::OperatorEnd);
    EXPECT_EQ(*o.Value().Pty, "COM1");
    EXPECT_TRUE(o.Value().Broker.Tls);
    EXPECT_EQ(*o.Value().Bus, "hall/line3");
    EXPECT_EQ(o.Value().Qos, 2);
    EXPECT_EQ(*o.Value().User, "ann");
    EXPECT_EQ(*o.Value().PasswordFile, "pw");
    EXPECT_EQ(*o.Value().ClientId, "desk");
    EXPECT_EQ(o.Value().Queue, 5u);
    EXPECT_DOUBLE_EQ(o.Value().AnswerTime, 0.25);
}

TEST(Arguments, RefuseBadValuesByName)
{
    const struct {
        std::vector<std::string_view> Args;
        const char* Error;
    } cases[] = {
        {{"--gateway", "--qos", "3"}, "--qos needs 0, 1 or 2, not \"3\""},
        {{"--gateway", "--bus", "a/+/b"}, "--bus needs a name of topic levels without + or #"},
        {{"--gateway", "--bus", "a//b"}, "--bus needs a name of topic levels"},
        {{"--gateway", "--broker", "http://x"}, "--broker needs mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"},
        {{"--gateway", "--queue", "0"}, "--queue needs a number of telegrams from 1 on"},
        {{"--gateway", "--answer-time", "-1"}, "--answer-time needs a number of seconds greater than 0"},
        {{"--gateway", "--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const auto& c : cases) {
        const auto o = Parse(c.Args);
        ASSERT_FALSE(o);
        // Compares only the beginning, so a row may give just the part of the message that matters
        // to it.
        EXPECT_TRUE(o.Error().starts_with(c.Error)) << o.Error();
    }
}

TEST(SettingsFile, LinesSetWhatOptionsSetAndTheCommandLineWins)
{
    testing::WorkFolder folder;
    // Covers a comment, a line ending in CR LF, an empty line, and spaces around a line or its
    // equals sign, none of which may end up in a value.
    folder.Write(std::string(SettingsFileName),
                 "# the plant's broker\n"
                 "broker = mqtts://broker.plant:8884\r\n"
                 "\n"
                 "  bus=line3  \n"
                 "qos = 0\n");
    const std::vector<std::string_view> args{"--gateway", "--qos", "2"};
    const auto o = LoadOptions(args);
    ASSERT_TRUE(o) << o.Error();
    EXPECT_EQ(o.Value().Broker.Port, 8884);
    EXPECT_EQ(*o.Value().Bus, "line3");
    EXPECT_EQ(o.Value().Qos, 2);
}

TEST(SettingsFile, ABadLineIsToldWithItsNumber)
{
    const struct {
        const char* Text;
        const char* Error;
    } cases[] = {
        {"bus = a\nqos = 7\n", "conf line 2: qos needs 0, 1 or 2, not \"7\""},
        {"gateway = yes\n", "conf line 1: unknown setting \"gateway\""},
        {"\n\nbroker\n", "conf line 3: \"broker\" is no setting: name = value"},
        {"user =\n", "conf line 1: user needs a user name, not \"\""},
    };
    for (const auto& c : cases) {
        // Fresh for each case, since the first one has a good line before its bad one and may
        // already have set the bus.
        Options o;
        const auto applied = ApplySettings(o, c.Text, "conf");
        ASSERT_FALSE(applied) << c.Text;
        EXPECT_EQ(applied.Error(), c.Error);
    }
}

TEST(Roles, OneIsNeeded)
{
    // An empty folder, so that no settings file lying where the tests run takes part.
    testing::WorkFolder folder;
    // No role at all, then both at once; either way the message must mention --gateway.
    for (const auto& args : {std::vector<std::string_view>{}, {"--gateway", "--pty", "COM1"}}) {
        const auto o = LoadOptions(args);
        ASSERT_FALSE(o);
        EXPECT_NE(o.Error().find("--gateway"), std::string::npos) << o.Error();
    }
    const std::vector<std::string_view> config{"--gateway", "--config", "missing.conf"};
    // A file named with --config must exist, whereas the cases above got as far as the role
    // without any settings file.
    const auto missing = LoadOptions(config);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(), "cannot read missing.conf: No such file or directory");
}

TEST(BusName, IsTheFolderNameUnlessGiven)
{
    testing::WorkFolder folder;
    Options o;
    // With no bus set, the name is the last part of the current folder's path, which WorkFolder
    // has made its own.
    EXPECT_EQ(BusName(o).Value(), folder.Path().filename().string());
    o.Bus = "line3";
    EXPECT_EQ(BusName(o).Value(), "line3");
}

}  // namespace
}  // namespace ostrel::bridge

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The unit ostrel-bridge@.service as the tools package installs it, where
// no systemd runs: what it says, and its ExecStart line run in a bus folder
// named as an instance would be, its program taken from the package.

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <map>
#include <sstream>

#include "broker.h"
#include "node_process.h"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;

// The unit's settings; a setting given twice keeps its last value.
std::map<std::string, std::string> Settings(const fs::path& unit)
{
    std::map<std::string, std::string> settings;
    std::ifstream in(unit);
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos && !line.starts_with('#'))
            settings[line.substr(0, eq)] = line.substr(eq + 1);
    return settings;
}

// The instance's name in place of %i.
std::string ForInstance(std::string text, const std::string& instance)
{
    for (auto at = text.find("%i"); at != std::string::npos; at = text.find("%i", at))
        text.replace(at, 2, instance);
    return text;
}

class BridgeService : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Outcome unpacked =
            testing::Run({"dpkg-deb", "-x", OSTREL_TOOLS_DEB, root.string()}, EnvironmentWith({}), 60s);
        ASSERT_EQ(unpacked.Status, 0) << unpacked.Err;
        ASSERT_TRUE(broker.Start());
    }

    TempFolder scratch;
    fs::path root = scratch.Path() / "root";
    Broker broker;
};

TEST_F(BridgeService, RunsTheGatewayOfItsBusFolderAsAnUnprivilegedUserOfDialout)
{
    const fs::path unit = root / "lib/systemd/system/ostrel-bridge@.service";
    ASSERT_TRUE(fs::exists(unit));
    auto settings = Settings(unit);
    EXPECT_EQ(settings["User"], "ostrel-bridge");
    EXPECT_EQ(settings["SupplementaryGroups"], "dialout");
    EXPECT_EQ(settings["Restart"], "on-failure");
    EXPECT_EQ(settings["WorkingDirectory"], "/etc/ostrel/bridge/%i");
    EXPECT_EQ(settings["WantedBy"], "multi-user.target");
    EXPECT_NE(FileText(root / "usr/lib/sysusers.d/ostrel-tools.conf").find("u ostrel-bridge "), std::string::npos)
        << "the package makes the user";

    // The instance's folder, as an administrator fills it.
    const fs::path bus = scratch.Path() / "line3";
    fs::create_directories(bus);
    std::ofstream(bus / "ostrel.INT") << "COM1 9600,N,8,1\r\n";
    std::ofstream(bus / "ostrel-bridge.conf") << "broker = " << broker.Url() << "\n";
    NodeProcess node(OSTREL_NODE_PATH, bus, {"--link", "COM1"});
    ASSERT_TRUE(node.WaitForLine("ostrel-node: node 4"));
    ASSERT_EQ(ForInstance(settings["WorkingDirectory"], "line3"), "/etc/ostrel/bridge/line3");

    std::vector<std::string> argv;
    std::istringstream words(ForInstance(settings["ExecStart"], "line3"));
    for (std::string word; words >> word;)
        argv.push_back(argv.empty() ? (root / fs::path(word).relative_path()).string() : word);
    Peer watcher(broker.Port(), "watcher");
    watcher.Subscribe("ostrel/line3/state");
    BridgeProcess service(bus, argv, "service");
    const auto online = watcher.WaitOn("ostrel/line3/state", [](const auto& m) {
        return !m.empty() && m.back().Payload.find("\"state\":\"online\"") != std::string::npos;
    });
    ASSERT_FALSE(online.empty()) << service.Errors();
    EXPECT_NE(online.back().Payload.find("\"line\":\"open\""), std::string::npos) << online.back().Payload;

    // systemctl stop sends SIGTERM.
    EXPECT_EQ(service.Terminate(), 0) << service.Errors();
    EXPECT_FALSE(watcher
                     .WaitOn("ostrel/line3/state",
                             [](const auto& m) {
                                 return !m.empty()
                                     && m.back().Payload.find("\"state\":\"offline\"") != std::string::npos;
                             })
                     .empty());
}

}  // namespace
}  // namespace ostrel::testing

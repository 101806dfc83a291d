// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The recipe of README's "A bus on another machine", on the loopback
// interface: ser2net serves the simulated node's line on a TCP port, socat
// connects it to a pseudo-terminal linked as COM1 (the TCP address first,
// in a loop), and the console in this process talks through both, 0xFF
// included; ser2net stopped is a lost port, ser2net back is "open again".

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child.h"
#include "console_in_process.h"
#include "loopback.h"
#include "node_process.h"
#include "port_watch.h"
#include "telegram_text.h"
#include "temp_folder.h"
#include "text_boxes.h"
#include "wait.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

constexpr auto Within = 15s;

// A program with everything it starts in a process group of its own, all
// of it stopped when this goes: the socat loop's shell and its socat.
class Group {
public:
    explicit Group(testing::Launch launch) : child_((launch.OwnProcessGroup = true, launch)) { }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    ~Group()
    {
        child_.SignalGroup(SIGTERM);
        child_.WaitForExit(5s);
    }

private:
    testing::Child child_;
};

class RemoteBus : public testing::ConsoleInProcess {
protected:
    RemoteBus() : watch(state, serial, boxes) { }

    ~RemoteBus() override
    {
        form.reset();
        socat.reset();
        StopServer();
        if (node)
            node->Terminate();
    }

    // The bus host: the node on its line, ser2net serving it on port.
    ::testing::AssertionResult StartHost()
    {
        if (std::string(OSTREL_SER2NET).empty() || std::string(OSTREL_SOCAT).empty())
            return ::testing::AssertionFailure() << "ser2net or socat is not installed; utils/setup.sh installs both";
        port = testing::UnusedPort();
        const auto line = host.Path() / "COM1";
        node = std::make_unique<testing::NodeProcess>(OSTREL_NODE_PATH, host.Path(), testing::BehindLink(line));
        if (auto ready = node->Ready(); !ready)
            return ready;
        host.Write("ser2net.yaml",
                   "%YAML 1.1\n---\n"
                   "connection: &bus\n"
                   "  accepter: tcp,127.0.0.1,"
                       + std::to_string(port) + "\n  connector: serialdev," + line.string()
                       + ",9600n81,local\n"
                         "  options:\n"
                         "    kickolduser: true\n");
        return StartServer();
    }

    ::testing::AssertionResult StartServer()
    {
        server = std::make_unique<testing::Child>(
            testing::Launch{{OSTREL_SER2NET, "-n", "-c", (host.Path() / "ser2net.yaml").string(), "-P",
                             (host.Path() / "ser2net.pid").string()},
                            testing::EnvironmentWith({}),
                            host.Path(),
                            host.Path() / "ser2net.log"});
        if (testing::WaitUntil([&] { return testing::Listening(port); }, Within))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "ser2net does not listen on " << port << ": " << testing::FileText(host.Path() / "ser2net.log");
    }

    void StopServer()
    {
        if (!server)
            return;
        server->Signal(SIGTERM);
        server->WaitForExit(5s);
        server.reset();
    }

    // The console's machine: socat, the TCP address first, started again
    // a moment after each connection ends: README's loop, its pause shorter.
    ::testing::AssertionResult StartSocat()
    {
        const std::string loop = "while :; do " + std::string(OSTREL_SOCAT) + " TCP:127.0.0.1:" + std::to_string(port)
            + " PTY,link=COM1,rawer; sleep 0.2; done";
        socat = std::make_unique<Group>(testing::Launch{
            {"/bin/sh", "-c", loop}, testing::EnvironmentWith({}), folder.Path(), folder.Path() / "socat.log"});
        if (testing::WaitUntil([&] { return std::filesystem::exists(folder.Path() / "COM1"); }, Within))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "no COM1 from socat: " << testing::FileText(folder.Path() / "socat.log");
    }

    bool RunWatched(const std::function<bool()>& done)
    {
        return RunUntil(
            [&] {
                watch.Check();
                return done();
            },
            Within);
    }

    bool NodeGot(std::uint8_t cmd, std::array<std::uint8_t, 4> data = {})
    {
        return node->WaitForLine(" in  " + testing::LoggedHex(4, 1, cmd, data));
    }

    // 0xFF both ways: Scan ON and its answer, a row with 255 written and
    // read back.
    void RoundTrip(const QStringList& row)
    {
        ASSERT_TRUE(Click("Scan_on"));
        EXPECT_TRUE(NodeGot(255)) << node->Log();
        EXPECT_TRUE(RunWatched([&] { return ShownText(*form->Controls().rCMD) == "255"; })) << "no answer to Scan ON";
        ASSERT_TRUE(Click("Scan_off"));
        EXPECT_TRUE(RunWatched([&] { return ShownText(*form->Controls().rCMD) == "254"; })) << "no answer to Scan OFF";
        for (int i = 0; i < 4; ++i)
            form->Controls().T[i][0]->setText(row[i]);
        ASSERT_TRUE(Click("TR00"));
        std::array<std::uint8_t, 4> data{};
        for (int i = 0; i < 4; ++i)
            data[i] = static_cast<std::uint8_t>(row[i].toInt());
        EXPECT_TRUE(NodeGot(144, data)) << node->Log();
        EXPECT_TRUE(RunWatched([&] { return Row(0) == row; })) << Row(0).join(' ').toStdString();
    }

    testing::TempFolder host;
    int port = 0;
    std::unique_ptr<testing::NodeProcess> node;
    std::unique_ptr<testing::Child> server;
    std::unique_ptr<Group> socat;
    PortWatch watch;
};

TEST_F(RemoteBus, TheConsoleTalksThroughSer2netAndSocatAndFollowsTheHostAway)
{
    ASSERT_TRUE(StartHost());
    ASSERT_TRUE(StartSocat());
    ASSERT_TRUE(StartConsole("9600,N,8,1"));
    ASSERT_NO_FATAL_FAILURE(RoundTrip({"255", "85", "0", "255"}));

    StopServer();
    ASSERT_TRUE(RunWatched([&] { return watch.Lost(); })) << "the host's going was not noticed";
    ASSERT_EQ(boxes.Notices.size(), 1);
    EXPECT_TRUE(boxes.Notices[0].startsWith("No contact with COM-Port  1\nLost at ")) << boxes.Notices[0].toStdString();
    RunFor(1500ms);
    EXPECT_TRUE(watch.Lost()) << "open again while the host is away";
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "COM1")) << "COM1 without a connection";

    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(RunWatched([&] { return !watch.Lost(); })) << "the port did not come back with the host";
    ASSERT_EQ(boxes.Notices.size(), 2);
    EXPECT_TRUE(boxes.Notices[1].startsWith("COM-Port 1 is open again\n")) << boxes.Notices[1].toStdString();
    ASSERT_NO_FATAL_FAILURE(RoundTrip({"0", "255", "255", "1"}));
    EXPECT_TRUE(boxes.Warnings.isEmpty()) << boxes.Warnings.join("; ").toStdString();
}

}  // namespace
}  // namespace ostrel

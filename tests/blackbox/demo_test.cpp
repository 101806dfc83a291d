// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "console_fixture.h"
#include "wait.h"

namespace ostrel::blackbox {
namespace {

using testing::FileText;

// utils/demo.sh as `make run` starts it, in a folder of the test's own.
class Demo : public ConsoleOnX {
protected:
    Launch DemoLaunch(const std::string& output) const
    {
        const std::string build = std::filesystem::path(OSTREL_PATH).parent_path().string();
        return {{"bash", DEMO_SCRIPT, build},
                EnvironmentWith({"DEMO_DIR=" + folder.Path().string(), "DISPLAY=" + xserver->Display(),
                                 "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + folder.Path().string()}),
                folder.Path(),
                folder.Path() / output};
    }

    // The node removes its COM1 link when it ends.
    bool NodeGone() const { return !std::filesystem::is_symlink(folder.Path() / "COM1"); }
};

TEST_F(Demo, ASignalStopsTheNodeAndTheConsoleWithStatusZero)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Child demo(DemoLaunch("demo.out"));
        ASSERT_TRUE(desktop->WaitForWindow(MainTitle)) << FileText(folder.Path() / "demo.out");
        ASSERT_FALSE(NodeGone());

        demo.Signal(signal);

        EXPECT_EQ(demo.WaitForExit(10s), 0) << FileText(folder.Path() / "demo.out");
        EXPECT_TRUE(desktop->WaitUntilGone(MainTitle)) << "the console is still up";
        EXPECT_TRUE(NodeGone()) << "the node is still running";
    }
}

// One line of /proc/PID/status ("State", "ShdPnd"), its value only; empty
// once the process is gone.
std::string StatusField(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) {
            const std::size_t value = line.find_first_not_of(" \t", field.size() + 1);
            return value == std::string::npos ? std::string{} : line.substr(value);
        }
    return {};
}

bool Alive(pid_t pid)
{
    const std::string state = StatusField(pid, "State");
    return !state.empty() && !state.starts_with("Z");
}

// Sent to the process and not yet taken: a stopped process takes none.
bool Pending(pid_t pid, int signal)
{
    const std::string pending = StatusField(pid, "ShdPnd");
    return !pending.empty() && ((std::stoull(pending, nullptr, 16) >> (signal - 1)) & 1U) != 0;
}

// The child of parent that runs the named program; 0 when there is none.
pid_t ChildNamed(pid_t parent, const std::string& name)
{
    const std::string self = std::to_string(parent);
    std::ifstream children("/proc/" + self + "/task/" + self + "/children");
    for (pid_t child = 0; children >> child;)
        if (testing::FileText("/proc/" + std::to_string(child) + "/comm") == name + "\n")
            return child;
    return 0;
}

// Ctrl-C in the terminal of `make run` reaches every process of the job at
// once. The console must end before the node, or it sees its port go and
// says so. Held stopped, the console cannot end by itself, so what ends
// first is up to demo.sh alone: once demo.sh is ending the console, the node
// must still run.
TEST_F(Demo, CtrlCEndsTheConsoleBeforeTheNode)
{
    const std::filesystem::path output = folder.Path() / "ctrl-c.out";
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Launch launch = DemoLaunch("ctrl-c.out");
        launch.OwnProcessGroup = true;
        Child demo(launch);
        ASSERT_TRUE(desktop->WaitForWindow(MainTitle)) << FileText(output);
        const pid_t console = ChildNamed(demo.Pid(), "ostrel");
        const pid_t node = ChildNamed(demo.Pid(), "ostrel-node");
        ASSERT_GT(console, 0);
        ASSERT_GT(node, 0);
        ASSERT_EQ(::kill(console, SIGSTOP), 0);
        ASSERT_TRUE(testing::WaitUntil([&] { return StatusField(console, "State").starts_with("T"); }));

        demo.SignalGroup(SIGINT);

        ASSERT_TRUE(testing::WaitUntil([&] { return Pending(console, SIGTERM); }))
            << "demo.sh does not end the console";
        EXPECT_TRUE(Alive(node)) << "the node ended before the console";
        ASSERT_EQ(::kill(console, SIGCONT), 0);
        EXPECT_EQ(demo.WaitForExit(10s), 0) << FileText(output);
        EXPECT_TRUE(desktop->WaitUntilGone(MainTitle)) << "the console is still up";
        EXPECT_TRUE(NodeGone()) << "the node is still running";
        EXPECT_EQ(FileText(output).find(" lost"), std::string::npos) << FileText(output);
    }
}

TEST_F(Demo, ASecondDemoLeavesTheRunningOneAlone)
{
    Child first(DemoLaunch("first.out"));
    ASSERT_TRUE(desktop->WaitForWindow(MainTitle)) << FileText(folder.Path() / "first.out");
    std::ofstream(folder.Path() / "node.log", std::ios::app) << "written by the first demo's node\n";

    Child second(DemoLaunch("second.out"));
    EXPECT_EQ(second.WaitForExit(10s), 1);
    EXPECT_EQ(FileText(folder.Path() / "second.out"),
              "demo.sh: a demo is already running in " + folder.Path().string() + " (process "
                  + std::to_string(first.Pid()) + "); close its window first\n");
    EXPECT_NE(FileText(folder.Path() / "node.log").find("written by the first demo's node"), std::string::npos)
        << "the node's log was truncated";
    EXPECT_TRUE(first.Running());

    first.Signal(SIGTERM);
    EXPECT_EQ(first.WaitForExit(10s), 0);
}

}  // namespace
}  // namespace ostrel::blackbox

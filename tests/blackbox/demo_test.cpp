#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "console_fixture.h"

namespace ostrel::blackbox {
namespace {

using testing::FileText;

// tools/demo.sh as `make run` starts it, in a folder of the test's own.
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

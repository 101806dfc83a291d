// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "node_process.h"
#include "temp_folder.h"
#include "wait.h"

namespace ostrel::blackbox {
namespace {

namespace fs = std::filesystem;
using namespace controls;

// The received boxes, as the design places them (src/ui/form_layout.cpp).
constexpr Control ReceivedCommand{"rCMD", 2880, 1920, 615, 390};
constexpr Control Service{"Debugme", 4320, 240, 1095, 375};
Control ReceivedData(int box) { return {"rDb", 3480 + 480 * box, 1995, 495, 315}; }
Control Received(int box, int row) { return {"R", 3480 + 480 * box, 3240 + 360 * row, 495, 315}; }

// The window's client area at its design size, 5595 x 9795 twips.
constexpr int DesignWidth = 373;
constexpr int DesignHeight = 653;

// One Wine prefix for the suite, made by wineboot on the suite's own X
// server; each test starts the node and the zip's ostrel.exe in a bus
// folder of its own, COM1 mapped to the node's pseudo-terminal.
class Wine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (testing::Run({"sh", "-c", "command -v wine"}, EnvironmentWith({}), 10s).Status != 0) {
            whyNot = "no wine on this machine: utils/setup.sh windows installs it";
            return;
        }
        if (!fs::exists(OSTREL_WINDOWS_ZIP)) {
            whyNot = std::string("no ") + OSTREL_WINDOWS_ZIP
                + ": there is no MinGW Qt on this machine, which utils/setup.sh windows builds, so windows.build "
                  "made no zip";
            return;
        }
        suite = new Suite;
        const std::string failure = suite->Server.Start(suite->Folder.Path() / "xvfb.log");
        ASSERT_TRUE(failure.empty()) << "Xvfb could not start: " << failure;
        const fs::path unpacked = suite->Folder.Path() / "zip";
        fs::create_directories(unpacked);
        const Outcome unzip =
            testing::Run({"cmake", "-E", "chdir", unpacked.string(), "cmake", "-E", "tar", "xf", OSTREL_WINDOWS_ZIP},
                         EnvironmentWith({}), 60s);
        ASSERT_EQ(unzip.Status, 0) << unzip.Err;
        suite->Exe = unpacked / ("ostrel-" OSTREL_VERSION) / "ostrel.exe";
        ASSERT_TRUE(fs::exists(suite->Exe)) << "the zip holds no ostrel-" OSTREL_VERSION "/ostrel.exe";
        const Outcome boot = RunWine({"wineboot", "--init"}, 300s);
        ASSERT_EQ(boot.Status, 0) << "wineboot: " << boot.Err;
    }

    static void TearDownTestSuite()
    {
        if (suite)
            RunWine({"wineserver", "--kill"}, 30s);
        delete suite;
        suite = nullptr;
    }

    void SetUp() override
    {
        if (!whyNot.empty())
            GTEST_SKIP() << whyNot;
        ASSERT_NE(suite, nullptr) << "the suite's set-up failed";
        desktop.emplace(suite->Server.Display());
    }

    void TearDown() override
    {
        if (!suite)
            return;
        if (console && console->Running())
            console->Signal(SIGKILL);
        RunWine({"wineserver", "--kill"}, 30s);
        if (node)
            node->Terminate();
        if (HasFailure()) {
            std::printf("---- node.log ----\n%s\n---- console.log ----\n%s\n", testing::FileText(nodeLog).c_str(),
                        testing::FileText(bus.Path() / "console.log").c_str());
        }
    }

    static Environment WineEnvironment()
    {
        // No Mono or Gecko, so nothing asks to install them, and no menu
        // entries; a home of the suite's own, so that Wine writes nothing
        // outside it.
        return EnvironmentWith({"DISPLAY=" + suite->Server.Display(), "WINEPREFIX=" + Prefix().string(),
                                "HOME=" + suite->Folder.Path().string(), "WINEDEBUG=-all",
                                "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d", "WAYLAND_DISPLAY",
                                "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"});
    }

    static Outcome RunWine(const std::vector<std::string>& argv, std::chrono::milliseconds limit)
    {
        std::vector<std::string> command{"wine"};
        if (argv.front() == "wineserver")
            command.clear();
        command.insert(command.end(), argv.begin(), argv.end());
        return testing::Run(command, WineEnvironment(), limit);
    }

    static fs::path Prefix() { return suite->Folder.Path() / "prefix"; }

    // Wine names its COM ports after HKLM\Software\Wine\Ports when its
    // server starts; the server is stopped, so the next start reads it.
    static void MapPort(int port, const std::string& device)
    {
        const Outcome added = RunWine(
            {"reg", "add", R"(HKLM\Software\Wine\Ports)", "/v", "COM" + std::to_string(port), "/d", device, "/f"}, 60s);
        ASSERT_EQ(added.Status, 0) << added.Err;
        RunWine({"wineserver", "--kill"}, 30s);
    }

    // The node on COM1, the configuration, and the console's window.
    void StartOnTheNode(const std::string& configuration = "' the simulated node\r\nCOM1 9600,N,8,1\r\n")
    {
        node.emplace(OSTREL_NODE_PATH, bus.Path(), std::vector<std::string>{"--link", "./COM1"});
        ASSERT_TRUE(node->WaitForLine("ostrel-node: node 4 on ./COM1")) << node->Errors();
        ASSERT_NO_FATAL_FAILURE(MapPort(1, fs::canonical(bus.Path() / "COM1").string()));
        bus.Write("ostrel.INT", configuration);
        StartConsoleWindow();
    }

    void StartConsoleWindow()
    {
        console.emplace(
            Launch{{"wine", suite->Exe.string()}, WineEnvironment(), bus.Path(), bus.Path() / "console.log"});
        const auto shown = desktop->WaitForWindow(MainTitle, 60s);
        ASSERT_TRUE(shown) << "the console's window did not show";
        window = *shown;
    }

    void StartConsole(const std::string& configuration)
    {
        bus.Write("ostrel.INT", configuration);
        console.emplace(
            Launch{{"wine", suite->Exe.string()}, WineEnvironment(), bus.Path(), bus.Path() / "console.log"});
    }

    void Click(const Control& control) { desktop->Click(window, control.CentreX(), control.CentreY()); }

    // What the operator copies out of a box: a click into it, all of it
    // selected and copied, read back from the X clipboard that Wine fills.
    std::string CopiedText(const Control& box)
    {
        desktop->TypeInto(window, box.CentreX(), box.CentreY(), "");
        const Outcome keys = testing::Run({"xdotool", "key", "ctrl+a", "ctrl+c"}, DisplayOnly(), 10s);
        if (keys.Status != 0)
            return "(xdotool failed: " + keys.Err + ")";
        return testing::Run({"xclip", "-out", "-selection", "clipboard"}, DisplayOnly(), 10s).Out;
    }

    // The box shows the text within the limit, as copied out of it.
    bool Shows(const Control& box, const std::string& text)
    {
        std::string last;
        const bool shown = testing::WaitUntil([&] { return (last = CopiedText(box)) == text; }, 20s);
        if (!shown)
            ADD_FAILURE() << box.Name << " shows \"" << last << "\", not \"" << text << "\"";
        return shown;
    }

    Environment DisplayOnly() const { return EnvironmentWith({"DISPLAY=" + suite->Server.Display()}); }

    // Processes that have the device open, the node aside.
    std::vector<std::string> OthersHolding(const fs::path& device) const
    {
        std::vector<std::string> holders;
        std::error_code error;
        for (const auto& process : fs::directory_iterator("/proc", error)) {
            const std::string pid = process.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code ignored;
            for (const auto& fd : fs::directory_iterator(process.path() / "fd", ignored))
                if (fs::read_symlink(fd.path(), ignored) == device)
                    holders.push_back(pid);
        }
        std::erase(holders, std::to_string(node->Pid()));
        return holders;
    }

    struct Suite {
        testing::TempFolder Folder;
        XServer Server;
        fs::path Exe;
    };
    static inline Suite* suite = nullptr;
    static inline std::string whyNot;

    testing::TempFolder bus;
    fs::path nodeLog = bus.Path() / "node.log";
    NodeLog log{nodeLog};
    std::optional<Desktop> desktop;
    std::optional<testing::NodeProcess> node;
    std::optional<Child> console;
    std::string window;
};

TEST_F(Wine, TheWindowHasItsDesignSizeAndTheNodesAnswersAreShown)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheNode());
    const Geometry g = desktop->GeometryOf(window);
    EXPECT_EQ(g.Width, DesignWidth);
    EXPECT_EQ(g.Height, DesignHeight);

    const std::array<std::uint8_t, 4> values{17, 34, 51, 68};
    for (int box = 0; box < 4; ++box)
        desktop->TypeInto(window, T(box, 0).CentreX(), T(box, 0).CentreY(), std::to_string(values[box]));
    Click(WriteRow(0));
    EXPECT_TRUE(log.WaitFor("in", LoggedHex(4, 1, 144, values), 20s)) << log.Text();
    Click(RequestRow(0));
    EXPECT_TRUE(log.WaitFor("in", LoggedHex(4, 1, 16), 20s)) << log.Text();
    EXPECT_TRUE(log.WaitFor("out", LoggedHex(1, 4, 16, values), 20s)) << log.Text();

    EXPECT_TRUE(Shows(ReceivedCommand, "16"));
    for (int box = 0; box < 4; ++box) {
        EXPECT_TRUE(Shows(ReceivedData(box), std::to_string(values[box])));
        EXPECT_TRUE(Shows(Received(box, 0), std::to_string(values[box])));
    }
}

TEST_F(Wine, ServiceWidensTheWindowAndNarrowsItAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheNode());
    Click(Service);
    // The outer width doubles; without a window manager Wine draws no
    // frame, so the client area doubles with it.
    EXPECT_TRUE(testing::WaitUntil([&] { return desktop->GeometryOf(window).Width >= 2 * DesignWidth; }, 20s))
        << desktop->GeometryOf(window).Width;
    Click(Service);
    EXPECT_TRUE(testing::WaitUntil([&] { return desktop->GeometryOf(window).Width == DesignWidth; }, 20s))
        << desktop->GeometryOf(window).Width;
}

// COM9 is no port of Wine's (it maps COMn to /dev/ttyS(n-1) where there is
// one, and to what its registry names); COM8 leads to a plain file.
TEST_F(Wine, APortThatIsMissingOrNoSerialPortIsToldInItsBoxAndTheWindowComesUp)
{
    bus.Write("not-a-port", "");
    ASSERT_NO_FATAL_FAILURE(MapPort(8, (bus.Path() / "not-a-port").string()));
    const struct {
        const char* Configuration;
        const char* Port;
        const char* Why;
    } cases[] = {
        {"COM9 9600,N,8,1\r\n", "COM9: ", "this computer has no such port now"},
        {"COM8 9600,N,8,1\r\n", "COM8: ", "; not a serial port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Configuration);
        StartConsole(c.Configuration);
        const auto box = desktop->WaitForWindow(BoxTitle, 60s);
        ASSERT_TRUE(box) << "no message box";
        const std::string details = desktop->CopyBoxDetails(*box);
        EXPECT_EQ(details.rfind(c.Port, 0), 0u) << details;
        EXPECT_NE(details.find(c.Why), std::string::npos) << details;
        desktop->PressReturn(*box);
        EXPECT_TRUE(desktop->WaitForWindow(MainTitle, 30s)) << "the window did not come up after the box";
        console->Signal(SIGKILL);
        console->WaitForExit(10s);
        RunWine({"wineserver", "--kill"}, 30s);
    }
}

// What Windows tells a GUI program that is to end: Alt+F4 is WM_CLOSE, as
// the window's close button is; logging off and shutting down are
// WM_QUERYENDSESSION and WM_ENDSESSION (wineboot --end-session sends them),
// after which Windows ends the process itself.
TEST_F(Wine, ClosingTheWindowOrEndingTheSessionEndsTheConsoleWithItsPortClosed)
{
    const struct {
        const char* Way;
        std::function<Outcome()> End;
    } cases[] = {
        {"Alt+F4",
         [this] {
             return testing::Run({"xdotool", "windowfocus", "--sync", window, "key", "alt+F4"}, DisplayOnly(), 10s);
         }},
        {"the end of the session",
         [] {
             return RunWine({"wineboot", "--end-session"}, 60s);
         }},
    };
    ASSERT_NO_FATAL_FAILURE(StartOnTheNode());
    const fs::path device = fs::canonical(bus.Path() / "COM1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Way);
        if (!console->Running())
            ASSERT_NO_FATAL_FAILURE(StartConsoleWindow());
        ASSERT_TRUE(testing::WaitUntil([&] { return !OthersHolding(device).empty(); }, 20s))
            << "nothing has the port open";
        const Outcome asked = c.End();
        ASSERT_EQ(asked.Status, 0) << asked.Err;
        EXPECT_EQ(console->WaitForExit(30s), 0);
        EXPECT_TRUE(testing::WaitUntil([&] { return OthersHolding(device).empty(); }, 20s))
            << "still open after the end: " << OthersHolding(device).size();
    }
}

}  // namespace
}  // namespace ostrel::blackbox

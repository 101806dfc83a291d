// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console_fixture.h"

#include <signal.h>

#include <cstdio>
#include <sstream>
#include <thread>

namespace ostrel::blackbox {

namespace {

using Clock = std::chrono::steady_clock;

// Splits the text into lines and joins the last count of them again, each with a newline, so a
// text without a final newline gains one.
std::string LastLines(const std::string& text, std::size_t count)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string tail;
    // The size test comes before the subtraction because both values are unsigned: 50 lines with
    // count 30 start at index 20, while 10 lines start at 0 instead of wrapping round.
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        tail += lines[i] + "\n";
    return tail;
}

}  // namespace

namespace controls {
Control C(int box) { return {"C", 840 + 480 * box, 1995, 495, 315}; }
// Boxes lie 480 twips apart and rows 360. T(1, 2) has Left 1320 and Top 3960, so its centre is
// (1320 + 247) / 15 = 104 and (3960 + 142) / 15 = 273 in pixels.
Control T(int box, int row) { return {"T", 840 + 480 * box, 3240 + 360 * row, 495, 285}; }
Control WriteRow(int row) { return {"TR", 240, 3240 + 360 * row, 600, 285}; }
Control RequestRow(int row) { return {"RE", 2880, 3240 + 360 * row, 600, 285}; }
}  // namespace controls

// "   1.234 in  55 04 ..." gives "55 04 ..." for direction "in".
std::vector<std::string> NodeLog::Telegrams(const std::string& direction) const
{
    std::vector<std::string> telegrams;
    // The file is read afresh on every call, which is how the waiting methods below see lines the
    // node has added since their last look.
    std::istringstream lines(testing::FileText(file_));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string time;
        std::string dir;
        // std::ws eats the blanks before the bytes, so rest begins with "55" itself. On a line
        // with fewer fields rest stays empty and the test below drops it.
        fields >> time >> dir >> std::ws;
        std::string rest;
        std::getline(fields, rest);
        if (dir == direction && rest.starts_with("55 "))
            telegrams.push_back(rest);
    }
    return telegrams;
}

bool NodeLog::WaitFor(const std::string& direction, const std::string& telegram, std::chrono::milliseconds limit) const
{
    const auto deadline = Clock::now() + limit;
    while (true) {
        // Only a whole telegram matches, and one logged before the call counts as well. Looking
        // before checking the clock gives even a zero limit one look and still catches a telegram
        // that came during the last sleep.
        for (const auto& t : Telegrams(direction))
            if (t == telegram)
                return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<std::string> NodeLog::WaitForCount(const std::string& direction, std::size_t count,
                                               std::chrono::milliseconds limit) const
{
    const auto deadline = Clock::now() + limit;
    while (true) {
        auto telegrams = Telegrams(direction);
        // At the limit this may hold fewer than count telegrams, so a caller checks the size
        // before indexing.
        if (telegrams.size() >= count || Clock::now() >= deadline)
            return telegrams;
        std::this_thread::sleep_for(20ms);
    }
}

std::string NodeLog::Text() const { return testing::FileText(file_); }

ConsoleOnX::ConsoleOnX()
    : nodeProgram(OSTREL_NODE_PATH), consoleCommand{OSTREL_PATH}, consoleFolder(folder.Path()),
      nodeLog(folder.Path() / "node.log")
{
}

void ConsoleOnX::SetUp()
{
    xserver.emplace();
    const std::string failure = xserver->Start(folder.Path() / "xvfb.log");
    // GTEST_SKIP returns from this SetUp alone and leaves desktop empty. googletest still calls
    // TearDown, which therefore tests its optionals before using them.
    if (!failure.empty())
        GTEST_SKIP() << "Xvfb could not start: " << failure;
    desktop.emplace(xserver->Display());
}

void ConsoleOnX::TearDown()
{
    // The console goes before the node, so it does not see its port vanish while it still runs.
    if (console && console->Running())
        CloseConsole();
    if (node)
        node->Terminate();
    // The logs are printed once the programs have been told to end, so their last words are
    // included, and a bad exit status noted by CloseConsole also brings them out.
    if (HasFailure()) {
        for (const char* log : {"node.log", "node.err", "console.log", "xvfb.log"})
            std::printf("---- %s (last lines) ----\n%s\n", log,
                        LastLines(testing::FileText(folder.Path() / log), 30).c_str());
    }
    console.reset();
    node.reset();
    desktop.reset();
    xserver.reset();
}

void ConsoleOnX::StartNode()
{
    node.emplace(nodeProgram, folder.Path(), std::vector<std::string>{"--link", "./COM1"});
    // A failed ASSERT leaves only StartNode, so a caller that must not go on wraps the call in
    // ASSERT_NO_FATAL_FAILURE, as Operating::SetUp does.
    ASSERT_TRUE(node->WaitForLine("ostrel-node: node 4 on ./COM1"))
        << "the node did not get ready: " << node->Log() << node->Errors();
}

void ConsoleOnX::WriteConfiguration(const std::string& lines) { folder.Write("ostrel.INT", lines); }

void ConsoleOnX::StartConsole(const std::vector<std::string>& changes)
{
    std::vector<std::string> all{"DISPLAY=" + xserver->Display(), "QT_QPA_PLATFORM=xcb",
                                 "XDG_RUNTIME_DIR=" + folder.Path().string()};
    all.insert(all.end(), changes.begin(), changes.end());
    const Environment environment = EnvironmentWith(all);
    console.emplace(Launch{consoleCommand, environment, consoleFolder, folder.Path() / "console.log"});
}

void ConsoleOnX::AnswerBox()
{
    const auto box = desktop->WaitForWindow(BoxTitle);
    ASSERT_TRUE(box) << "no message box";
    desktop->PressReturn(*box);
    // The search is by title, so a second box with the same title keeps this waiting too.
    ASSERT_TRUE(desktop->WaitUntilGone(BoxTitle)) << "Return did not close the message box";
}

void ConsoleOnX::CloseConsole()
{
    console->Signal(SIGTERM);
    // EXPECT rather than ASSERT, and the caller carries on either way: TearDown still has the node
    // to end.
    EXPECT_EQ(console->WaitForExit(5s), 0) << "the console's exit status after SIGTERM";
}

// Needs window to hold an id already, as Operating::SetUp leaves it.
void ConsoleOnX::Click(const Control& control) { desktop->Click(window, control.CentreX(), control.CentreY()); }

void ConsoleOnX::TypeInto(const Control& control, const std::string& text)
{
    desktop->TypeInto(window, control.CentreX(), control.CentreY(), text);
}

void Operating::SetUp()
{
    ConsoleOnX::SetUp();
    // A skip in the base SetUp returns only from there. Without this test the lines below would
    // use a display that never came up.
    if (IsSkipped())
        return;
    // The node has to be ready and the configuration written before the console starts, since the
    // console is to find both in its folder.
    ASSERT_NO_FATAL_FAILURE(StartNode());
    WriteConfiguration("' Station 1 on the simulated node's line\r\nCOM1 9600,N,8,1\r\n");
    StartConsole();
    const auto shown = desktop->WaitForWindow(MainTitle);
    ASSERT_TRUE(shown) << "the console's window did not show";
    window = *shown;
}

}  // namespace ostrel::blackbox

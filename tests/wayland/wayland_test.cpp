// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "node_process.h"
#include "telegram_text.h"
#include "temp_folder.h"
#include "wait.h"
#include "wayland_session.h"

namespace ostrel::wayland {
namespace {

// The built console and node under a private weston, read and driven by a
// screen reader over a private session bus: there is no xdotool for
// Wayland, and a reader is what can press a button and read a box there.
class ConsoleOnWayland : public ::testing::Test {
protected:
    void SetUpWith(int screenWidth, int screenHeight)
    {
        const std::string failure = compositor.Start(folder.Path(), screenWidth, screenHeight);
        if (!failure.empty())
            GTEST_SKIP() << "weston could not start: " << failure;
        const std::string busFailure = bus.Start(folder.Path());
        ASSERT_TRUE(busFailure.empty()) << busFailure;
        node.emplace(OSTREL_NODE_PATH, folder.Path(), std::vector<std::string>{"--link", "./COM1"});
        ASSERT_TRUE(node->WaitForLine("ostrel-node: node 4 on ./COM1")) << node->Log() << node->Errors();
        folder.Write("ostrel.INT", "' Station 1 on the simulated node's line\r\nCOM1 9600,N,8,1\r\n");
    }

    void SetUp() override { SetUpWith(1024, 768); }

    // The console with no display but the compositor's, and no bus address:
    // it finds the bus where libdbus looks. Changes as for EnvironmentWith.
    void StartConsole(const std::vector<std::string>& changes)
    {
        std::vector<std::string> all{"WAYLAND_DISPLAY=" + compositor.Socket(),
                                     "XDG_RUNTIME_DIR=" + folder.Path().string(),
                                     "DISPLAY",
                                     "QT_QPA_PLATFORM",
                                     "DBUS_SESSION_BUS_ADDRESS",
                                     "XDG_SESSION_TYPE"};
        all.insert(all.end(), changes.begin(), changes.end());
        console.emplace(testing::Launch{
            {OSTREL_PATH}, testing::EnvironmentWith(all), folder.Path(), folder.Path() / "console.log"});
        reader.emplace(folder.Path(), console->Pid());
        ASSERT_TRUE(testing::WaitUntil([&] { return reader->Window().has_value() || !console->Running(); }, 60s));
        ASSERT_TRUE(console->Running()) << "the console ended: " << testing::FileText(folder.Path() / "console.log");
    }

    void TearDown() override
    {
        if (console && console->Running()) {
            console->Signal(SIGTERM);
            EXPECT_EQ(console->WaitForExit(10s), 0) << "the console's exit status after SIGTERM";
        }
        if (node)
            node->Terminate();
        if (HasFailure()) {
            for (const char* log : {"console.log", "node.log", "node.err", "weston.log", "dbus.log"})
                std::printf("---- %s ----\n%s\n", log, testing::FileText(folder.Path() / log).c_str());
        }
    }

    // What the reader reads in a box, once it reads something else than before.
    std::string TextOnceChanged(const std::string& name, const std::string& before)
    {
        std::string text = before;
        testing::WaitUntil([&] { return (text = reader->Text(name)) != before; }, 20s);
        return text;
    }

    // Declared first so that it goes last, after everything in it ended.
    testing::TempFolder folder;
    Compositor compositor;
    SessionBus bus;
    std::optional<testing::NodeProcess> node;
    std::optional<Child> console;
    std::optional<ScreenReader> reader;
};

struct HowWaylandIsChosen {
    const char* What;
    std::vector<std::string> Environment;
};

// GoogleTest names the case by this.
void PrintTo(const HowWaylandIsChosen& how, std::ostream* out) { *out << how.What; }

class RunsOnWayland : public ConsoleOnWayland, public ::testing::WithParamInterface<HowWaylandIsChosen> { };

// Native on Wayland however it is chosen, its window of the design's size,
// and an operator's session through the reader: R00 answered, Scan ON
// filling the rows a scan fills.
TEST_P(RunsOnWayland, ShowsItsWindowAndAnOperatorsSessionWorks)
{
    ASSERT_NO_FATAL_FAILURE(StartConsole(GetParam().Environment));
    EXPECT_EQ(reader->Window(), "Quorin Ostrel I\t373\t653");

    reader->Press("RE00");
    ASSERT_TRUE(node->WaitForLine("55 04 01 10 00 00 00 00 40")) << node->Log();
    EXPECT_EQ(TextOnceChanged("rCMD", "---"), "16");
    EXPECT_EQ(reader->Text("R1(0)"), "0");

    reader->Press("Scan_on");
    ASSERT_TRUE(node->WaitForLine("55 04 01 FF 00 00 00 00 AF")) << node->Log();
    EXPECT_NE(TextOnceChanged("R4(15)", "---"), "---");
    EXPECT_EQ(reader->Text("R4(3)"), "---") << "a scan fills rows 4 to 15 only";
}

INSTANTIATE_TEST_SUITE_P(Chosen, RunsOnWayland,
                         ::testing::Values(HowWaylandIsChosen{"QtPlatform", {"QT_QPA_PLATFORM=wayland"}},
                                           HowWaylandIsChosen{"SessionType", {"XDG_SESSION_TYPE=wayland"}},
                                           // Both named, only the compositor answers.
                                           HowWaylandIsChosen{"StaleX11Display", {"DISPLAY=:4711"}}),
                         [](const ::testing::TestParamInfo<HowWaylandIsChosen>& info) {
                             return std::string(info.param.What);
                         });

// A control named in words a person understands, its design name beside
// them, and never read-only and editable at once.
void ExpectNamedAndNotBoth(const ScreenReader::Control& control)
{
    if (control.Description == "ReceivedView" || control.Role == "filler")
        return;
    EXPECT_FALSE(control.Name.empty()) << control.Description;
    EXPECT_FALSE(control.Description.empty()) << control.Name;
    if (control.Role == "text") {
        EXPECT_NE(control.Name, control.Description) << "a box is named in the operator's words";
    }
    EXPECT_FALSE(control.Has("read only") && control.Has("editable")) << control.Description;
}

// As a screen reader hears the whole window: each control by a name a
// person understands, its design name beside it, each box tied to its
// label; no read-only box editable, and what the reader writes into one
// changes nothing, while the program still writes it.
TEST_F(ConsoleOnWayland, AScreenReaderHearsTheOperatorsWordsAndCannotWriteReadOnlyBoxes)
{
    ASSERT_NO_FATAL_FAILURE(StartConsole({}));
    const std::optional<std::vector<ScreenReader::Control>> tree = reader->Tree();
    ASSERT_TRUE(tree);
    ASSERT_GE(tree->size(), 147u + 20u + 9u) << "every text box, button and label";
    for (const ScreenReader::Control& control : *tree)
        ExpectNamedAndNotBoth(control);
    const auto find = [&](const std::string& name) {
        for (const ScreenReader::Control& control : *tree)
            if (control.Description == name)
                return control;
        ADD_FAILURE() << "no control " << name;
        return ScreenReader::Control{};
    };
    EXPECT_EQ(find("TxtDAD").Name, "Destination");
    EXPECT_EQ(find("TxtDAD").LabelledBy, "Label1");
    EXPECT_EQ(find("R4(3)").Name, "R row 3 byte 4");
    EXPECT_EQ(find("C2").Name, "Send Command data byte 2");
    EXPECT_TRUE(find("rCMD").Has("read only"));
    EXPECT_EQ(find("rCMD").LabelledBy, "Label8(1)");

    for (const char* box : {"rCMD", "rDb1", "Pointer", "R4(3)", "Text1"}) {
        const std::string before = reader->Text(box);
        EXPECT_TRUE(reader->Write(box, "99").starts_with("refused")) << box;
        EXPECT_EQ(reader->Text(box), before) << box;
    }
    EXPECT_EQ(reader->Write("TxtDAD", "7"), "written") << "an editable box takes a reader's text";
    EXPECT_EQ(reader->Text("TxtDAD"), "7");

    reader->Write("TxtDAD", "4");
    reader->Press("RE10");
    EXPECT_EQ(TextOnceChanged("rCMD", "---"), "17") << "the program writes what the reader cannot";
}

class OnANarrowScreen : public ConsoleOnWayland {
protected:
    void SetUp() override { SetUpWith(600, 800); }
};

// On a screen narrower than the widened window Service still doubles the
// window's width and halves it again; where the window stands is the
// compositor's to say.
TEST_F(OnANarrowScreen, ServiceDoublesAndHalvesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartConsole({}));
    reader->Press("Debugme");
    std::optional<std::string> window;
    EXPECT_TRUE(testing::WaitUntil([&] { return (window = reader->Window()) != "Quorin Ostrel I\t373\t653"; }, 20s));
    const std::vector<std::string> wide = [&] {
        std::vector<std::string> fields;
        std::istringstream in(window.value_or(""));
        for (std::string field; std::getline(in, field, '\t');)
            fields.push_back(field);
        return fields;
    }();
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_GE(std::stoi(wide[1]), 2 * 373) << "the outer width doubles, so the client area more than doubles";
    EXPECT_LE(std::stoi(wide[1]), 2 * 373 + 20);
    EXPECT_NE(reader->Text("TelegramView"), "") << "the service panel is shown";
    reader->Press("Debugme");
    EXPECT_TRUE(testing::WaitUntil([&] { return reader->Window() == "Quorin Ostrel I\t373\t653"; }, 20s));
}

}  // namespace
}  // namespace ostrel::wayland

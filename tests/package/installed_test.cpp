// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The packages as a user gets them: both unpacked into a root of their own
// (dpkg-deb -x, which is what apt puts in place), and the programs started
// from there, the console through the launcher the menu entry names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace ostrel::blackbox {
namespace {

namespace fs = std::filesystem;

// Both packages unpacked under root; empty if that went well, else why not.
std::string Unpack(const fs::path& root)
{
    for (const char* package : {OSTREL_DEB, OSTREL_TOOLS_DEB}) {
        const Outcome unpacked = Run({"dpkg-deb", "-x", package, root.string()}, testing::EnvironmentWith({}), 60s);
        if (unpacked.Status != 0)
            return std::string("dpkg-deb -x ") + package + ": " + unpacked.Err;
    }
    return {};
}

// The Exec= line of the installed menu entry, without "Exec="; empty if
// there is none.
std::string ExecLine(const fs::path& root)
{
    std::ifstream entry(root / "usr/share/applications" / OSTREL_DESKTOP_FILE);
    for (std::string line; std::getline(entry, line);)
        if (line.starts_with("Exec="))
            return line.substr(5);
    return {};
}

// The menu entry's command under root, its %f given the file, or left out
// as a menu leaves it out when there is none.
std::vector<std::string> MenuCommand(const fs::path& root, const std::string& file)
{
    std::vector<std::string> argv;
    std::istringstream words(ExecLine(root));
    for (std::string word; words >> word;) {
        if (argv.empty())
            argv.push_back((root / fs::path(word).relative_path()).string());
        else if (word != "%f")
            argv.push_back(word);
        else if (!file.empty())
            argv.push_back(file);
    }
    return argv;
}

class Installed : public ConsoleOnX {
protected:
    void SetUp() override
    {
        ConsoleOnX::SetUp();
        if (IsSkipped())
            return;
        const std::string failure = Unpack(root);
        ASSERT_TRUE(failure.empty()) << failure;
        nodeProgram = root / "usr/bin/ostrel-node";
        // Started from elsewhere: the launcher is what finds the bus folder.
        consoleFolder = "/";
    }

    fs::path root = folder.Path() / "root";
};

// A bus folder's ostrel.INT double-clicked: the console comes up for that
// bus, and a row request goes out and its answer comes back.
TEST_F(Installed, TheFileTypeStartsTheConsoleInTheBusFolderAndARowRequestIsAnswered)
{
    ASSERT_NO_FATAL_FAILURE(StartNode());
    WriteConfiguration("' the installed console\r\nCOM1 9600,N,8,1\r\n");
    consoleCommand = MenuCommand(root, (folder.Path() / "ostrel.INT").string());
    ASSERT_FALSE(consoleCommand.empty()) << "no Exec= line in the menu entry";
    StartConsole();
    const auto shown = desktop->WaitForWindow(MainTitle);
    ASSERT_TRUE(shown) << "the installed console's window did not show";
    window = *shown;
    Click(controls::RequestRow(0));
    EXPECT_TRUE(nodeLog.WaitFor("in", LoggedHex(4, 1, 16))) << nodeLog.Text();
    EXPECT_TRUE(nodeLog.WaitFor("out", LoggedHex(1, 4, 16))) << nodeLog.Text();
}

// From the menu with no bus folder yet: the launcher makes the folder under
// XDG_CONFIG_HOME and writes nothing into it, and the console's box says
// where it looked and what to put there.
TEST_F(Installed, FromTheMenuWithoutABusFolderTheBoxNamesTheFolderItMade)
{
    consoleCommand = MenuCommand(root, "");
    ASSERT_FALSE(consoleCommand.empty()) << "no Exec= line in the menu entry";
    const fs::path busFolder = folder.Path() / "config/ostrel";
    StartConsole({"XDG_CONFIG_HOME=" + (folder.Path() / "config").string()});
    const auto box = desktop->WaitForWindow(BoxTitle);
    ASSERT_TRUE(box) << "no box";
    const std::string copied = desktop->CopyBoxDetails(*box);
    EXPECT_NE(copied.find("\n" + busFolder.string() + "\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\nCOM1 9600,N,8,1\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("'" + (busFolder / "COM1").string() + "'"), std::string::npos) << copied;
    // ostrel-port is installed beside the console, not on this test's PATH.
    EXPECT_NE(copied.find("\n" + (root / "usr/bin/ostrel-port").string() + " folder '" + busFolder.string() + "'\n"),
              std::string::npos)
        << copied;
    desktop->PressReturn(*box);
    EXPECT_EQ(console->WaitForExit(5s), 1);
    EXPECT_TRUE(fs::is_directory(busFolder));
    EXPECT_TRUE(fs::is_empty(busFolder)) << "the launcher wrote into the bus folder";
}

class InstalledTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string failure = Unpack(root);
        ASSERT_TRUE(failure.empty()) << failure;
    }

    // The installed tool run with the arguments to its end.
    Outcome Tool(const std::string& tool, std::vector<std::string> args) const
    {
        args.insert(args.begin(), (root / "usr/bin" / tool).string());
        return testing::Run(args, testing::EnvironmentWith({}), 30s);
    }

    testing::TempFolder folder;
    fs::path root = folder.Path() / "root";
};

TEST_F(InstalledTools, TheToolsTellTheBuildsVersion)
{
    for (const std::string tool : {"ostrel-node", "ostrel-avrbus", "ostrel-send", "ostrel-tap", "ostrel-port"}) {
        const Outcome version = Tool(tool, {"--version"});
        EXPECT_EQ(version.Status, 0) << tool;
        EXPECT_EQ(version.Out, tool + " " + OSTREL_VERSION + "\n");
    }
}

// The installed ostrel-avrbus runs the image installed with it, wherever the
// package was unpacked, and not the one of the build folder.
TEST_F(InstalledTools, TheSimulatedBusRunsTheInstalledFirmware)
{
    const fs::path image = root / "usr/share/ostrel/ostrel-firmware.elf";
    ASSERT_TRUE(fs::is_regular_file(image));
    const Outcome help = Tool("ostrel-avrbus", {"--help"});
    EXPECT_NE(help.Out.find("(default " + image.string() + ")"), std::string::npos) << help.Out;

    const Outcome run = Tool("ostrel-avrbus", {"--link", (folder.Path() / "COM1").string(), "--seconds", "0.5"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("ostrel-avrbus: node 4 on"), std::string::npos) << run.Out << run.Err;
}

// The installed tap names the dissector the package put into Wireshark's
// Lua plugin folder, wherever the package was unpacked; tshark with that
// one in a plugin folder and the build's named shows the command names and
// fails to load neither.
TEST_F(InstalledTools, TheTapNamesTheInstalledDissectorWhichWorksBesideTheBuilds)
{
    const Outcome help = Tool("ostrel-tap", {"--help"});
    std::smatch named;
    ASSERT_TRUE(std::regex_search(help.Out, named, std::regex("tshark -X lua_script:(\\S+) -r FILE"))) << help.Out;
    const fs::path installed = named[1].str();
    EXPECT_TRUE(installed.string().starts_with((root / "usr/lib/").string())) << installed;
    EXPECT_EQ(installed.parent_path().filename(), "plugins") << installed;
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    // Wireshark's personal Lua plugin folder, under HOME.
    const fs::path home = folder.Path() / "home";
    fs::create_directories(home / ".local/lib/wireshark");
    fs::create_directory_symlink(installed.parent_path(), home / ".local/lib/wireshark/plugins");

    const fs::path capture = folder.Path() / "line.pcapng";
    const Outcome flood = Tool("ostrel-node",
                               {"--link", (folder.Path() / "COM1").string(), "--flood", "100", "--count", "1",
                                "--seconds", "0.5", "--pcapng", capture.string()});
    ASSERT_EQ(flood.Status, 0) << flood.Err;
    const Outcome shown = testing::Run({"tshark", "-X", std::string("lua_script:") + OSTREL_DISSECTOR, "-r",
                                        capture.string(), "-T", "fields", "-e", "_ws.col.Info"},
                                       testing::EnvironmentWith({"HOME=" + home.string()}), 60s);
    EXPECT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_EQ(shown.Err.find("Lua"), std::string::npos) << shown.Err;
    EXPECT_EQ(shown.Out, "4 → 1 scan-row (20) 00 00 00 00\n") << shown.Err;
}

}  // namespace
}  // namespace ostrel::blackbox

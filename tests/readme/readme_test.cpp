// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The README's shell blocks, pasted in order into one shell as a user
// pastes them, in a HOME of their own, against the simulated nodes and the
// built programs. What a test machine cannot have is stood in for, and no
// more (tests/README.md lists it): an adapter's device name is a link to
// the simulated node, the bus host is 127.0.0.1 with ser2net serving a
// node of its own there, the broker a block starts listens on a port the
// test chose, the packages' programs are the built ones, and a window a
// program opens on the private display is closed once it is up.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "desktop.h"
#include "loopback.h"
#include "node_process.h"
#include "readme_blocks.h"
#include "shell_session.h"
#include "temp_folder.h"
#include "wait.h"
#include "x_windows.h"

namespace ostrel::readme {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const fs::path Source = OSTREL_SOURCE;
const fs::path Build = OSTREL_BUILD;

// A block that hangs fails after this; each takes seconds.
constexpr auto BlockLimit = 180s;

// In the environment of the shell the blocks run in: a block that runs the
// tests (make test, unmarked) must not start the blocks again and again.
const std::string SessionMark = "OSTREL_README_SESSION";

// A device name of a USB serial adapter.
const std::regex AdapterName(R"(/dev/(ttyUSB[0-9]+|ttyACM[0-9]+|serial/by-(id|path)/[A-Za-z0-9_.:+-]+))");
// The TCP port in the accepter of the README's ser2net.yaml; the shell
// blocks reach it as bushost:PORT.
const std::regex Accepter(R"(\btcp,([0-9]+)\b)");
// The port of the broker a block starts, in its mosquitto.conf; the blocks
// reach it by that number. A fixed port would meet the same recipe's broker
// in another test run on the machine.
const std::regex BrokerListener(R"(\blistener ([0-9]+)\b)");

std::set<std::string> AdapterNames(const std::string& text)
{
    std::set<std::string> names;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), AdapterName); match != std::sregex_iterator();
         ++match)
        names.insert(match->str());
    return names;
}

// Each adapter name the text holds, put under the folder that stands in for
// the machine's /dev.
std::string WithAdaptersUnder(const std::string& text, const fs::path& devices)
{
    return std::regex_replace(text, AdapterName, devices.string() + "$&");
}

// The README's block for ser2net: the one that names an accepter.
std::optional<FencedBlock> Ser2netConfiguration(const Markdown& readme)
{
    for (const FencedBlock& block : BlocksOf(readme, "yaml"))
        if (block.Text.find("accepter:") != std::string::npos)
            return block;
    return std::nullopt;
}

// The programs the packages put on PATH (usr/bin/NAME in debian/*.install).
std::vector<std::string> InstalledPrograms()
{
    std::vector<std::string> programs;
    for (const auto& entry : fs::directory_iterator(Source / "debian")) {
        if (entry.path().extension() != ".install")
            continue;
        std::istringstream lines(testing::FileText(entry.path()));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("usr/bin/", 0) == 0)
                programs.push_back(line.substr(8));
    }
    return programs;
}

std::string Tail(const std::string& text)
{
    constexpr std::size_t Most = 6000;
    return text.size() > Most ? "…" + text.substr(text.size() - Most) : text;
}

std::string TitleOf(const TopWindow& window) { return window.Title.empty() ? "(untitled)" : window.Title; }

// "\"a\", \"b\"".
std::string Listed(const std::vector<std::string>& titles)
{
    std::string listed;
    for (const std::string& title : titles)
        listed += (listed.empty() ? "\"" : ", \"") + title + "\"";
    return listed;
}

// The part of the shell's output that a block wrote, shown where it failed.
std::string Named(const FencedBlock& block, const std::string& why, const std::string& output)
{
    return "README.md line " + std::to_string(block.Line) + ", the block that begins `" + block.FirstLine()
        + "`: " + why + "\nWhat it wrote:\n" + Tail(output);
}

// Why a block that ended did not run as it should; empty if it did.
std::string Fault(const std::vector<CommandStatus>& statuses, const std::vector<std::string>& dialogs,
                  const std::string& output)
{
    for (const CommandStatus& command : statuses)
        if (command.Status != 0)
            return "`" + command.Command + "` ended with status " + std::to_string(command.Status);
    if (!dialogs.empty())
        return "a program showed a dialog, \"" + dialogs.front() + "\", where its window was due";
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("bash: ", 0) == 0)
            return "the shell said \"" + line + "\"";
    return {};
}

class ReadmePasted : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv(SessionMark.c_str()))
            GTEST_SKIP() << "a block of the README runs the tests; they do not run its blocks again";
        readme = ReadMarkdown(testing::FileText(Source / "README.md"));
        ASSERT_FALSE(BlocksOf(readme, "sh").empty()) << "README.md holds no ```sh block";
        const std::string failure = xserver.Start(root.Path() / "xvfb.log");
        if (!failure.empty())
            GTEST_SKIP() << "Xvfb could not start: " << failure;
        windows.emplace(xserver.Display());
        ASSERT_NO_FATAL_FAILURE(PlugInTheAdapter());
        ASSERT_NO_FATAL_FAILURE(StartTheBusHost());
        FindTheBrokerPort();
        ASSERT_NO_FATAL_FAILURE(InstallThePrograms());
    }

    // A simulated node with these addresses behind every adapter name the
    // text gives, each name made after the node's line, as udev makes them.
    void PlugInAdapter(const fs::path& folder, const std::string& addresses, const std::string& text,
                       std::optional<testing::NodeProcess>& node)
    {
        fs::create_directories(folder);
        const fs::path line = folder / "line";
        node.emplace(OSTREL_NODE_PATH, folder,
                     std::vector<std::string>{"--link", line.string(), "--address", addresses});
        ASSERT_TRUE(node->WaitForLine("ostrel-node: node")) << node->Errors();
        for (const std::string& name : AdapterNames(text)) {
            const fs::path device = folder.string() + name;
            fs::create_directories(device.parent_path());
            fs::create_symlink(line, device);
        }
    }

    std::string RunBlocksText() const
    {
        std::string text;
        for (const FencedBlock& block : BlocksOf(readme, "sh"))
            text += block.NotRun ? "" : block.Text;
        return text;
    }

    void PlugInTheAdapter() { PlugInAdapter(root.Path() / "adapter", "4,5", RunBlocksText(), adapter); }

    // The port the README's broker listens on. The test's port for it is
    // chosen only when a block is about to name it, so that it is still
    // free when the block's broker takes it.
    void FindTheBrokerPort()
    {
        const std::string text = RunBlocksText();
        std::smatch listener;
        if (std::regex_search(text, listener, BrokerListener))
            readmeBrokerPort = listener[1];
    }

    // The README's ser2net.yaml, its adapter the bus host's own node, its
    // accepter on a free port of 127.0.0.1.
    void StartTheBusHost()
    {
        const auto yaml = Ser2netConfiguration(readme);
        if (!yaml)
            return;
        ASSERT_FALSE(std::string(OSTREL_SER2NET).empty()) << "ser2net is not installed; utils/setup.sh installs it";
        std::smatch accepter;
        ASSERT_TRUE(std::regex_search(yaml->Text, accepter, Accepter)) << yaml->Text;
        readmePort = accepter[1];
        port = testing::UnusedPort();
        const fs::path host = root.Path() / "bushost";
        ASSERT_NO_FATAL_FAILURE(PlugInAdapter(host, "4", yaml->Text, hostNode));
        const std::string configuration =
            std::regex_replace(WithAdaptersUnder(yaml->Text, host), Accepter, "tcp,127.0.0.1," + std::to_string(port));
        std::ofstream(host / "ser2net.yaml") << configuration;
        ser2net.emplace(testing::Launch{
            {OSTREL_SER2NET, "-n", "-c", (host / "ser2net.yaml").string(), "-P", (host / "ser2net.pid").string()},
            testing::EnvironmentWith({}),
            host,
            host / "ser2net.log"});
        ASSERT_TRUE(testing::WaitUntil([&] { return testing::Listening(port); }, 15s))
            << "ser2net does not listen: " << testing::FileText(host / "ser2net.log");
    }

    // As the packages put them: what they install into usr/bin, from the build.
    void InstallThePrograms()
    {
        fs::create_directories(bin);
        for (const std::string& program : InstalledPrograms()) {
            ASSERT_TRUE(fs::exists(Build / program)) << "the packages install " << program << ", not built";
            fs::create_symlink(Build / program, bin / program);
        }
    }

    // Qt for Windows is built once per machine, into a cache the set-up
    // finds under HOME: a fresh HOME would build it again, for half an hour.
    static std::string MachinesQtCache()
    {
        if (const char* cache = std::getenv("OSTREL_QT_CACHE"); cache && *cache)
            return cache;
        if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
            return std::string(cache) + "/ostrel";
        const char* home = std::getenv("HOME");
        return std::string(home ? home : "") + "/.cache/ostrel";
    }

    // A fresh user's: an empty HOME, the private display, nothing of the
    // test run's make or Qt settings; only the machine's Qt for Windows.
    testing::Environment UsersEnvironment() const
    {
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        return testing::EnvironmentWith({SessionMark + "=1",
                                         "HOME=" + home.string(),
                                         "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"),
                                         "DISPLAY=" + xserver.Display(),
                                         "XDG_RUNTIME_DIR=" + runtime.string(),
                                         "OSTREL_QT_CACHE=" + MachinesQtCache(),
                                         "QT_QPA_PLATFORM",
                                         "MAKEFLAGS",
                                         "MAKELEVEL",
                                         "MFLAGS",
                                         "XDG_CONFIG_HOME",
                                         "XDG_DATA_HOME",
                                         "XDG_CACHE_HOME",
                                         "XDG_STATE_HOME",
                                         "CDPATH",
                                         "OLDPWD",
                                         "BASH_ENV",
                                         "ENV",
                                         "WAYLAND_DISPLAY",
                                         "DBUS_SESSION_BUS_ADDRESS",
                                         "HISTFILE",
                                         "PROMPT_COMMAND"});
    }

    // The block as the test pastes it: adapters, the bus host and the
    // broker's port stood in for.
    std::string Mapped(const std::string& text)
    {
        std::string mapped = WithAdaptersUnder(text, root.Path() / "adapter");
        if (port != 0)
            mapped = std::regex_replace(mapped, std::regex("\\bbushost:" + readmePort + "\\b"),
                                        "127.0.0.1:" + std::to_string(port));
        return WithTheBrokerPort(mapped);
    }

    std::string WithTheBrokerPort(const std::string& text)
    {
        if (readmeBrokerPort.empty())
            return text;
        const std::regex named("\\b" + readmeBrokerPort + "\\b");
        if (!std::regex_search(text, named))
            return text;
        if (brokerPort == 0)
            brokerPort = testing::UnusedPort();
        if (brokerPort == 0)
            return text;
        return std::regex_replace(text, named, std::to_string(brokerPort));
    }

    // A program's window is closed once it is up, and again every few
    // seconds while it stays (behind a dialog, say); a dialog is told. The X
    // server hands a window's number to another program once it is gone.
    void CloseWindows(std::vector<std::string>& dialogs)
    {
        const auto now = Clock::now();
        std::map<unsigned long, Clock::time_point> asked;
        for (const TopWindow& window : windows->Shown())
            if (window.Dialog || window.Main)
                asked[window.Id] = Ask(window, now, dialogs);
        closed = std::move(asked);
    }

    // When the window was last asked to close: now, unless that was a
    // moment ago.
    Clock::time_point Ask(const TopWindow& window, Clock::time_point now, std::vector<std::string>& dialogs)
    {
        const auto before = closed.find(window.Id);
        if (before != closed.end() && now - before->second < 2s)
            return before->second;
        if (window.Dialog && before == closed.end())
            dialogs.push_back(TitleOf(window));
        windows->Close(window.Id);
        return now;
    }

    // The windows up when a block hangs, and the dialogs it showed.
    std::string Up(const std::vector<std::string>& dialogs)
    {
        std::vector<std::string> up;
        for (const TopWindow& window : windows->Shown())
            if (window.Main || window.Dialog)
                up.push_back(TitleOf(window));
        return (up.empty() ? "" : "; windows still up: " + Listed(up))
            + (dialogs.empty() ? "" : "; dialogs shown: " + Listed(dialogs));
    }

    // Pastes the block and waits for its end; why it failed, or empty.
    std::string Paste(ShellSession& session, const FencedBlock& block, int number)
    {
        const std::size_t from = session.Output().size();
        session.Paste(Mapped(block.Text), number);
        std::vector<std::string> dialogs;
        std::optional<std::vector<CommandStatus>> statuses;
        const bool ended = testing::WaitUntil(
            [&] {
                CloseWindows(dialogs);
                statuses = session.Statuses(number);
                return statuses.has_value();
            },
            BlockLimit);
        const std::string output = session.Output().substr(from);
        if (!ended)
            return Named(block, "it did not end within " + std::to_string(BlockLimit.count()) + " s" + Up(dialogs),
                         output);
        const std::string fault = Fault(*statuses, dialogs, output);
        return fault.empty() ? fault : Named(block, fault, output);
    }

    // Declared first, so that it goes last.
    testing::TempFolder root;
    const fs::path home = root.Path() / "home";
    const fs::path runtime = root.Path() / "run";
    const fs::path bin = root.Path() / "bin";
    Markdown readme;
    blackbox::XServer xserver;
    std::optional<XWindows> windows;
    // The windows asked to close, and when.
    std::map<unsigned long, Clock::time_point> closed;
    std::optional<testing::NodeProcess> adapter;
    std::optional<testing::NodeProcess> hostNode;
    std::optional<testing::Child> ser2net;
    std::string readmePort;
    int port = 0;
    std::string readmeBrokerPort;
    int brokerPort = 0;
};

// Every block that is not marked as not run, in order, in one shell that
// starts in the clone, as the README's first lines say.
TEST_F(ReadmePasted, EveryShellBlockRunsInOrder)
{
    ShellSession session(Source, root.Path(), UsersEnvironment());
    int number = 0;
    for (const FencedBlock& block : BlocksOf(readme, "sh")) {
        if (block.NotRun)
            continue;
        const std::string failure = Paste(session, block, ++number);
        if (!failure.empty()) {
            ADD_FAILURE() << failure;
            return;
        }
    }
}

TEST(Readme, EveryShellBlockRunsOrSaysWhyNot)
{
    const Markdown readme = ReadMarkdown(testing::FileText(Source / "README.md"));
    EXPECT_EQ(readme.Problems, std::vector<std::string>{});
}

// The blocks a Markdown text holds, and each one's marker.
TEST(ReadmeMarkdown, FindsEachFencedBlockWithItsLineAndMarker)
{
    const Markdown read = ReadMarkdown("# Title\n"
                                       "```sh\n"
                                       "make console\n"
                                       "\n"
                                       "cd ~/bus\n"
                                       "```\n"
                                       "<!-- not run by the README test: it flashes a board -->\n"
                                       "\n"
                                       "```sh\n"
                                       "avrdude -p m328p\n"
                                       "```\n"
                                       "````markdown\n"
                                       "```sh\n"
                                       "not a block of its own\n"
                                       "```\n"
                                       "````\n"
                                       "1. In a list:\n"
                                       "   ~~~ sh\n"
                                       "   ostrel-send --to 4 253\n"
                                       "     indented\n"
                                       "   ~~~\n"
                                       "```yaml\n"
                                       "accepter: tcp,2000\n"
                                       "```\n");
    EXPECT_EQ(read.Problems, std::vector<std::string>{});
    const std::vector<FencedBlock> shell = BlocksOf(read, "sh");
    ASSERT_EQ(shell.size(), 3U);
    EXPECT_EQ(shell[0].Line, 2);
    EXPECT_EQ(shell[0].Text, "make console\n\ncd ~/bus\n");
    EXPECT_FALSE(shell[0].NotRun);
    EXPECT_EQ(shell[1].Line, 9);
    EXPECT_EQ(shell[1].FirstLine(), "avrdude -p m328p");
    EXPECT_TRUE(shell[1].NotRun);
    EXPECT_EQ(shell[1].Reason, "it flashes a board");
    EXPECT_EQ(shell[2].Line, 18);
    EXPECT_EQ(shell[2].Text, "ostrel-send --to 4 253\n  indented\n");
    const std::vector<FencedBlock> yaml = BlocksOf(read, "yaml");
    ASSERT_EQ(yaml.size(), 1U);
    EXPECT_EQ(yaml[0].Text, "accepter: tcp,2000\n");
}

// What would let a shell block escape the test is a problem, named by line.
TEST(ReadmeMarkdown, TellsWhatWouldLetAShellBlockEscape)
{
    const struct {
        const char* Markdown;
        const char* Problem;
    } cases[] = {
        {"<!-- not run by the README test: -->\n```sh\nmake\n```\n", "line 1: the marker gives no reason"},
        {"<!-- not run by the README test: it flashes a board\n```sh\nmake\n```\n",
         "line 1: the marker gives no reason"},
        {"<!-- not run by the README test: why -->\nA line.\n```sh\nmake\n```\n",
         "line 1: the marker stands before no ```sh block"},
        {"<!-- not run by the README test: why -->\n```yaml\na: 1\n```\n",
         "line 1: the marker stands before a ```yaml block"},
        {"Text.\n```bash\nmake\n```\n", "line 2: a shell block is fenced as ```bash"},
        {"```sh\nmake\n", "line 1: the fence is never closed"},
    };
    for (const auto& c : cases) {
        const Markdown read = ReadMarkdown(c.Markdown);
        ASSERT_EQ(read.Problems.size(), 1U) << c.Markdown;
        EXPECT_EQ(read.Problems[0].rfind(c.Problem, 0), 0U) << read.Problems[0];
    }
}

}  // namespace
}  // namespace ostrel::readme

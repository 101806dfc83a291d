// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What a port's path may lead to that no program of Ostrel opens, tried on
// the built programs in a bus folder whose COM1 leads there: the console at
// start-up and when its port comes back there after a loss, ostrel-send,
// and ostrel-tap passing bytes on and listening. Each refuses with the same
// reason, leaves the line as it was, and stays in hand: the console ends
// on SIGTERM, the tools end by themselves.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "child.h"
#include "port_locks.h"
#include "pty_port.h"
#include "shell_terminal.h"
#include "temp_folder.h"
#include "wait.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto Deadline = 10s;

// What a program could change of a line: its modes and speeds.
using LineState = std::tuple<tcflag_t, tcflag_t, tcflag_t, tcflag_t, speed_t, speed_t>;

LineState StateOf(const Pty& line)
{
    const termios t = testing::SettingsOf(line);
    return {t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, ::cfgetispeed(&t), ::cfgetospeed(&t)};
}

std::string Written(const Pty& line)
{
    std::array<std::uint8_t, 64> buffer{};
    const auto got = line.Read(buffer);
    return got ? std::string(buffer.begin(), buffer.begin() + static_cast<long>(got.Value())) : std::string();
}

void WriteFile(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// A line of the test's that COM1 of a bus folder is made to lead to, and
// what makes it one that is never opened.
class Trap {
public:
    Trap() { Bus.Write("ostrel.INT", "' a bus\r\nCOM1 19200,N,8,1\r\n"); }

    // COM1 pointed at the line, in place of what it led to. A link that is
    // to be older than the line's node is made first and the node changed
    // after it, as a pseudo-terminal of that number made anew would be.
    void Point()
    {
        const fs::path link = Bus.Path() / "COM1";
        fs::remove(link);
        fs::create_symlink(Line.SlaveName(), link);
        if (NodeAfterLink) {
            ASSERT_TRUE(testing::WaitUntil([&] { return NodeChangedAfter(link); }));
        }
        Before = StateOf(Line);
    }

    void ExpectUntouched() const
    {
        EXPECT_EQ(StateOf(Line), Before) << "the line's settings were changed";
        EXPECT_EQ(Written(Line), "") << "bytes were written to the line";
        if (Shell) {
            EXPECT_TRUE(testing::Cooked(testing::SettingsOf(Line)));
        }
    }

    std::string Route() const { return Line.SlaveName(); }

    testing::TempFolder Bus;
    testing::TempFolder Scratch;  // the programs' standard error, a stand-in system root
    Pty Line = testing::OpenPty();
    // Declared after the line, so gone before its number is free again.
    std::optional<testing::ShellTerminal> Shell;
    std::optional<testing::AtLockPath> Lock;
    testing::Environment Variables;
    bool NodeAfterLink = false;
    LineState Before{};

private:
    bool NodeChangedAfter(const fs::path& link) const
    {
        struct stat node { };
        struct stat made { };
        ::fchmod(Line.Slave(), 0620);
        if (::stat(Line.SlaveName().c_str(), &node) != 0 || ::lstat(link.c_str(), &made) != 0)
            return false;
        return std::tie(made.st_ctim.tv_sec, made.st_ctim.tv_nsec)
            < std::tie(node.st_ctim.tv_sec, node.st_ctim.tv_nsec);
    }
};

// Makes the trap what the case says; gives the reason's words.
struct Case {
    const char* Name;
    std::function<std::string(Trap&)> Arm;
};

const Case Cases[] = {
    {"a shell's terminal",
     [](Trap& t) {
         t.Shell.emplace(t.Line);
         EXPECT_TRUE(t.Shell->Ready(t.Line));
         return std::string("the controlling terminal of process ");
     }},
    {"a link older than its pseudo-terminal",
     [](Trap& t) {
         t.NodeAfterLink = true;
         return std::string("a pseudo-terminal made at ");
     }},
    {"a FIFO at the lock path",
     [](Trap& t) {
         t.Lock.emplace(t.Line.SlaveName(), [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); });
         return "its lock file " + t.Lock->Path().string() + " is a FIFO (named pipe), not a regular file";
     }},
    {"a link to /dev/zero at the lock path",
     [](Trap& t) {
         t.Lock.emplace(t.Line.SlaveName(), [](const fs::path& p) { fs::create_symlink("/dev/zero", p); });
         return "its lock file " + t.Lock->Path().string() + " is a symbolic link (to /dev/zero), not a regular file";
     }},
    {"a lock file larger than one can be",
     [](Trap& t) {
         t.Lock.emplace(t.Line.SlaveName(), [](const fs::path& p) { WriteFile(p, "4711\n" + std::string(4092, 'x')); });
         return "its lock file " + t.Lock->Path().string()
             + " is 4097 bytes long, where a lock file holds at most 4096";
     }},
    // The kernel's console named first of two, as "ttyS0 tty0", the line
    // standing in for ttyS0 by its device number.
    {"the system console",
     [](Trap& t) {
         const fs::path root = t.Scratch.Path() / "root";
         struct stat node { };
         EXPECT_EQ(::stat(t.Line.SlaveName().c_str(), &node), 0);
         WriteFile(root / "sys/class/tty/console/active", "ttyS0 tty0\n");
         WriteFile(root / "sys/class/tty/ttyS0/dev",
                   std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev)) + "\n");
         WriteFile(root / "sys/class/tty/tty0/dev", "4:0\n");
         t.Variables.push_back("OSTREL_SYSTEM_ROOT=" + root.string());
         return std::string("the system console (ttyS0 in /sys/class/tty/console/active)");
     }},
};

// A built program started in the trap's bus folder.
testing::Child Start(const Trap& trap, std::vector<std::string> argv)
{
    testing::Environment changes = trap.Variables;
    changes.push_back("QT_QPA_PLATFORM=offscreen");
    return testing::Child(testing::Launch{
        std::move(argv), testing::EnvironmentWith(changes), trap.Bus.Path(), {}, trap.Scratch.Path() / "errors"});
}

std::string Errors(const Trap& trap) { return testing::FileText(trap.Scratch.Path() / "errors"); }

bool SaysOnError(const Trap& trap, const std::string& text)
{
    return testing::WaitUntil([&] { return Errors(trap).find(text) != std::string::npos; }, Deadline);
}

// The program, the line it is to say, and how it ends.
struct Program {
    const char* Name;
    std::vector<std::string> Argv;
    std::function<std::string(const Trap&, const std::string& reason)> Says;
    std::optional<int> Status;  // by itself; nothing: it runs on, and SIGTERM ends it with status 0
};

const std::vector<Program>& Programs()
{
    static const std::vector<Program> List{
        {"the console",
         {OSTREL_PATH},
         [](const Trap& t, const std::string& reason) {
             return "ostrel: No contact with COM-Port  1: ./COM1 → " + t.Route() + ": " + reason;
         },
         std::nullopt},
        {"ostrel-send",
         {OSTREL_SEND_PATH, "--to", "4", "auto"},
         [](const Trap& t, const std::string& reason) {
             return "ostrel-send: No contact with COM-Port  1: ./COM1 → " + t.Route() + ": " + reason;
         },
         1},
        {"ostrel-tap",
         {OSTREL_TAP_PATH, "--link", "tapped", "COM1"},
         [](const Trap& t, const std::string& reason) { return "ostrel-tap: COM1 → " + t.Route() + ": " + reason; },
         1},
        {"ostrel-tap --listen",
         {OSTREL_TAP_PATH, "--listen", "COM1"},
         [](const Trap& t, const std::string& reason) { return "ostrel-tap: COM1 → " + t.Route() + ": " + reason; },
         1},
    };
    return List;
}

// The line is one of standard error's, not part of another.
bool SaidInALine(const Trap& trap, const std::string& line)
{
    return ("\n" + Errors(trap)).find("\n" + line) != std::string::npos;
}

speed_t SpeedOf(const Pty& line)
{
    const termios t = testing::SettingsOf(line);
    return ::cfgetospeed(&t);
}

// One program started on one trap.
void StartUp(const Case& c, const Program& program)
{
    Trap trap;
    const std::string reason = c.Arm(trap);
    ASSERT_NO_FATAL_FAILURE(trap.Point());
    testing::Child child = Start(trap, program.Argv);
    ASSERT_TRUE(SaysOnError(trap, program.Says(trap, ""))) << Errors(trap);
    EXPECT_TRUE(SaidInALine(trap, program.Says(trap, reason))) << Errors(trap);
    if (program.Status) {
        EXPECT_EQ(child.WaitForExit(Deadline), program.Status);
    } else {
        EXPECT_TRUE(child.Running()) << "the console ended at its box";
        child.Signal(SIGTERM);
        EXPECT_EQ(child.WaitForExit(Deadline), 0) << "the console does not end on SIGTERM";
    }
    EXPECT_FALSE(fs::exists(trap.Bus.Path() / "tapped")) << "the tap published a line it does not have";
    trap.ExpectUntouched();
}

// The console runs on a line of its own, which goes away; COM1 then leads
// to the trap. The refusal is told, and the console stays in hand.
void Reopen(const Case& c)
{
    Trap trap;
    const std::string reason = c.Arm(trap);
    Pty first = testing::OpenPty();
    fs::create_symlink(first.SlaveName(), trap.Bus.Path() / "COM1");
    testing::Child console = Start(trap, {OSTREL_PATH});
    ASSERT_TRUE(testing::WaitUntil([&] { return SpeedOf(first) == B19200; }))
        << "the console did not set up its first line: " << Errors(trap);

    ASSERT_NO_FATAL_FAILURE(trap.Point());
    first.HangUp();
    ASSERT_TRUE(SaysOnError(trap, " COM-Port 1 not opened again: ")) << Errors(trap);
    EXPECT_NE(Errors(trap).find(" COM-Port 1 not opened again: ./COM1 → " + trap.Route() + ": " + reason),
              std::string::npos)
        << Errors(trap);
    console.Signal(SIGTERM);
    EXPECT_EQ(console.WaitForExit(Deadline), 0) << "the console does not end on SIGTERM";
    trap.ExpectUntouched();
}

TEST(APortThatIsNeverOpened, IsRefusedAtStartUpByEveryProgramWithItsReason)
{
    for (const Case& c : Cases) {
        for (const Program& program : Programs()) {
            SCOPED_TRACE(std::string(c.Name) + ", " + program.Name);
            StartUp(c, program);
        }
    }
}

TEST(APortThatIsNeverOpened, IsRefusedWhenTheConsoleOpensItsPortAgain)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        Reopen(c);
    }
}

}  // namespace
}  // namespace ostrel

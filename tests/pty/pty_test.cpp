// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "console_port.h"
#include "pty.h"
#include "pty_port.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ConsolePort;
using testing::FileText;
using testing::OpenPty;
using testing::TempFolder;

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Converts by iterators, so zero bytes are kept and a negative char becomes its unsigned value,
// such as -1 to 255.
Bytes Of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Pty, CarriesEveryByteValueBothWaysThroughItsLink)
{
    const TempFolder folder;
    Pty pty = OpenPty();
    ASSERT_TRUE(pty.Publish(folder.Path() / "COM1"));
    ConsolePort console(folder.Path() / "COM1");
    ASSERT_TRUE(console.IsOpen());

    // All 256 values are needed because a terminal that is not raw treats some specially: it may
    // turn carriage return into newline, or take 0x03 as an interrupt.
    std::string all;
    for (int value = 0; value < 256; ++value)
        all += static_cast<char>(value);
    ASSERT_TRUE(pty.WriteAll(all, 3s));
    EXPECT_EQ(console.Read(all.size(), Clock::now() + 3s), Of(all)) << "the line is raw";

    ASSERT_TRUE(console.Write(Of(all)));
    EXPECT_EQ(pty.ReadFor(all.size(), 3s), all);
    // Waits briefly for one byte too many; an echo of what was written to the console side would
    // show up here.
    EXPECT_EQ(pty.ReadFor(1, 50ms), "") << "nothing more came";
}

TEST(Pty, AConsoleMayCloseAndReopenThePort)
{
    const TempFolder folder;
    Pty pty = OpenPty();
    ASSERT_TRUE(pty.Publish(folder.Path() / "COM1"));
    for (const char* bytes : {"first", "second"}) {
        // The console lives inside the loop body, so the port is closed at the end of each pass
        // and opened afresh in the next.
        const ConsolePort console(folder.Path() / "COM1");
        ASSERT_TRUE(console.Write(Of(bytes)));
        EXPECT_EQ(pty.ReadFor(std::string(bytes).size(), 3s), bytes);
    }
    // No console has the port open at this point, so the bytes have to be held until the one below
    // opens it.
    ASSERT_TRUE(pty.WriteAll("after", 3s));
    ConsolePort console(folder.Path() / "COM1");
    EXPECT_EQ(console.Read(5, Clock::now() + 3s), Of("after"))
        << "bytes written while no console had the port wait for the next";
}

TEST(Pty, HangUpIsTheDevicePulled)
{
    const TempFolder folder;
    Pty pty = OpenPty();
    ASSERT_TRUE(pty.Publish(folder.Path() / "COM1"));
    ConsolePort console(folder.Path() / "COM1");
    pty.HangUp();
    // An empty read could also mean that the time ran out, so HungUp is asked as well to tell the
    // two apart.
    EXPECT_TRUE(console.Read(1, Clock::now() + 3s).empty());
    EXPECT_TRUE(console.HungUp()) << "the console reads a hang-up";
}

TEST(Pty, PublishReplacesAStaleLinkAndLeavesAnythingElse)
{
    const TempFolder folder;
    // The link's target does not exist. A check that follows links would find nothing at COM1,
    // although the old link is still in the way of a new one.
    folder.Link("COM1", "/nonexistent/stale");
    folder.Write("COM2", "someone's data\n");
    Pty pty = OpenPty();

    EXPECT_TRUE(pty.Publish(folder.Path() / "COM1"));
    EXPECT_EQ(fs::read_symlink(folder.Path() / "COM1"), pty.SlaveName());

    Pty other = OpenPty();
    // An ordinary file may hold data, so Publish refuses with a message naming the path, and the
    // file's text stays as it was.
    const auto refused = other.Publish(folder.Path() / "COM2");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error(),
              (folder.Path() / "COM2").string() + " exists and is not a symbolic link; it is left alone");
    EXPECT_EQ(FileText(folder.Path() / "COM2"), "someone's data\n");
}

TEST(Pty, CloseRemovesItsOwnLinkOnly)
{
    const TempFolder folder;
    Pty gone = OpenPty();
    ASSERT_TRUE(gone.Publish(folder.Path() / "COM1"));
    gone.Close();
    EXPECT_FALSE(fs::is_symlink(folder.Path() / "COM1"));

    Pty first = OpenPty();
    ASSERT_TRUE(first.Publish(folder.Path() / "COM2"));
    // Swaps the published link for a foreign one at the same path. Close must look at where the
    // link leads now, since having published that path once does not make the present link its
    // own.
    fs::remove(folder.Path() / "COM2");
    folder.Link("COM2", "/dev/ttyUSB0");
    first.Close();
    // Reads the link itself without following it, so the device it names need not exist.
    EXPECT_EQ(fs::read_symlink(folder.Path() / "COM2"), "/dev/ttyUSB0") << "someone else's link stays";
}

}  // namespace
}  // namespace ostrel

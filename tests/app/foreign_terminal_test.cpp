// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "events.h"
#include "port_setup.h"
#include "port_watch.h"
#include "pty_port.h"
#include "qt_serial_component.h"
#include "recording_boxes.h"
#include "shell_terminal.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

speed_t SpeedOf(const Pty& pty)
{
    const termios t = testing::SettingsOf(pty);
    return ::cfgetospeed(&t);
}

// Whatever reached the far end of the line.
std::string Written(const Pty& pty)
{
    std::array<std::uint8_t, 256> buffer{};
    const auto got = pty.Read(buffer);
    return got ? std::string(buffer.begin(), buffer.begin() + static_cast<long>(got.Value())) : std::string();
}

class ForeignTerminal : public ::testing::Test {
protected:
    ForeignTerminal()
    {
        state.ComPort = 1;
        state.ComSettings = "19200,N,8,1";
    }

    std::filesystem::path Link() const { return folder.Path() / "COM1"; }

    // The console's port open on a line of the test's, through COM1.
    ::testing::AssertionResult OpenOn(Pty& line)
    {
        if (const auto published = line.Publish(Link()); !published)
            return ::testing::AssertionFailure() << published.Error();
        if (const auto failure = OpenPort(serial, state))
            return ::testing::AssertionFailure() << failure->Message << ": " << failure->Detail;
        return ::testing::AssertionSuccess();
    }

    // The line goes away; the console notices.
    ::testing::AssertionResult Lose(Pty& line)
    {
        line.HangUp();
        if (!testing::PumpEventsUntil([&] { return watch.Lost(); }, 10000))
            return ::testing::AssertionFailure() << "the loss was not noticed";
        return ::testing::AssertionSuccess();
    }

    // Attempts go on, and the refusal is told once.
    void ExpectRefusedOnce(const char* reason)
    {
        const int attempts = watch.Attempts();
        ASSERT_TRUE(testing::PumpEventsUntil([&] { return watch.Attempts() >= attempts + 5; }, 10000));
        EXPECT_FALSE(serial.PortOpen());
        ASSERT_EQ(boxes.Notices.size(), 2) << boxes.Notices.join("\n---\n").toStdString();
        EXPECT_TRUE(boxes.Notices[1].startsWith("No contact with COM-Port  1\nNot opened again at "))
            << boxes.Notices[1].toStdString();
        EXPECT_TRUE(boxes.Notices[1].contains(reason)) << boxes.Notices[1].toStdString();
    }

    testing::WorkFolder folder;
    Declarations state;
    QtSerialComponent serial;
    testing::RecordingBoxes boxes;
    PortWatch watch{state, serial, boxes, 10ms};
};

TEST_F(ForeignTerminal, AShellsTerminalIsRefusedAtStartUpAndLeftAsItWas)
{
    Pty terminal = testing::OpenPty();
    testing::ShellTerminal shell(terminal);
    ASSERT_TRUE(shell.Ready(terminal));
    const speed_t speed = SpeedOf(terminal);
    ASSERT_TRUE(terminal.Publish(Link()));

    const auto failure = OpenPort(serial, state);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  1");
    EXPECT_NE(failure->Detail.find(terminal.SlaveName() + ": the controlling terminal of process "), std::string::npos)
        << failure->Detail;
    EXPECT_NE(failure->Detail.find("(sleep)"), std::string::npos) << failure->Detail;
    EXPECT_FALSE(serial.PortOpen());
    EXPECT_TRUE(testing::Cooked(testing::SettingsOf(terminal)));
    EXPECT_EQ(SpeedOf(terminal), speed);
    EXPECT_EQ(Written(terminal), "");
}

// The link is pointed at a terminal that a shell has taken meanwhile.
TEST_F(ForeignTerminal, AShellsTerminalIsRefusedOnReopenAndToldOnce)
{
    Pty line = testing::OpenPty();
    ASSERT_TRUE(OpenOn(line));
    Pty terminal = testing::OpenPty();
    testing::ShellTerminal shell(terminal);
    ASSERT_TRUE(shell.Ready(terminal));
    const speed_t speed = SpeedOf(terminal);

    ASSERT_TRUE(Lose(line));
    ASSERT_TRUE(terminal.Publish(Link()));
    ASSERT_NO_FATAL_FAILURE(ExpectRefusedOnce("the controlling terminal of process "));
    EXPECT_TRUE(testing::Cooked(testing::SettingsOf(terminal)));
    EXPECT_EQ(SpeedOf(terminal), speed);
    EXPECT_EQ(Written(terminal), "");
}

// The far end went without removing its link, as a program killed does,
// and the system handed the pseudo-terminal's number to the next one
// opened: that one is someone else's.
TEST_F(ForeignTerminal, APseudoTerminalNumberHandedOnUnderTheOldLinkIsNotTaken)
{
    std::optional<Pty> line = testing::OpenPty();
    const std::string name = line->SlaveName();
    std::filesystem::create_symlink(name, Link());
    ASSERT_FALSE(OpenPort(serial, state).has_value());
    ASSERT_TRUE(Lose(*line));
    line.reset();

    // Numbers are handed out lowest first; another program may take this
    // one first, so a few are opened until it comes.
    std::vector<Pty> others;
    while (others.size() < 20 && (others.empty() || others.back().SlaveName() != name))
        others.push_back(testing::OpenPty());
    if (others.back().SlaveName() != name)
        GTEST_SKIP() << name << " was not handed out again within 20 pseudo-terminals";
    const Pty& successor = others.back();
    const termios before = testing::SettingsOf(successor);

    ASSERT_NO_FATAL_FAILURE(ExpectRefusedOnce(": a pseudo-terminal made at "));
    EXPECT_TRUE(boxes.Notices[1].contains(", after the link COM1 to it (")) << boxes.Notices[1].toStdString();
    EXPECT_EQ(SpeedOf(successor), ::cfgetospeed(&before));
    EXPECT_EQ(testing::SettingsOf(successor).c_lflag, before.c_lflag);
    EXPECT_EQ(Written(successor), "");

    // Published again for the new line, the link is taken.
    std::filesystem::remove(Link());
    std::filesystem::create_symlink(name, Link());
    EXPECT_TRUE(testing::PumpEventsUntil([&] { return serial.PortOpen(); }, 10000));
}

}  // namespace
}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The tools' serial component over termios on a real pseudo-terminal,
// reached through COM1 as the console reaches its own: the test plays the
// far end.

#include <gtest/gtest.h>

#include <sys/file.h>

#include <chrono>
#include <fstream>
#include <string>

#include "child.h"
#include "line_settings.h"
#include "line_speed.h"
#include "port_locks.h"
#include "port_setup.h"
#include "port_state.h"
#include "pty_port.h"
#include "termios_serial_component.h"
#include "wait.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using testing::LineSettings;
using testing::StateFor;

class TermiosSerialComponentTest : public ::testing::Test {
protected:
    void OpenWith(const char* settings)
    {
        const auto failure = OpenPort(serial, StateFor(1, settings));
        ASSERT_FALSE(failure.has_value()) << failure->Message << ": " << failure->Detail;
    }

    testing::PtyPort device;
    const Pty& pty = device.Line();
    TermiosSerialComponent serial;
};

TEST_F(TermiosSerialComponentTest, EveryByteValuePassesUnchangedBothWaysInReadsOfInputLen)
{
    OpenWith("115200,N,8,1");
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));

    ASSERT_TRUE(serial.SetOutput(bytes).Ok());
    EXPECT_EQ(pty.ReadFor(bytes.size(), 1000ms), bytes) << "Output hands the bytes over before it returns";

    ASSERT_TRUE(serial.SetInputLen(100).Ok());
    ASSERT_TRUE(pty.WriteAll(bytes, 3s));
    ASSERT_TRUE(testing::WaitUntil([&] { return serial.InBufferCount() == 256; }, 10s));
    std::string received = serial.Input();
    EXPECT_EQ(received.size(), 100u);
    while (serial.InBufferCount() > 0)
        received += serial.Input();
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(serial.Input(), "");
}

// The settings reach the line at the open, and at once while it is open;
// settings refused keep the line as it was.
TEST_F(TermiosSerialComponentTest, SettingsReachTheLineAndRefusedOnesKeepIt)
{
    OpenWith("19200,N,8,2");
    termios line = LineSettings(pty);
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);

    ASSERT_TRUE(serial.SetSettings("57600,N,8,1").Ok());
    line = LineSettings(pty);
    EXPECT_EQ(cfgetospeed(&line), B57600);
    EXPECT_EQ(line.c_cflag & CSTOPB, 0u);

    // A rate without a B constant, as an AVR at 16 MHz runs its bus.
    const SerialStatus custom = serial.SetSettings("250000,N,8,1");
    ASSERT_TRUE(custom.Ok()) << custom.Description << ": " << custom.Detail;
    EXPECT_EQ(testing::OutputBaudRate(pty.Slave()), 250000u);

    const struct {
        const char* Settings;
        int Number;
    } refused[] = {{"9600,N,8", InvalidPropertyValue}, {"9600,N,8,1.5", CommStateFailed}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Settings);
        const SerialStatus status = serial.SetSettings(c.Settings);
        EXPECT_EQ(status.Number, c.Number) << status.Description << ": " << status.Detail;
        EXPECT_EQ(testing::OutputBaudRate(pty.Slave()), 250000u);
    }
}

// Another program's lock on the device: refused before its line is set.
TEST_F(TermiosSerialComponentTest, AHeldDeviceIsRefusedAndItsLineLeftAlone)
{
    const int holder = ::open(pty.SlaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const termios unheld = LineSettings(pty);
    const speed_t before = cfgetospeed(&unheld);

    const auto failure = OpenPort(serial, StateFor(1, before == B19200 ? "38400,N,8,1" : "19200,N,8,1"));
    ::close(holder);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Message, "No contact with COM-Port  1");
    EXPECT_EQ(failure->Detail.rfind("./COM1 → " + pty.SlaveName() + ": held by ", 0), 0u) << failure->Detail;
    const termios after = LineSettings(pty);
    EXPECT_EQ(cfgetospeed(&after), before);
    EXPECT_FALSE(serial.PortOpen());
}

// A lock file at the device's lock path, as QSerialPort programs take it:
// one that names a running program keeps the tools out, also as root,
// whom the exclusive open does not; one whose program has ended, or whose
// number now belongs to another program, does not.
TEST_F(TermiosSerialComponentTest, ALockFileOfARunningProgramKeepsTheDeviceFromTheTools)
{
    testing::Child holder({.Argv = {"sleep", "60"}});
    const std::string live = std::to_string(holder.Pid());
    const struct {
        const char* Name;
        std::string Content;
        bool Held;
    } cases[] = {
        {"QLockFile's, of a running program", live + "\nsleep\nhost\n", true},
        {"UUCP-style, of a running program", "     " + live + "\n", true},
        {"of a program that ended", "999999999\nsleep\nhost\n", false},
        {"whose number is another program's now", live + "\ncutecom\nhost\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const testing::AtLockPath lock(pty.SlaveName(),
                                       [&](const std::filesystem::path& path) { std::ofstream(path) << c.Content; });
        const auto failure = OpenPort(serial, StateFor(1, "19200,N,8,1"));
        EXPECT_EQ(failure.has_value(), c.Held) << (failure ? failure->Detail : "opened");
        if (c.Held && failure)
            EXPECT_EQ(failure->Detail,
                      "./COM1 → " + pty.SlaveName() + ": held by process " + live + " (sleep), whose lock file is "
                          + lock.Path().string());
        serial.SetPortOpen(false);
    }
}

// The far end hangs up: the loss is told once and the port is closed.
TEST_F(TermiosSerialComponentTest, AHungUpDeviceIsLostOnce)
{
    OpenWith("9600,N,8,1");
    ASSERT_TRUE(pty.WriteAll("left over", 3s));
    ASSERT_TRUE(testing::WaitUntil([&] { return serial.InBufferCount() == 9; }, 10s));
    device.Line().HangUp();

    ASSERT_TRUE(testing::WaitUntil([&] { return serial.InBufferCount() == 0 && !serial.PortOpen(); }, 10s));
    const auto loss = serial.TakeLoss();
    ASSERT_TRUE(loss.has_value());
    EXPECT_EQ(loss->Device, "./COM1 → " + pty.SlaveName());
    EXPECT_TRUE(loss->Entry.ends_with("/COM1")) << loss->Entry;
    EXPECT_FALSE(loss->Reason.empty());
    EXPECT_FALSE(serial.TakeLoss().has_value()) << "a loss is told once";
    EXPECT_EQ(serial.SetOutput("x").Number, PortNotOpen);
    EXPECT_EQ(serial.Fd(), -1);
}

TEST_F(TermiosSerialComponentTest, ModemLinesOnAPseudoTerminalAndClosingAreNoFailure)
{
    OpenWith("9600,N,8,1");
    for (const bool raised : {true, false}) {
        SCOPED_TRACE(raised ? "raised" : "lowered");
        EXPECT_TRUE(serial.SetDTREnable(raised).Ok());
        EXPECT_TRUE(serial.SetRTSEnable(raised).Ok());
        ASSERT_TRUE(serial.SetOutput("U").Ok());
        EXPECT_EQ(pty.ReadFor(1, 1000ms), "U");
    }
    ClosePort(serial);
    EXPECT_FALSE(serial.PortOpen());
    EXPECT_FALSE(serial.TakeLoss().has_value()) << "closing the port is no loss";
    EXPECT_TRUE(serial.SetPortOpen(true).Ok()) << "and it opens again";
}

}  // namespace
}  // namespace ostrel

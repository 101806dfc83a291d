// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QProcess>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "component_fixture.h"
#include "port_setup.h"
#include "port_state.h"
#include "port_target.h"
#include "printers.h"
#include "pty_port.h"
#include "qt_serial_component.h"

namespace ostrel {
namespace {

using testing::QtSerialComponentTest;
using testing::StateFor;

// Starts the port holder in folder and returns the first line it prints.
std::string StartHolder(QProcess& holder, const QStringList& arguments, const std::filesystem::path& folder)
{
    holder.setWorkingDirectory(QString::fromStdString(folder.string()));
    holder.start(PORT_HOLDER, arguments);
    if (!holder.waitForReadyRead(5000))
        return "no answer: " + holder.errorString().toStdString();
    return holder.readLine().trimmed().toStdString();
}

void EndHolder(QProcess& holder)
{
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(5000));
}

std::string HeldBy(const QProcess& holder)
{
    // The kernel keeps the first 15 characters of a program's name.
    return "held by process " + std::to_string(holder.processId()) + " (serial_port_hol)";
}

// Another program holds the device, reached through a link of another name
// in another directory: both must still see one device.
TEST_F(QtSerialComponentTest, APortHeldByAnotherProgramIsUnavailable)
{
    testing::WorkFolder otherDir;
    otherDir.Link("COM4", pty.SlaveName());
    QProcess holder;
    ASSERT_EQ(StartHolder(holder, {"1"}, device.Folder().Path()), "open");

    const auto failure = OpenPort(serial, StateFor(4));
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  4");
    // Without root the holder's exclusive mode makes the system refuse the
    // device outright ("Device or resource busy; held by ...").
    EXPECT_EQ(failure->Detail.rfind("./COM4 → " + pty.SlaveName() + ": ", 0), 0u) << failure->Detail;
    EXPECT_TRUE(failure->Detail.ends_with(HeldBy(holder))) << failure->Detail;

    ASSERT_NO_FATAL_FAILURE(EndHolder(holder));
    EXPECT_EQ(OpenPort(serial, StateFor(4)), std::nullopt) << "the port is free once the other program ends";
}

// Programs sharing a line have it open as well (socat, a node simulator);
// the one holding the lock is the one to end.
TEST_F(QtSerialComponentTest, TheHolderNamedIsTheOneHoldingTheLock)
{
    const QString slave = QString::fromStdString(pty.SlaveName());
    QProcess sharer;
    ASSERT_EQ(StartHolder(sharer, {"--open", slave}, device.Folder().Path()), "open");
    EXPECT_EQ(HeldText(pty.SlaveName()),
              "held by another program; process " + std::to_string(sharer.processId())
                  + " (serial_port_hol) has it open");

    QProcess locker;
    ASSERT_EQ(StartHolder(locker, {"--flock", slave}, device.Folder().Path()), "locked");
    EXPECT_EQ(HeldText(pty.SlaveName()), HeldBy(locker));
    const auto failure = OpenPort(serial, StateFor(1));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Detail, "./COM1 → " + pty.SlaveName() + ": " + HeldBy(locker));

    ASSERT_NO_FATAL_FAILURE(EndHolder(locker));
    ASSERT_NO_FATAL_FAILURE(EndHolder(sharer));
}

TEST_F(QtSerialComponentTest, AnotherConsoleCannotTakeAPortThisOneHolds)
{
    OpenWith("9600,N,8,1");
    QProcess holder;
    EXPECT_EQ(StartHolder(holder, {"1"}, device.Folder().Path()), "failed 68");
    ASSERT_NO_FATAL_FAILURE(EndHolder(holder));
}

// picocom, minicom and their kind lock the device with flock and know
// nothing of QSerialPort's lock files.
TEST_F(QtSerialComponentTest, ADeviceLockedByATerminalProgramIsUnavailable)
{
    QProcess holder;
    ASSERT_EQ(StartHolder(holder, {"--flock", QString::fromStdString(pty.SlaveName())}, device.Folder().Path()),
              "locked");

    const auto failure = OpenPort(serial, StateFor(1));
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  1");
    EXPECT_EQ(failure->Detail, "./COM1 → " + pty.SlaveName() + ": " + HeldBy(holder));
    EXPECT_FALSE(serial.PortOpen());

    ASSERT_NO_FATAL_FAILURE(EndHolder(holder));
    EXPECT_EQ(OpenPort(serial, StateFor(1)), std::nullopt);
}

// The line a terminal program is using stays as it set it: the console
// does not set the speed or mode of a device it cannot have. The far end
// in packet mode hears of every change of the line's settings once the
// line asks for that (EXTPROC).
TEST_F(QtSerialComponentTest, ALineLockedByATerminalProgramIsLeftAsItIs)
{
    termios line{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &line), 0);
    line.c_lflag |= EXTPROC;
    ASSERT_EQ(::tcsetattr(pty.Slave(), TCSANOW, &line), 0);
    int packetMode = 1;
    ASSERT_EQ(::ioctl(pty.Master(), TIOCPKT, &packetMode), 0);
    QProcess holder;
    ASSERT_EQ(StartHolder(holder, {"--flock", QString::fromStdString(pty.SlaveName())}, device.Folder().Path()),
              "locked");

    ASSERT_TRUE(OpenPort(serial, StateFor(1, "9600,E,7,2")).has_value());
    pollfd farEnd{pty.Master(), POLLIN, 0};
    EXPECT_EQ(::poll(&farEnd, 1, 0), 0) << "the line's settings were changed";

    ASSERT_NO_FATAL_FAILURE(EndHolder(holder));
    packetMode = 0;
    ASSERT_EQ(::ioctl(pty.Master(), TIOCPKT, &packetMode), 0);
}

TEST_F(QtSerialComponentTest, TheOpenPortIsLockedAgainstTerminalPrograms)
{
    OpenWith("9600,N,8,1");
    QProcess whileOpen;
    EXPECT_EQ(StartHolder(whileOpen, {"--flock", QString::fromStdString(pty.SlaveName())}, device.Folder().Path()),
              "busy");
    ASSERT_NO_FATAL_FAILURE(EndHolder(whileOpen));

    ClosePort(serial);
    QProcess afterClose;
    EXPECT_EQ(StartHolder(afterClose, {"--flock", QString::fromStdString(pty.SlaveName())}, device.Folder().Path()),
              "locked");
    ASSERT_NO_FATAL_FAILURE(EndHolder(afterClose));
}

}  // namespace
}  // namespace ostrel

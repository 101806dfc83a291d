// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QSerialPort>

#include "component_fixture.h"
#include "events.h"
#include "line_settings.h"
#include "line_speed.h"
#include "port_setup.h"
#include "port_state.h"
#include "port_target.h"
#include "printers.h"
#include "pty_port.h"
#include "qt_serial_component.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using testing::LineSettings;
using testing::PumpEventsFor;
using testing::PumpEventsUntil;
using testing::QtSerialComponentTest;
using testing::StateFor;

// Drives QtSerialComponent through COM1 on a pseudo-terminal whose far end the test plays with
// pty. Received bytes reach the component only while the Qt event loop runs, so a test writes to
// pty, pumps events until InBufferCount() shows the arrival and only then calls Input(). Output
// needs no pumping and is read straight from pty. Other tests hang up the line, fill it or replace
// the device to check which status, loss or failure is reported and whether the port can be used
// afterwards. The DeviceKind tests at the end check IsPseudoTerminal on device paths alone.
std::string AllByteValues()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The values include NUL, carriage return, line feed, Ctrl-C and the flow control characters 0x11
// and 0x13, which a terminal line not in raw mode would translate, act on or swallow.
TEST_F(QtSerialComponentTest, EveryByteValuePassesUnchangedBothWays)
{
    OpenWith("115200,N,8,1");
    const std::string bytes = AllByteValues();

    ASSERT_TRUE(serial.SetOutput(bytes).Ok());
    EXPECT_EQ(pty.ReadFor(bytes.size(), 1000ms), bytes) << "Output hands the bytes over before it returns";

    ASSERT_TRUE(pty.WriteAll(bytes, 3s));
    ASSERT_TRUE(PumpEventsUntil([&] { return serial.InBufferCount() == 256; }));
    EXPECT_EQ(serial.Input(), bytes);
    EXPECT_EQ(serial.InBufferCount(), 0);
    EXPECT_EQ(serial.Input(), "");
}

TEST_F(QtSerialComponentTest, InputLenLimitsEachRead)
{
    OpenWith("9600,N,8,1");
    // Ten bytes with a limit of 4 come out as 4, 4 and 2: a read returns what is left when that is
    // less than the limit, and an empty string after that.
    ASSERT_TRUE(serial.SetInputLen(4).Ok());

    ASSERT_TRUE(pty.WriteAll("abcdefghij", 3s));
    ASSERT_TRUE(PumpEventsUntil([&] { return serial.InBufferCount() == 10; }));
    EXPECT_EQ(serial.Input(), "abcd");
    EXPECT_EQ(serial.InBufferCount(), 6);
    EXPECT_EQ(serial.Input(), "efgh");
    EXPECT_EQ(serial.Input(), "ij");
    EXPECT_EQ(serial.Input(), "");
}

// A sender faster than the program fills the component's buffer and is then
// held back by the pseudo-terminal; memory stays bounded and every byte
// still arrives, in order, once the program takes them.
TEST_F(QtSerialComponentTest, AFloodIsHeldBackAtTheBoundedBuffer)
{
    OpenWith("115200,N,8,1");
    std::string flood(std::size_t{4} * 1024 * 1024, '\0');
    // As 7 is odd, each block of 256 bytes holds every value once, and i / 256 shifts each block
    // by one against the last: byte 0 is 0 and byte 256 is 1793, stored as 1. Blocks that are lost
    // or swapped therefore show. The pattern repeats only after 65536 bytes.
    for (std::size_t i = 0; i < flood.size(); ++i)
        flood[i] = static_cast<char>(i * 7 + i / 256);
    // Atomic because this thread reads it while the sender still runs; complete can be a plain
    // bool, as it is read only after the join.
    std::atomic<bool> written = false;
    bool complete = false;
    std::thread sender([&] {
        complete = pty.WriteAll(flood, 60s);
        written = true;
    });

    // The checks up to the join are EXPECT, not ASSERT: an early return would destroy a thread
    // that can still be joined, which ends the whole program.
    EXPECT_TRUE(PumpEventsUntil([&] { return serial.InBufferCount() == ReadBufferBytes; }));
    // Pumps on after the buffer is full, so that a buffer growing past its limit would be seen.
    PumpEventsFor(200);
    EXPECT_EQ(serial.InBufferCount(), ReadBufferBytes);
    EXPECT_FALSE(written) << "the sender was not held back";

    std::string received;
    // The condition does the draining: each Input() makes room in the buffer, and the event loop
    // can then take in more, which lets the sender go on. A timeout is not checked here, since the
    // comparison with flood would fail.
    PumpEventsUntil(
        [&] {
            received += serial.Input();
            return received.size() >= flood.size();
        },
        30000);
    sender.join();
    EXPECT_TRUE(complete);
    received += serial.Input();
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not megabytes of
    // bytes.
    EXPECT_TRUE(received == flood) << received.size() << " of " << flood.size() << " bytes, or not in order";
}

TEST_F(QtSerialComponentTest, SettingsWrittenWhileOpenTakeEffectAtOnce)
{
    OpenWith("9600,N,8,1");

    ASSERT_TRUE(serial.SetSettings("19200,O,8,2").Ok());

    const termios line = LineSettings(pty);
    EXPECT_EQ(cfgetospeed(&line), B19200);
    // Linux's pseudo-terminal driver clears PARENB and keeps eight data bits whatever it is asked,
    // so odd parity is judged by PARODD, which it leaves in place.
    EXPECT_NE(line.c_cflag & PARODD, 0u);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
}

TEST_F(QtSerialComponentTest, RefusedSettingsKeepTheStoredOnes)
{
    ASSERT_TRUE(serial.SetSettings("19200,N,8,2").Ok());
    // Only three fields, so it is refused as a whole. Had its 9600 been stored, the open below
    // would set B9600 and not B19200.
    const SerialStatus refused = serial.SetSettings("9600,N,8");
    EXPECT_EQ(refused.Number, InvalidPropertyValue);
    EXPECT_EQ(refused.Description, "Invalid property value");

    ASSERT_TRUE(serial.SetCommPort(1).Ok());
    ASSERT_TRUE(serial.SetPortOpen(true).Ok());

    const termios line = LineSettings(pty);
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
}

// On a closed port only sending is an error; reading finds nothing and closing does nothing. On an
// open port, choosing another port or opening again is refused and leaves the port open as it was.
TEST_F(QtSerialComponentTest, PropertiesThatNeedTheRightPortState)
{
    EXPECT_EQ(serial.SetOutput("x").Number, PortNotOpen);
    EXPECT_EQ(serial.InBufferCount(), 0);
    EXPECT_EQ(serial.Input(), "");
    EXPECT_TRUE(serial.SetPortOpen(false).Ok()) << "closing a closed port is fine";

    const SerialStatus noDevice = serial.SetCommPort(0);
    EXPECT_EQ(noDevice.Number, DeviceUnavailable);
    EXPECT_EQ(noDevice.Description, "Device unavailable");
    // The refused number reads back as 0 here, unlike the refused move on an open port below,
    // which keeps 1.
    EXPECT_EQ(serial.CommPort(), 0);

    OpenWith("9600,N,8,1");
    const SerialStatus moved = serial.SetCommPort(2);
    EXPECT_EQ(moved.Number, PortAlreadyOpen);
    EXPECT_EQ(moved.Description, "Port already open");
    EXPECT_EQ(serial.CommPort(), 1);
    EXPECT_EQ(serial.SetPortOpen(true).Number, PortAlreadyOpen);
    EXPECT_TRUE(serial.PortOpen());
}

TEST_F(QtSerialComponentTest, AVanishedDeviceClosesThePortOnce)
{
    OpenWith("9600,N,8,1");
    // The component's own QSerialPort, found as its child object, so that the errors it signals
    // can be counted from outside.
    auto* port = serial.findChild<QSerialPort*>();
    ASSERT_NE(port, nullptr);
    int errors = 0;
    QObject::connect(port, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError)
            ++errors;
    });

    // Leaves unread bytes in the buffer at the hang-up: they are dropped with the port, so that
    // InBufferCount() and Input() find nothing afterwards.
    ASSERT_TRUE(pty.WriteAll("left over", 3s));
    ASSERT_TRUE(PumpEventsUntil([&] { return serial.InBufferCount() > 0; }));
    device.Line().HangUp();

    EXPECT_TRUE(PumpEventsUntil([&] { return !serial.PortOpen(); }));
    // Gives a port that goes on signalling errors after it was closed the time to push the count
    // over the limit below.
    PumpEventsFor(100);
    EXPECT_FALSE(serial.PortOpen());
    EXPECT_EQ(serial.InBufferCount(), 0);
    EXPECT_EQ(serial.Input(), "");
    EXPECT_LT(errors, 10) << "the read errors of a vanished device must stop";
    EXPECT_EQ(serial.SetOutput("x").Number, PortNotOpen);
}

// The far end goes away while the fixture still holds the old slave, so the
// replacement gets another name, as a USB adapter plugged back in often does.
TEST_F(QtSerialComponentTest, ALostPortIsToldOnceAndOpensAgainWhereItsLinkNowLeads)
{
    OpenWith("19200,N,8,1");
    Pty replacement = testing::OpenPty();
    ASSERT_NE(replacement.SlaveName(), pty.SlaveName());
    device.Line().HangUp();
    ASSERT_TRUE(PumpEventsUntil([&] { return !serial.PortOpen(); }));

    const std::optional<PortLoss> loss = serial.TakeLoss();
    ASSERT_TRUE(loss.has_value());
    EXPECT_EQ(loss->Device, "./COM1 → " + pty.SlaveName());
    EXPECT_FALSE(loss->Reason.empty());
    EXPECT_FALSE(serial.TakeLoss().has_value()) << "a loss is told once";
    // COM1 still leads to the slave that was hung up, so opening again fails until the link is
    // changed.
    EXPECT_FALSE(serial.SetPortOpen(true).Ok()) << "the old device is gone";

    // Points COM1 at the replacement. Neither port number nor settings are set again, so the open
    // that follows must use the stored 19200,N,8,1 and look up the link afresh.
    ASSERT_TRUE(replacement.Publish(device.Folder().Path() / "COM1"));
    ASSERT_TRUE(serial.SetPortOpen(true).Ok());
    EXPECT_EQ(testing::OutputBaudRate(replacement.Slave()), 19200u) << "the same settings";
    ASSERT_TRUE(replacement.WriteAll("after", 3s));
    ASSERT_TRUE(PumpEventsUntil([&] { return serial.InBufferCount() == 5; }));
    EXPECT_EQ(serial.Input(), "after");

    ClosePort(serial);
    PumpEventsFor(50);
    EXPECT_FALSE(serial.TakeLoss().has_value()) << "closing the port is no loss";
}

TEST_F(QtSerialComponentTest, APortInUseInThisProgramIsUnavailable)
{
    OpenWith("9600,N,8,1");
    QtSerialComponent second;
    const Declarations state = StateFor(1);

    // A port in use is a warning and not fatal, and the second component can open it with the same
    // declarations once the first has closed it.
    const auto failure = OpenPort(second, state);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  1");

    ClosePort(serial);
    EXPECT_EQ(OpenPort(second, state), std::nullopt) << "closing frees the port";
}

// The far end stopped reading: a send that cannot be handed over in time
// must not go out later. What it reports is what went on the line.
TEST_F(QtSerialComponentTest, ATimedOutSendLeavesNothingQueued)
{
    OpenWith("9600,N,8,1");
    const std::string telegram = "ABCDEFGHI";
    std::size_t sent = 0;
    SerialStatus status;
    // Nobody reads the far end, so sends succeed until the line is full and one fails; status then
    // holds that failure and sent the number of whole telegrams before it. The cap ends the loop
    // if the line never fills.
    while ((status = serial.SetOutput(telegram)).Ok() && sent < 1'000'000)
        ++sent;
    ASSERT_FALSE(status.Ok()) << "the line never filled";
    ASSERT_TRUE(status.Number == WriteFailed || status.Number == PartlySent) << status.Number << status.Description;

    // Reading what the successful sends promised also makes room on the line, so that MARK can be
    // sent.
    std::string line = pty.ReadFor(sent * telegram.size(), 10000ms);
    ASSERT_GE(line.size(), sent * telegram.size()) << "every send reported as done went out";
    // Anything of the failed telegram still queued would go out ahead of MARK and be counted in
    // part.
    ASSERT_TRUE(serial.SetOutput("MARK").Ok());
    // Reads one byte at a time so as to stop right at MARK, for 100 reads of at most 100 ms, about
    // ten seconds in all.
    for (int reads = 0; !line.ends_with("MARK") && reads < 100; ++reads)
        line += pty.ReadFor(1, 100ms);
    ASSERT_TRUE(line.ends_with("MARK"));

    // What lies between the whole telegrams and the four bytes of MARK. With 100 telegrams sent
    // and 907 bytes read, 907 - 900 - 4 leaves 3 bytes, which must be "ABC" and be reported as 3
    // of 9.
    const std::size_t part = line.size() - sent * telegram.size() - 4;
    // WriteFailed promises that no byte went out, so a caller may send again; PartlySent means 1
    // to 8 of the 9 did.
    if (status.Number == WriteFailed) {
        EXPECT_EQ(part, 0u) << "reported as not sent, yet it went out: " << status.Description;
    } else {
        EXPECT_GT(part, 0u);
        EXPECT_LT(part, telegram.size());
        EXPECT_EQ(status.Description, "Operation timed out; " + std::to_string(part) + " of 9 bytes had gone out");
    }
    for (std::size_t i = 0; i < sent; ++i)
        ASSERT_EQ(line.substr(i * telegram.size(), telegram.size()), telegram) << "telegram " << i;
    EXPECT_EQ(line.substr(sent * telegram.size(), part), telegram.substr(0, part));
}

// A pseudo-terminal has no modem lines, nor have some adapters' drivers:
// DTR and RTS asked for are no failure, and the line goes on sending.
TEST_F(QtSerialComponentTest, ModemLinesOnAPortWithoutThemAreNoFailure)
{
    OpenWith("9600,N,8,1");
    for (const bool raised : {true, false}) {
        SCOPED_TRACE(raised ? "raised" : "lowered");
        const SerialStatus dtr = serial.SetDTREnable(raised);
        EXPECT_TRUE(dtr.Ok()) << dtr.Number << " " << dtr.Description;
        const SerialStatus rts = serial.SetRTSEnable(raised);
        EXPECT_TRUE(rts.Ok()) << rts.Number << " " << rts.Description;
        // Sent after each change, to show that a modem line request the device cannot carry out
        // leaves the port open and working.
        ASSERT_TRUE(serial.SetOutput("U").Ok());
        EXPECT_EQ(pty.ReadFor(1, 1000ms), "U");
    }
}

// Only a pseudo-terminal may ignore the framing it is told. An adapter whose
// driver does not answer the modem-line question must not run with the
// wrong framing; the pty plays such an adapter when told it is none.
TEST_F(QtSerialComponentTest, RefusedFramingIsAFailureUnlessThePortIsAPseudoTerminal)
{
    // The second argument replaces the test for a pseudo-terminal; answering false makes the
    // component treat this pty as a real adapter.
    QtSerialComponent adapter(nullptr, [](const std::string&) { return false; });
    const auto failure = OpenPort(adapter, StateFor(1, "9600,E,7,1"));
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->Fatal);
    EXPECT_EQ(failure->Message, "Unexpected error # 8015 occured: Could not set comm state");
    // rfind with position 0 matches only at the start, so this checks the prefix; the next check
    // wants a reason after it.
    EXPECT_EQ(failure->Detail.rfind("./COM1 → " + pty.SlaveName() + ": ", 0), 0u) << failure->Detail;
    EXPECT_GT(failure->Detail.size(), ("./COM1 → " + pty.SlaveName() + ": ").size()) << "the details say why";
    EXPECT_FALSE(adapter.PortOpen());

    // The fixture's component, with the usual test for a pseudo-terminal, opens the same port with
    // the same framing. This also shows that the failed open did not keep the device.
    OpenWith("9600,E,7,1");
}

TEST(DeviceKind, PseudoTerminalSlavesAreToldFromOtherDevices)
{
    const Pty pty = testing::OpenPty();
    EXPECT_TRUE(IsPseudoTerminal(pty.SlaveName()));
    EXPECT_FALSE(IsPseudoTerminal("/dev/null"));
    EXPECT_FALSE(IsPseudoTerminal("/dev/ptmx"));
    // Lies in the slaves' own folder but is the multiplexer that hands out masters, so the folder
    // alone cannot decide.
    EXPECT_FALSE(IsPseudoTerminal("/dev/pts/ptmx"));
    EXPECT_FALSE(IsPseudoTerminal("/dev/pts/no-such-device"));
}

TEST(DeviceKind, APseudoTerminalOutsideDevPtsIsToldByItsMajorNumber)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a device node outside /dev/pts";
    const Pty pty = testing::OpenPty();
    const testing::TempFolder dir;
    // The word struct is needed, since the function stat hides the type of the same name.
    struct stat slave { };
    ASSERT_EQ(::stat(pty.SlaveName().c_str(), &slave), 0);
    const std::string alias = (dir.Path() / "ttyAlias").string();
    // A second node with the slave's device number, under a path that says nothing of /dev/pts, so
    // only the number can give it away.
    ASSERT_EQ(::mknod(alias.c_str(), S_IFCHR | 0600, slave.st_rdev), 0) << std::strerror(errno);
    EXPECT_TRUE(IsPseudoTerminal(alias)) << "by its major number";
}

}  // namespace
}  // namespace ostrel

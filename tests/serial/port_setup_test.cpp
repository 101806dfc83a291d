#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "line_speed.h"
#include "port_setup.h"
#include "printers.h"
#include "pseudo_terminal.h"
#include "qt_serial_component.h"
#include "support/fake_serial.h"

namespace ostrel {
namespace {

using testing::FakeSerial;
using testing::PseudoTerminal;
using testing::TemporaryWorkingDirectory;

// Records every value written and fails the one property named in failAt.
class ScriptedSerial : public FakeSerial {
public:
    std::vector<std::string> Written;
    std::string FailAt;
    SerialStatus Failure{CommStateFailed, "Could not set comm state"};

    SerialStatus SetCommPort(std::int16_t p) override { return Record(FakeSerial::SetCommPort(p), std::to_string(p)); }
    SerialStatus SetSettings(std::string_view s) override { return Record(FakeSerial::SetSettings(s), std::string(s)); }
    SerialStatus SetHandshaking(int m) override { return Record(FakeSerial::SetHandshaking(m), std::to_string(m)); }
    SerialStatus SetInputLen(int n) override { return Record(FakeSerial::SetInputLen(n), std::to_string(n)); }
    SerialStatus SetRThreshold(int t) override { return Record(FakeSerial::SetRThreshold(t), std::to_string(t)); }
    SerialStatus SetDTREnable(bool e) override { return Record(FakeSerial::SetDTREnable(e), std::to_string(e)); }
    SerialStatus SetRTSEnable(bool e) override { return Record(FakeSerial::SetRTSEnable(e), std::to_string(e)); }
    SerialStatus SetPortOpen(bool o) override { return Record(FakeSerial::SetPortOpen(o), std::to_string(o)); }

private:
    SerialStatus Record(SerialStatus status, const std::string& value)
    {
        Written.push_back(Calls.back() + "=" + value);
        return Calls.back() == FailAt ? Failure : status;
    }
};

Declarations StateFor(std::int32_t port, std::string settings)
{
    Declarations state;
    state.ComPort = port;
    state.ComSettings = std::move(settings);
    return state;
}

const std::vector<std::string> AllWrites = {
    "CommPort=3",   "Settings=19200,E,7,2", "Handshaking=0", "InputLen=0",
    "RThreshold=1", "DTREnable=0",          "RTSEnable=0",   "PortOpen=1",
};

TEST(OpenPortSequence, WritesEveryPropertyInOrderThenOpens)
{
    ScriptedSerial serial;
    serial.Open = false;

    EXPECT_EQ(OpenPort(serial, StateFor(3, "19200,E,7,2")), std::nullopt);
    EXPECT_EQ(serial.Written, AllWrites);
}

TEST(OpenPortSequence, TheFirstFailingWriteEndsTheSequence)
{
    for (std::size_t failing = 0; failing < AllWrites.size(); ++failing) {
        ScriptedSerial serial;
        serial.Open = false;
        serial.FailAt = AllWrites[failing].substr(0, AllWrites[failing].find('='));
        SCOPED_TRACE("failing " + serial.FailAt);

        const auto failure = OpenPort(serial, StateFor(3, "19200,E,7,2"));

        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->Fatal);
        EXPECT_EQ(failure->Message, "Unexpected error # 8015 occured: Could not set comm state");
        EXPECT_EQ(serial.Written, std::vector<std::string>(AllWrites.begin(), AllWrites.begin() + failing + 1));
    }
}

TEST(OpenPortSequence, DeviceUnavailableIsAWarningNamingThePortReadBack)
{
    ScriptedSerial serial;
    serial.FailAt = "PortOpen";
    serial.Failure = {DeviceUnavailable, "Device unavailable"};

    const auto failure = OpenPort(serial, StateFor(7, "9600,N,8,1"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  7");
}

struct LineCase {
    const char* Settings;
    speed_t SpeedCode;
    unsigned long BaudRate;
    tcflag_t ParityKind;  // PARODD and CMSPAR
    bool TwoStopBits;
};

// A pseudo-terminal keeps the rate, the stop bits and the kind of parity it
// is given, but stays at 8 data bits and drops PARENB; the port still opens.
// Each case gets a fresh device, so nothing is left over from the one before.
TEST(PortSetupOnFreshPty, TheLineTakesTheConfiguredSettings)
{
    const LineCase cases[] = {
        {"19200,E,7,2", B19200, 19200, 0, true},     {"9600,O,8,1", B9600, 9600, PARODD, false},
        {"115200,N,8,1", B115200, 115200, 0, false}, {"4800,m,6,2", B4800, 4800, PARODD | CMSPAR, true},
        {"2400,S,5,1", B2400, 2400, CMSPAR, false},  {"250000,N,8,1", testing::CustomSpeedCode(), 250000, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Settings);
        TemporaryWorkingDirectory dir;
        PseudoTerminal pty;
        dir.Link("COM1", pty.SlavePath());
        QtSerialComponent serial;

        ASSERT_EQ(OpenPort(serial, StateFor(1, c.Settings)), std::nullopt);

        const termios line = pty.SlaveTermios();
        EXPECT_EQ(cfgetospeed(&line), c.SpeedCode);
        EXPECT_EQ(pty.SlaveOutputBaudRate(), c.BaudRate);
        EXPECT_EQ(line.c_cflag & (PARODD | CMSPAR), c.ParityKind);
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.TwoStopBits);
        EXPECT_EQ(line.c_cflag & CRTSCTS, 0u) << "no hardware handshake";
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u) << "no XON/XOFF handshake";

        ClosePort(serial);
        EXPECT_FALSE(serial.PortOpen());
    }
}

// The console reaches its port through a COM1 link in its working directory.
class PortSetupOnPty : public ::testing::Test {
protected:
    void SetUp() override { dir.Link("COM1", pty.SlavePath()); }

    TemporaryWorkingDirectory dir;
    PseudoTerminal pty;
    QtSerialComponent serial;
};

TEST_F(PortSetupOnPty, UnavailableDevicesGiveTheWarningWithThePortNumber)
{
    std::filesystem::create_directory(dir.Path() / "folder");
    std::ofstream(dir.Path() / "plain-file") << "not a device";
    dir.Link("COM3", dir.Path() / "nothing-there");
    dir.Link("COM4", dir.Path() / "plain-file");
    dir.Link("COM5", dir.Path() / "folder");
    dir.Link("COM6", "/dev/null");

    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "No contact with COM-Port  0"}, {3, "No contact with COM-Port  3"}, {4, "No contact with COM-Port  4"},
        {5, "No contact with COM-Port  5"}, {6, "No contact with COM-Port  6"},
    };
    for (const auto& [port, message] : cases) {
        SCOPED_TRACE(message);
        const auto failure = OpenPort(serial, StateFor(port, "9600,N,8,1"));

        ASSERT_TRUE(failure.has_value());
        EXPECT_FALSE(failure->Fatal);
        EXPECT_EQ(failure->Message, message);
        EXPECT_FALSE(serial.PortOpen());
    }
}

TEST_F(PortSetupOnPty, AMissingTtySDeviceIsUnavailable)
{
    if (std::filesystem::exists("/dev/ttyS2"))
        GTEST_SKIP() << "this machine has a /dev/ttyS2";

    const auto failure = OpenPort(serial, StateFor(3, "9600,N,8,1"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  3");
}

TEST_F(PortSetupOnPty, BadSettingsAreFatalAndLeaveThePortClosed)
{
    const auto failure = OpenPort(serial, StateFor(1, "9600,N,8"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->Fatal);
    EXPECT_EQ(failure->Message, "Unexpected error # 380 occured: Invalid property value");
    EXPECT_FALSE(serial.PortOpen());
    EXPECT_EQ(serial.CommPort(), 1);
}

TEST_F(PortSetupOnPty, SettingsThePlatformCannotApplyAreFatalAtOpen)
{
    const auto failure = OpenPort(serial, StateFor(1, "9600,N,8,1.5"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->Fatal);
    EXPECT_EQ(failure->Message.rfind("Unexpected error # 8015 occured: ", 0), 0u) << failure->Message;
    EXPECT_FALSE(serial.PortOpen());
}

}  // namespace
}  // namespace ostrel

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "line_speed.h"
#include "printers.h"
#include "pseudo_terminal.h"
#include "serial/port_setup.h"
#include "serial/qt_serial_component.h"
#include "support/fake_serial.h"

namespace ostrel {
namespace {

using testing::FakeSerial;
using testing::PseudoTerminal;
using testing::TemporaryWorkingDirectory;

// Records every value written and fails the one property named in failAt.
class ScriptedSerial : public FakeSerial {
public:
    std::vector<std::string> written;
    std::string failAt;
    SerialStatus failure{CommStateFailed, "Could not set comm state"};

    SerialStatus setCommPort(std::int16_t p) override { return record(FakeSerial::setCommPort(p), std::to_string(p)); }
    SerialStatus setSettings(std::string_view s) override { return record(FakeSerial::setSettings(s), std::string(s)); }
    SerialStatus setHandshaking(int m) override { return record(FakeSerial::setHandshaking(m), std::to_string(m)); }
    SerialStatus setInputLen(int n) override { return record(FakeSerial::setInputLen(n), std::to_string(n)); }
    SerialStatus setRThreshold(int t) override { return record(FakeSerial::setRThreshold(t), std::to_string(t)); }
    SerialStatus setDTREnable(bool e) override { return record(FakeSerial::setDTREnable(e), std::to_string(e)); }
    SerialStatus setRTSEnable(bool e) override { return record(FakeSerial::setRTSEnable(e), std::to_string(e)); }
    SerialStatus setPortOpen(bool o) override { return record(FakeSerial::setPortOpen(o), std::to_string(o)); }

private:
    SerialStatus record(SerialStatus status, const std::string& value)
    {
        written.push_back(calls.back() + "=" + value);
        return calls.back() == failAt ? failure : status;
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
    serial.open = false;

    EXPECT_EQ(OpenPort(serial, StateFor(3, "19200,E,7,2")), std::nullopt);
    EXPECT_EQ(serial.written, AllWrites);
}

TEST(OpenPortSequence, TheFirstFailingWriteEndsTheSequence)
{
    for (std::size_t failing = 0; failing < AllWrites.size(); ++failing) {
        ScriptedSerial serial;
        serial.open = false;
        serial.failAt = AllWrites[failing].substr(0, AllWrites[failing].find('='));
        SCOPED_TRACE("failing " + serial.failAt);

        const auto failure = OpenPort(serial, StateFor(3, "19200,E,7,2"));

        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->fatal);
        EXPECT_EQ(failure->message, "Unexpected error # 8015 occured: Could not set comm state");
        EXPECT_EQ(serial.written, std::vector<std::string>(AllWrites.begin(), AllWrites.begin() + failing + 1));
    }
}

TEST(OpenPortSequence, DeviceUnavailableIsAWarningNamingThePortReadBack)
{
    ScriptedSerial serial;
    serial.failAt = "PortOpen";
    serial.failure = {DeviceUnavailable, "Device unavailable"};

    const auto failure = OpenPort(serial, StateFor(7, "9600,N,8,1"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->fatal);
    EXPECT_EQ(failure->message, "No contact with COM-Port  7");
}

struct LineCase {
    const char* settings;
    speed_t speedCode;
    unsigned long baudRate;
    tcflag_t parityKind;  // PARODD and CMSPAR
    bool twoStopBits;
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
        SCOPED_TRACE(c.settings);
        TemporaryWorkingDirectory dir;
        PseudoTerminal pty;
        dir.link("COM1", pty.slavePath());
        QtSerialComponent serial;

        ASSERT_EQ(OpenPort(serial, StateFor(1, c.settings)), std::nullopt);

        const termios line = pty.slaveTermios();
        EXPECT_EQ(cfgetospeed(&line), c.speedCode);
        EXPECT_EQ(pty.slaveOutputBaudRate(), c.baudRate);
        EXPECT_EQ(line.c_cflag & (PARODD | CMSPAR), c.parityKind);
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(line.c_cflag & CRTSCTS, 0u) << "no hardware handshake";
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u) << "no XON/XOFF handshake";

        ClosePort(serial);
        EXPECT_FALSE(serial.PortOpen());
    }
}

// The console reaches its port through a COM1 link in its working directory.
class PortSetupOnPty : public ::testing::Test {
protected:
    void SetUp() override { dir.link("COM1", pty.slavePath()); }

    TemporaryWorkingDirectory dir;
    PseudoTerminal pty;
    QtSerialComponent serial;
};

TEST_F(PortSetupOnPty, UnavailableDevicesGiveTheWarningWithThePortNumber)
{
    std::filesystem::create_directory(dir.path() / "folder");
    std::ofstream(dir.path() / "plain-file") << "not a device";
    dir.link("COM3", dir.path() / "nothing-there");
    dir.link("COM4", dir.path() / "plain-file");
    dir.link("COM5", dir.path() / "folder");
    dir.link("COM6", "/dev/null");

    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "No contact with COM-Port  0"}, {3, "No contact with COM-Port  3"}, {4, "No contact with COM-Port  4"},
        {5, "No contact with COM-Port  5"}, {6, "No contact with COM-Port  6"},
    };
    for (const auto& [port, message] : cases) {
        SCOPED_TRACE(message);
        const auto failure = OpenPort(serial, StateFor(port, "9600,N,8,1"));

        ASSERT_TRUE(failure.has_value());
        EXPECT_FALSE(failure->fatal);
        EXPECT_EQ(failure->message, message);
        EXPECT_FALSE(serial.PortOpen());
    }
}

TEST_F(PortSetupOnPty, AMissingTtySDeviceIsUnavailable)
{
    if (std::filesystem::exists("/dev/ttyS2"))
        GTEST_SKIP() << "this machine has a /dev/ttyS2";

    const auto failure = OpenPort(serial, StateFor(3, "9600,N,8,1"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->fatal);
    EXPECT_EQ(failure->message, "No contact with COM-Port  3");
}

TEST_F(PortSetupOnPty, BadSettingsAreFatalAndLeaveThePortClosed)
{
    const auto failure = OpenPort(serial, StateFor(1, "9600,N,8"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->fatal);
    EXPECT_EQ(failure->message, "Unexpected error # 380 occured: Invalid property value");
    EXPECT_FALSE(serial.PortOpen());
    EXPECT_EQ(serial.CommPort(), 1);
}

TEST_F(PortSetupOnPty, SettingsThePlatformCannotApplyAreFatalAtOpen)
{
    const auto failure = OpenPort(serial, StateFor(1, "9600,N,8,1.5"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->fatal);
    EXPECT_EQ(failure->message.rfind("Unexpected error # 8015 occured: ", 0), 0u) << failure->message;
    EXPECT_FALSE(serial.PortOpen());
}

}  // namespace
}  // namespace ostrel

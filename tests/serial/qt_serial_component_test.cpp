#include <gtest/gtest.h>

#include <string>

#include <QProcess>
#include <QSerialPort>

#include "port_setup.h"
#include "printers.h"
#include "pseudo_terminal.h"
#include "qt_serial_component.h"

namespace ostrel {
namespace {

using testing::PseudoTerminal;
using testing::PumpEventsFor;
using testing::PumpEventsUntil;
using testing::TemporaryWorkingDirectory;

std::string AllByteValues()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

class QtSerialComponentTest : public ::testing::Test {
protected:
    void SetUp() override { dir.Link("COM1", pty.SlavePath()); }

    void OpenWith(const char* settings)
    {
        Declarations state;
        state.ComPort = 1;
        state.ComSettings = settings;
        const auto failure = OpenPort(serial, state);
        ASSERT_FALSE(failure.has_value()) << failure->Message;
    }

    TemporaryWorkingDirectory dir;
    PseudoTerminal pty;
    QtSerialComponent serial;
};

TEST_F(QtSerialComponentTest, EveryByteValuePassesUnchangedBothWays)
{
    OpenWith("115200,N,8,1");
    const std::string bytes = AllByteValues();

    ASSERT_TRUE(serial.SetOutput(bytes).Ok());
    EXPECT_EQ(pty.ReadMaster(bytes.size(), 1000), bytes) << "Output hands the bytes over before it returns";

    pty.WriteMaster(bytes);
    ASSERT_TRUE(PumpEventsUntil([&] { return serial.InBufferCount() == 256; }));
    EXPECT_EQ(serial.Input(), bytes);
    EXPECT_EQ(serial.InBufferCount(), 0);
    EXPECT_EQ(serial.Input(), "");
}

TEST_F(QtSerialComponentTest, InputLenLimitsEachRead)
{
    OpenWith("9600,N,8,1");
    ASSERT_TRUE(serial.SetInputLen(4).Ok());

    pty.WriteMaster("abcdefghij");
    ASSERT_TRUE(PumpEventsUntil([&] { return serial.InBufferCount() == 10; }));
    EXPECT_EQ(serial.Input(), "abcd");
    EXPECT_EQ(serial.InBufferCount(), 6);
    EXPECT_EQ(serial.Input(), "efgh");
    EXPECT_EQ(serial.Input(), "ij");
    EXPECT_EQ(serial.Input(), "");
}

TEST_F(QtSerialComponentTest, SettingsWrittenWhileOpenTakeEffectAtOnce)
{
    OpenWith("9600,N,8,1");

    ASSERT_TRUE(serial.SetSettings("19200,O,8,2").Ok());

    const termios line = pty.SlaveTermios();
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_NE(line.c_cflag & PARODD, 0u);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
}

TEST_F(QtSerialComponentTest, RefusedSettingsKeepTheStoredOnes)
{
    ASSERT_TRUE(serial.SetSettings("19200,N,8,2").Ok());
    const SerialStatus refused = serial.SetSettings("9600,N,8");
    EXPECT_EQ(refused.Number, InvalidPropertyValue);
    EXPECT_EQ(refused.Description, "Invalid property value");

    ASSERT_TRUE(serial.SetCommPort(1).Ok());
    ASSERT_TRUE(serial.SetPortOpen(true).Ok());

    const termios line = pty.SlaveTermios();
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
}

TEST_F(QtSerialComponentTest, PropertiesThatNeedTheRightPortState)
{
    EXPECT_EQ(serial.SetOutput("x").Number, PortNotOpen);
    EXPECT_EQ(serial.InBufferCount(), 0);
    EXPECT_EQ(serial.Input(), "");
    EXPECT_TRUE(serial.SetPortOpen(false).Ok()) << "closing a closed port is fine";

    const SerialStatus noDevice = serial.SetCommPort(0);
    EXPECT_EQ(noDevice.Number, DeviceUnavailable);
    EXPECT_EQ(noDevice.Description, "Device unavailable");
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
    auto* port = serial.findChild<QSerialPort*>();
    ASSERT_NE(port, nullptr);
    int errors = 0;
    QObject::connect(port, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError)
            ++errors;
    });

    pty.WriteMaster("left over");
    ASSERT_TRUE(PumpEventsUntil([&] { return serial.InBufferCount() > 0; }));
    pty.CloseMaster();

    EXPECT_TRUE(PumpEventsUntil([&] { return !serial.PortOpen(); }));
    PumpEventsFor(100);
    EXPECT_FALSE(serial.PortOpen());
    EXPECT_EQ(serial.InBufferCount(), 0);
    EXPECT_EQ(serial.Input(), "");
    EXPECT_LT(errors, 10) << "the read errors of a vanished device must stop";
    EXPECT_EQ(serial.SetOutput("x").Number, PortNotOpen);
}

TEST_F(QtSerialComponentTest, APortInUseInThisProgramIsUnavailable)
{
    OpenWith("9600,N,8,1");
    QtSerialComponent second;
    Declarations state;
    state.ComPort = 1;
    state.ComSettings = "9600,N,8,1";

    const auto failure = OpenPort(second, state);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  1");

    ClosePort(serial);
    EXPECT_EQ(OpenPort(second, state), std::nullopt) << "closing frees the port";
}

// Another program holds the device, reached through a link of another name
// in another directory: both must still see one device.
TEST_F(QtSerialComponentTest, APortHeldByAnotherProgramIsUnavailable)
{
    TemporaryWorkingDirectory otherDir;
    otherDir.Link("COM4", pty.SlavePath());
    QProcess holder;
    holder.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
    holder.start(PORT_HOLDER, {"1"});
    ASSERT_TRUE(holder.waitForReadyRead(5000)) << holder.errorString().toStdString();
    ASSERT_EQ(holder.readLine().trimmed().toStdString(), "open");

    Declarations state;
    state.ComPort = 4;
    state.ComSettings = "9600,N,8,1";
    const auto failure = OpenPort(serial, state);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  4");

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(OpenPort(serial, state), std::nullopt) << "the port is free once the other program ends";
}

}  // namespace
}  // namespace ostrel

#include <gtest/gtest.h>

#include <fstream>

#include "pseudo_terminal.h"
#include "serial/port_device.h"

namespace ostrel {
namespace {

using testing::TemporaryWorkingDirectory;

class PortDevicePathTest : public ::testing::Test {
protected:
    TemporaryWorkingDirectory dir;
};

TEST_F(PortDevicePathTest, AComEntryInTheCurrentDirectoryWins)
{
    dir.link("COM3", "/dev/ttyUSB0");
    std::ofstream(dir.path() / "COM4").put('x');
    dir.link("COM5", dir.path() / "nothing-there");

    EXPECT_EQ(PortDevicePath(3), (dir.path() / "COM3").string());
    EXPECT_EQ(PortDevicePath(4), (dir.path() / "COM4").string());
    EXPECT_EQ(PortDevicePath(5), (dir.path() / "COM5").string()) << "a dangling link still names the port";
}

TEST_F(PortDevicePathTest, WithoutAnEntryTheNumberCountsTtySFromZero)
{
    dir.link("COM2", "/dev/ttyUSB0");

    EXPECT_EQ(PortDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(PortDevicePath(3), "/dev/ttyS2");
    EXPECT_EQ(PortDevicePath(20), "/dev/ttyS19") << "COM2 must not stand for COM20";
}

TEST_F(PortDevicePathTest, NumbersBelowOneNameNoDevice)
{
    dir.link("COM0", "/dev/ttyUSB0");

    EXPECT_EQ(PortDevicePath(0), "");
    EXPECT_EQ(PortDevicePath(-1), "");
}

}  // namespace
}  // namespace ostrel

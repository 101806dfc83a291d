// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <fstream>

#include "port_device.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

using testing::WorkFolder;

// Checks how a port number becomes a device path: an entry COMn in the current directory wins,
// otherwise the number maps to a ttyS device. The work folder has to be the current directory for
// its links to count.
class PortDevicePathTest : public ::testing::Test {
protected:
    WorkFolder dir;
};

TEST_F(PortDevicePathTest, AComEntryInTheCurrentDirectoryWins)
{
    dir.Link("COM3", "/dev/ttyUSB0");
    std::ofstream(dir.Path() / "COM4").put('x');
    // The path returned is the entry itself, not its target, so the target need not exist.
    dir.Link("COM5", dir.Path() / "nothing-there");

    EXPECT_EQ(PortDevicePath(3), (dir.Path() / "COM3").string());
    EXPECT_EQ(PortDevicePath(4), (dir.Path() / "COM4").string());
    EXPECT_EQ(PortDevicePath(5), (dir.Path() / "COM5").string()) << "a dangling link still names the port";
}

TEST_F(PortDevicePathTest, WithoutAnEntryTheNumberCountsTtySFromZero)
{
    dir.Link("COM2", "/dev/ttyUSB0");

    EXPECT_EQ(PortDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(PortDevicePath(3), "/dev/ttyS2");
    EXPECT_EQ(PortDevicePath(20), "/dev/ttyS19") << "COM2 must not stand for COM20";
}

TEST_F(PortDevicePathTest, NumbersBelowOneNameNoDevice)
{
    // Present on purpose: even an existing entry must not make 0 valid.
    dir.Link("COM0", "/dev/ttyUSB0");

    EXPECT_EQ(PortDevicePath(0), "");
    EXPECT_EQ(PortDevicePath(-1), "");
}

}  // namespace
}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "console_fixture.h"

namespace ostrel::blackbox {
namespace {

// Starts the console under faulty or unusual conditions and checks which window comes first, a
// message box or the main window, and how the program goes on from there. A missing or bad
// configuration ends it with status 1 once the box is answered, while a missing port only costs a
// warning. The configuration is written before the console starts, and the box has to be answered
// before the next step can be seen.
class StartUp : public ConsoleOnX {
protected:
    // A failure at start-up: a box and no window, then the end after OK.
    void ExpectBoxThenStatusOne()
    {
        const auto box = desktop->WaitForWindow(BoxTitle);
        ASSERT_TRUE(box) << "no message box";
        EXPECT_FALSE(desktop->HasWindow(MainTitle));
        desktop->PressReturn(*box);
        EXPECT_EQ(console->WaitForExit(5s), 1);
    }
};

TEST_F(StartUp, WithoutConfigurationFileShowsABoxAndEndsWithStatusOne)
{
    StartConsole();
    ASSERT_NO_FATAL_FAILURE(ExpectBoxThenStatusOne());
}

TEST_F(StartUp, BadSettingsShowABoxAndEndWithStatusOne)
{
    // The node is up first, so the parity letter X is the one thing wrong here and the empty log
    // shows that nothing was sent.
    ASSERT_NO_FATAL_FAILURE(StartNode());
    WriteConfiguration("COM1 9600,X,8,1\r\n");
    StartConsole();
    ASSERT_NO_FATAL_FAILURE(ExpectBoxThenStatusOne());
    EXPECT_TRUE(nodeLog.Telegrams("in").empty()) << nodeLog.Text();
}

bool Opens(const char* device)
{
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal of the test.
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// COM3 is ./COM3, missing here, else /dev/ttyS2.
TEST_F(StartUp, MissingPortWarnsThenTheWindowComesUpAndRefusesToSend)
{
    if (Opens("/dev/ttyS2"))
        GTEST_SKIP() << "/dev/ttyS2 exists and opens, so COM3 is not missing on this machine";
    WriteConfiguration("COM3 9600,N,8,1\r\n");
    StartConsole();
    const auto box = desktop->WaitForWindow(BoxTitle);
    ASSERT_TRUE(box) << "no warning box";
    EXPECT_FALSE(desktop->HasWindow(MainTitle));
    desktop->PressReturn(*box);

    const auto shown = desktop->WaitForWindow(MainTitle);
    ASSERT_TRUE(shown) << "the window did not come up after the warning";
    window = *shown;
    Click(controls::Auto);
    ASSERT_NO_FATAL_FAILURE(AnswerBox());
}

// With no session bus named, libdbus would run dbus-launch from PATH to
// start one, a bus that outlives the console; the console needs none.
TEST_F(StartUp, StartsNoSessionBusWhenNoneIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(StartNode());
    WriteConfiguration("COM1 9600,N,8,1\r\n");
    const std::filesystem::path bin = folder.Path() / "bin";
    std::filesystem::create_directory(bin);
    // The script leaves dbus-launch.ran beside itself when run, which is the trace looked for at
    // the end.
    folder.Write("bin/dbus-launch", "#!/bin/sh\ntouch \"$0.ran\"\nexit 1\n");
    std::filesystem::permissions(bin / "dbus-launch", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // bin goes to the front of PATH, so the script is found before an installed dbus-launch.
    StartConsole({"DBUS_SESSION_BUS_ADDRESS", "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
    const auto shown = desktop->WaitForWindow(MainTitle);
    ASSERT_TRUE(shown) << "the console's window did not show";
    window = *shown;
    Click(controls::Auto);
    ASSERT_TRUE(nodeLog.WaitFor("in", "55 04 01 FD 00 00 00 00 AD")) << nodeLog.Text();

    EXPECT_FALSE(std::filesystem::exists(bin / "dbus-launch.ran")) << "dbus-launch was run";
}

// Both displays named and only the X server answering: the console takes
// it, with no platform chosen for it, instead of Qt's abort.
TEST_F(StartUp, TakesTheDisplayThatAnswersWhenTheOtherDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(StartNode());
    WriteConfiguration("COM1 9600,N,8,1\r\n");
    StartConsole({"QT_QPA_PLATFORM", "WAYLAND_DISPLAY=wayland-gone"});
    const auto shown = desktop->WaitForWindow(MainTitle);
    ASSERT_TRUE(shown) << "the console's window did not show: " << testing::FileText(folder.Path() / "console.log");
    window = *shown;
    Click(controls::Auto);
    EXPECT_TRUE(nodeLog.WaitFor("in", "55 04 01 FD 00 00 00 00 AD")) << nodeLog.Text();
}

}  // namespace
}  // namespace ostrel::blackbox

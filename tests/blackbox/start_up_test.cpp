#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "console_fixture.h"

namespace ostrel::blackbox {
namespace {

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
    ASSERT_NO_FATAL_FAILURE(StartNode());
    WriteConfiguration("COM1 9600,X,8,1\r\n");
    StartConsole();
    ASSERT_NO_FATAL_FAILURE(ExpectBoxThenStatusOne());
    EXPECT_TRUE(nodeLog.Telegrams("in").empty()) << nodeLog.Text();
}

bool Opens(const char* device)
{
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

}  // namespace
}  // namespace ostrel::blackbox

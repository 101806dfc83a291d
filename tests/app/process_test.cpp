#include <gtest/gtest.h>

#include <csignal>
#include <termios.h>

#include <QElapsedTimer>
#include <QProcess>

#include "pty_port.h"

namespace ostrel {
namespace {

speed_t LineSpeed(int fd)
{
    termios t{};
    ::tcgetattr(fd, &t);
    return ::cfgetospeed(&t);
}

// The built program, started as an operator starts it, in a folder with
// its configuration and a COM1 link to a pseudo-terminal.
TEST(Program, OpensItsPortAndEndsWithStatusZeroOnSigterm)
{
    testing::PtyPort pty;
    pty.WriteConfiguration("COM1 19200,N,8,1\r\n");
    ASSERT_NE(LineSpeed(pty.Line().Slave()), B19200);

    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(pty.Folder().Path().string()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(OSTREL_PATH, {});
    ASSERT_TRUE(program.waitForStarted(5000));

    QElapsedTimer timer;
    timer.start();
    while (LineSpeed(pty.Line().Slave()) != B19200 && timer.elapsed() < 10000)
        ::usleep(10000);
    EXPECT_EQ(LineSpeed(pty.Line().Slave()), B19200) << "the program set up its port";
    ::usleep(200000);
    EXPECT_EQ(program.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

// Without a display Qt would abort with a core dump and a message about
// platform plugins; the program says what it needs instead.
TEST(Program, WithoutADisplaySaysSoInOneLineAndEndsWithStatusOne)
{
    testing::PtyPort pty;
    pty.WriteConfiguration("COM1 9600,N,8,1\r\n");
    for (const char* platform : {"", "xcb", "wayland"}) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + platform);
        QProcess program;
        program.setWorkingDirectory(QString::fromStdString(pty.Folder().Path().string()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        if (*platform)
            environment.insert("QT_QPA_PLATFORM", platform);
        program.setProcessEnvironment(environment);
        program.start(OSTREL_PATH, {});
        ASSERT_TRUE(program.waitForFinished(10000));

        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_EQ(program.readAllStandardError().toStdString(),
                  "ostrel: needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a "
                  "desktop session, or under a virtual display: xvfb-run -a ostrel\n");
    }
}

}  // namespace
}  // namespace ostrel

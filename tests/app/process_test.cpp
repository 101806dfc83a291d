// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <termios.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QProcess>

#include "child.h"
#include "port_locks.h"
#include "pty_port.h"

namespace ostrel {
namespace {

speed_t LineSpeed(int fd)
{
    termios t{};
    ::tcgetattr(fd, &t);
    return ::cfgetospeed(&t);
}

// The built program started in the pseudo-terminal's folder, as an operator
// starts it, without a display.
void StartOffscreen(QProcess& program, const testing::PtyPort& pty)
{
    program.setWorkingDirectory(QString::fromStdString(pty.Folder().Path().string()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(OSTREL_PATH, {});
}

// The program's configuration asks for 19200 baud.
bool PortSetUp(const testing::PtyPort& pty)
{
    QElapsedTimer timer;
    timer.start();
    while (LineSpeed(pty.Line().Slave()) != B19200 && timer.elapsed() < 10000)
        ::usleep(10000);
    return LineSpeed(pty.Line().Slave()) == B19200;
}

// Standard error until it holds the text or the time is up.
QByteArray ErrorsUntil(QProcess& program, const char* text)
{
    QByteArray errors;
    QElapsedTimer timer;
    timer.start();
    while (!errors.contains(text) && timer.elapsed() < 10000) {
        program.waitForReadyRead(100);
        errors += program.readAllStandardError();
    }
    return errors;
}

// The built program, started as an operator starts it, in a folder with
// its configuration and a COM1 link to a pseudo-terminal.
TEST(Program, OpensItsPortAndEndsWithStatusZeroOnSigterm)
{
    testing::PtyPort pty;
    pty.WriteConfiguration("COM1 19200,N,8,1\r\n");
    ASSERT_NE(LineSpeed(pty.Line().Slave()), B19200);

    QProcess program;
    StartOffscreen(program, pty);
    ASSERT_TRUE(program.waitForStarted(5000));
    EXPECT_TRUE(PortSetUp(pty)) << "the program set up its port";
    ::usleep(200000);
    EXPECT_EQ(program.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

using Variables = std::vector<std::pair<const char*, std::string>>;

// The built program started in folder with none of the display variables
// but these; what it said on standard error, once it ended with status 1.
std::string ErrorsWithoutADisplay(const std::string& folder, const Variables& variables)
{
    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(folder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    for (const auto& [name, value] : variables)
        environment.insert(name, QString::fromStdString(value));
    program.setProcessEnvironment(environment);
    program.start(OSTREL_PATH, {});
    if (!program.waitForFinished(10000)) {
        ADD_FAILURE() << "the program is still running";
        return {};
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    return program.readAllStandardError().toStdString();
}

// Without a display Qt would abort with a core dump and a message about
// platform plugins; the program says what it needs instead.
TEST(Program, WithoutADisplaySaysSoInOneLineAndEndsWithStatusOne)
{
    testing::PtyPort pty;
    pty.WriteConfiguration("COM1 9600,N,8,1\r\n");
    for (const char* platform : {"", "xcb", "wayland"}) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + platform);
        Variables variables;
        if (*platform)
            variables.emplace_back("QT_QPA_PLATFORM", platform);
        EXPECT_EQ(ErrorsWithoutADisplay(pty.Folder().Path().string(), variables),
                  "ostrel: needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a "
                  "desktop session, or under a virtual display: xvfb-run -a ostrel\n");
    }
}

// An X display number no server has here: neither its socket nor its lock.
std::string UnusedDisplay()
{
    int number = 4711;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))
           || std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    return ":" + std::to_string(number);
}

// A display that names no server (a stale variable over ssh, a closed
// session) gets the same one line, naming the variable and its value, and
// status 1; never Qt's abort.
TEST(Program, WithAStaleDisplaySaysWhichInOneLineAndEndsWithStatusOne)
{
    testing::PtyPort pty;
    pty.WriteConfiguration("COM1 9600,N,8,1\r\n");
    const std::string runtime = pty.Folder().Path().string();
    const std::string display = UnusedDisplay();
    const std::string noX = "DISPLAY=" + display + " names no X server that answers";
    const std::string noWayland =
        "WAYLAND_DISPLAY=wayland-gone names no Wayland compositor that answers (none listens on " + runtime
        + "/wayland-gone)";
    struct Case {
        Variables Set;
        std::string Why;
    };
    const Case cases[] = {
        {{{"DISPLAY", display}}, noX},
        {{{"WAYLAND_DISPLAY", "wayland-gone"}}, noWayland},
        {{{"DISPLAY", display}, {"WAYLAND_DISPLAY", "wayland-gone"}}, noX + ", and " + noWayland},
        {{{"DISPLAY", display}, {"QT_QPA_PLATFORM", "wayland"}},
         "QT_QPA_PLATFORM=wayland asks for Wayland, where WAYLAND_DISPLAY is not set"},
        {{{"DISPLAY", "no display"}}, "DISPLAY=no display is not the name of a display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        Variables variables = c.Set;
        variables.emplace_back("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(ErrorsWithoutADisplay(runtime, variables),
                  "ostrel: needs a graphical display, and " + c.Why
                      + "; start it from a desktop session, or under a virtual display: xvfb-run -a ostrel\n");
    }
}

// CPU seconds the process has used, from /proc.
double CpuSeconds(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip;
    double user = 0;
    double system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The device goes away under the running program: it says so on standard
// error and waits for the device on a timer, not in a busy loop; SIGHUP then
// ends it as SIGTERM does.
TEST(Program, TellsALostPortIdlesWhileItIsGoneAndEndsWithStatusZeroOnSighup)
{
    testing::PtyPort pty;
    pty.WriteConfiguration("COM1 19200,N,8,1\r\n");
    QProcess program;
    StartOffscreen(program, pty);
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(PortSetUp(pty)) << "the program set up its port";

    pty.Line().HangUp();
    QByteArray errors = ErrorsUntil(program, "COM-Port 1 lost: ");
    ASSERT_TRUE(errors.contains("COM-Port 1 lost: ")) << errors.toStdString();

    const double cpuBefore = CpuSeconds(program.processId());
    QElapsedTimer timer;
    timer.start();
    ::usleep(2000000);
    const double wall = static_cast<double>(timer.elapsed()) / 1000;
    EXPECT_LT(CpuSeconds(program.processId()) - cpuBefore, wall / 4) << "busy while the port is lost";
    errors += program.readAllStandardError();
    EXPECT_EQ(errors.count("lost: "), 1) << errors.toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGHUP);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

// Start-up stops at its error box for a configuration that is no regular
// file, and a signal still ends it there, with status 0 as at any time.
TEST(Program, ASignalEndsItWhileStartUpWaitsAtItsErrorBox)
{
    const std::pair<int, std::function<void(const testing::TempFolder&)>> cases[] = {
        {SIGTERM,
         [](const testing::TempFolder& f) { ASSERT_EQ(::mkfifo((f.Path() / "ostrel.INT").c_str(), 0600), 0); }},
        {SIGINT, [](const testing::TempFolder& f) { f.Link("ostrel.INT", std::filesystem::path("/dev/zero")); }},
    };
    for (const auto& [signal, make] : cases) {
        testing::PtyPort pty;
        make(pty.Folder());
        QProcess program;
        StartOffscreen(program, pty);
        ASSERT_TRUE(program.waitForStarted(5000));
        const QByteArray errors = ErrorsUntil(program, "not a regular file");
        ASSERT_TRUE(errors.contains("ostrel: Cannot open the configuration file \"ostrel.INT\""))
            << errors.toStdString();
        EXPECT_EQ(program.state(), QProcess::Running) << "the error box waits for the operator";

        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(5000)) << "signal " << signal;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}

// The process holds back or catches all three ending signals: main runs.
bool TakesEndingSignals(qint64 pid)
{
    const auto sets = testing::SignalSetsOf(static_cast<pid_t>(pid));
    return ((sets.Blocked | sets.Caught) & testing::EndingSignalSet()) == testing::EndingSignalSet();
}

bool WaitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        ::usleep(200);
    return done();
}

// A signal at any moment of start-up ends the program with status 0, its
// port closed and its lock file gone: as soon as main runs, once the port
// has opened while the rest of a long configuration is still being read,
// and once the window is up. Every moment is tried with every signal.
TEST(Program, ASignalAtAnyMomentOfStartUpClosesThePortAndLeavesNoLock)
{
    std::string lines = "COM1 19200,N,8,1\r\n";
    for (int line = 0; line < 15000; ++line)
        lines += "' a long configuration, read after the port has opened\r\nx\r\n";
    struct Moment {
        const char* Name;
        std::function<bool(const QProcess&, const testing::PtyPort&)> Reached;
    };
    const Moment moments[] = {
        {"main runs", [](const QProcess& p, const testing::PtyPort&) { return TakesEndingSignals(p.processId()); }},
        {"the port is locked",
         [](const QProcess&, const testing::PtyPort& pty) {
             return !testing::LockFilesOf(pty.Line().SlaveName()).empty();
         }},
        {"the port is set up", [](const QProcess&, const testing::PtyPort& pty) { return PortSetUp(pty); }},
    };
    for (const Moment& moment : moments) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(moment.Name) + ", signal " + std::to_string(signal));
            testing::PtyPort pty;
            pty.WriteConfiguration(lines);
            QProcess program;
            StartOffscreen(program, pty);
            ASSERT_TRUE(program.waitForStarted(5000));
            ASSERT_TRUE(WaitUntil([&] { return moment.Reached(program, pty); }));

            ::kill(static_cast<pid_t>(program.processId()), signal);
            ASSERT_TRUE(program.waitForFinished(10000));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
            const std::string device = pty.Line().SlaveName();
            EXPECT_EQ(testing::LockFilesOf(device), std::vector<std::filesystem::path>{});
            EXPECT_EQ(testing::FlocksOn(device), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace ostrel

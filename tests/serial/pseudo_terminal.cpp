/*
 * Gives the serial tests a pseudo-terminal pair, a scratch working directory and a time-limited
 * way to run the Qt event loop. A test links the slave's path into the scratch directory, lets the
 * component open it and plays the far end through the master. A setup step that fails records a
 * test failure and returns, so the object exists but is not usable.
 */
#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "line_speed.h"

namespace ostrel::testing {

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == -1) {
        ADD_FAILURE() << "openpty failed";
        return;
    }
    slavePath_ = name;
    // On Linux, terminal settings reached through the master are the slave's, so raw mode here
    // stops echo and line-ending translation before anyone opens the slave by name.
    termios raw{};
    ::tcgetattr(master_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master_, TCSANOW, &raw);
}

PseudoTerminal::~PseudoTerminal()
{
    CloseMaster();
    if (slave_ != -1)
        ::close(slave_);
}

termios PseudoTerminal::SlaveTermios() const
{
    termios settings{};
    EXPECT_EQ(::tcgetattr(slave_, &settings), 0);
    return settings;
}

unsigned long PseudoTerminal::SlaveOutputBaudRate() const { return OutputBaudRate(slave_); }

void PseudoTerminal::WriteMaster(std::string_view bytes) const
{
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string PseudoTerminal::ReadMaster(std::size_t count, int timeoutMs) const
{
    std::string received;
    QElapsedTimer clock;
    clock.start();
    // May return more than count: with count 3 and ten bytes waiting, one read takes all ten.
    while (received.size() < count && clock.elapsed() < timeoutMs) {
        pollfd waiting{master_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(timeoutMs - clock.elapsed())) <= 0)
            break;
        char chunk[512];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0)
            break;
        received.append(chunk, static_cast<std::size_t>(n));
    }
    return received;
}

void PseudoTerminal::CloseMaster()
{
    if (master_ != -1)
        ::close(master_);
    // Resetting to -1 lets the destructor call this again after a test already has.
    master_ = -1;
}

TemporaryWorkingDirectory::TemporaryWorkingDirectory() : previous_(std::filesystem::current_path())
{
    if (!dir_.isValid()) {
        ADD_FAILURE() << "no temporary directory";
        return;
    }
    std::filesystem::current_path(dir_.path().toStdString());
    path_ = std::filesystem::current_path();
}

// Runs before dir_ is destroyed, so the process has left the directory when QTemporaryDir removes
// it.
TemporaryWorkingDirectory::~TemporaryWorkingDirectory() { std::filesystem::current_path(previous_); }

void TemporaryWorkingDirectory::Link(const std::string& name, const std::filesystem::path& target) const
{
    std::filesystem::create_symlink(target, path_ / name);
}

bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // done() is called at least twice, the last time for the result, so a predicate with side
    // effects must bear the extra call.
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void PumpEventsFor(int milliseconds)
{
    PumpEventsUntil([] { return false; }, milliseconds);
}

}  // namespace ostrel::testing

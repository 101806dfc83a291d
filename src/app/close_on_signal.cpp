/*
 * Turns SIGINT, SIGTERM and SIGHUP into an immediate exit or, later, an action run by Qt's event
 * loop. One handler serves both phases: until loopRunning is set it ends the process, and
 * afterwards it only writes a byte to a socket pair. A notifier watching the other end reads that
 * byte and runs the action outside signal context.
 */
#include "close_on_signal.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace ostrel {

namespace {

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t loopRunning = 0;

void OnSignal(int)
{
    if (!loopRunning)
        ::_exit(0);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void Install()
{
    struct sigaction handler { };
    handler.sa_handler = OnSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &handler, nullptr);
}

}  // namespace

void EndOnSignalsDuringStartUp() { Install(); }

void CloseOnSignals(std::function<void()> action)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [action = std::move(action)] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
        action();
    });
    // Set only once the pair and its notifier exist, so the handler does not write to an unopened
    // descriptor. If socketpair fails, signals keep their start-up behaviour.
    loopRunning = 1;
    Install();
}

}  // namespace ostrel

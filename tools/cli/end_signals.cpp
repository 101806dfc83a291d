#include "end_signals.h"

namespace ostrel::cli {

namespace {

volatile sig_atomic_t gSignal = 0;

void OnSignal(int number) { gSignal = number; }

sigset_t EndSignals()
{
    sigset_t ends;
    sigemptyset(&ends);
    sigaddset(&ends, SIGINT);
    sigaddset(&ends, SIGTERM);
    return ends;
}

}  // namespace

void CatchEndSignals()
{
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void HoldEndSignalsBack()
{
    const sigset_t ends = EndSignals();
    sigprocmask(SIG_BLOCK, &ends, nullptr);
}

sigset_t MaskWhileWaiting()
{
    sigset_t waiting;
    sigprocmask(SIG_SETMASK, nullptr, &waiting);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);
    return waiting;
}

bool EndRequested() { return gSignal != 0; }

}  // namespace ostrel::cli

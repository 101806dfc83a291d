// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "end_signals.h"

namespace ostrel::cli {

namespace {

// Notes an ending signal in a flag that the tool polls, so the handler does no more than one
// store. The caller installs the handlers, then blocks the signals, then waits with the mask from
// MaskWhileWaiting(), which lets a pending one through. The flag is never cleared, so a request to
// end stays in force.
volatile sig_atomic_t gSignal = 0;

// A closed terminal (SIGHUP) ends a tool as SIGINT and SIGTERM do.
constexpr int Ends[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int number) { gSignal = number; }

sigset_t EndSignals()
{
    sigset_t ends;
    sigemptyset(&ends);
    for (const int end : Ends)
        sigaddset(&ends, end);
    return ends;
}

}  // namespace

void CatchEndSignals()
{
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action { };
    // The action starts zeroed, so SA_RESTART is unset and a wait that a signal interrupts returns
    // instead of resuming.
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int end : Ends)
        sigaction(end, &action, nullptr);
}

void HoldEndSignalsBack()
{
    const sigset_t ends = EndSignals();
    sigprocmask(SIG_BLOCK, &ends, nullptr);
}

sigset_t MaskWhileWaiting()
{
    sigset_t waiting;
    // With no new set given, this only reads the present mask.
    sigprocmask(SIG_SETMASK, nullptr, &waiting);
    for (const int end : Ends)
        sigdelset(&waiting, end);
    return waiting;
}

bool EndRequested() { return gSignal != 0; }

}  // namespace ostrel::cli

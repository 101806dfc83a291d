// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ending_signals.h"

namespace ostrel {

namespace {

// Turns the ending signals into a flag that a tool polls. The handler only stores the number, and
// nothing resets it, so EndRequested stays true. With the signals held back, one that comes stays
// pending until a wait with MaskWhileWaiting lets the handler run.
volatile sig_atomic_t gSignal = 0;

void OnSignal(int number) { gSignal = number; }

}  // namespace

sigset_t EndingSignals()
{
    sigset_t ends;
    sigemptyset(&ends);
    for (const int end : EndingSignalNumbers)
        sigaddset(&ends, end);
    return ends;
}

void CatchEndSignals()
{
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action { };
    // No SA_RESTART among the flags, so a wait is interrupted.
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int end : EndingSignalNumbers)
        sigaction(end, &action, nullptr);
}

void HoldEndSignalsBack()
{
    const sigset_t ends = EndingSignals();
    sigprocmask(SIG_BLOCK, &ends, nullptr);
}

sigset_t MaskWhileWaiting()
{
    sigset_t waiting;
    sigprocmask(SIG_SETMASK, nullptr, &waiting);
    for (const int end : EndingSignalNumbers)
        sigdelset(&waiting, end);
    return waiting;
}

bool EndRequested() { return gSignal != 0; }

}  // namespace ostrel

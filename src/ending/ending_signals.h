// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <signal.h>

namespace ostrel {

// The signals that ask a program to end: a closed terminal (SIGHUP) ends it
// as SIGINT and SIGTERM do. Each program takes them at a point where it can
// close its port first, the console inside its event loop
// (close_on_signal.h), a tool between its waits (below).
inline constexpr int EndingSignalNumbers[] = {SIGINT, SIGTERM, SIGHUP};

// The set of them.
sigset_t EndingSignals();

// For a tool that waits in pselect or ppoll: from now on an ending signal
// only marks that one came (EndRequested), and the tool ends at its next
// chance, tidying up its link. SIGPIPE is ignored: a closed standard output
// must not kill a tool before it tidied up.
void CatchEndSignals();

// From now on the ending signals are held back except while the tool waits
// with MaskWhileWaiting(), so that one never cuts into a write or a line
// being printed.
void HoldEndSignalsBack();

// The signal mask to wait with: the present one, the ending signals let through.
sigset_t MaskWhileWaiting();

// Whether an ending signal came.
bool EndRequested();

}  // namespace ostrel

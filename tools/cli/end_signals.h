// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <signal.h>

namespace ostrel::cli {

// SIGINT, SIGTERM and SIGHUP ask the tool to end: EndRequested() says whether one
// came, and the tool ends at its next chance, tidying up its link. SIGPIPE
// is ignored: a closed standard output must not kill a tool before it tidied
// up.
void CatchEndSignals();

// From now on the ending signals are held back except while the tool waits
// with MaskWhileWaiting(), so that one never cuts into a write or a line
// being printed.
void HoldEndSignalsBack();

// The signal mask to wait with: the present one, the ending signals let through.
sigset_t MaskWhileWaiting();

// Whether an ending signal came.
bool EndRequested();

}  // namespace ostrel::cli

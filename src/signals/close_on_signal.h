// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

namespace ostrel {

// Holds SIGINT, SIGTERM and SIGHUP back until EndOnSignals takes them, so
// that none ends the program before it can close its port. Run first thing
// in main, before any thread starts: every thread inherits the block, and
// only the one that unblocks them later receives them. On Windows the same
// for a console's Ctrl-C, Ctrl-Break, close, log-off and shut-down events.
void HoldEndingSignals();

// From now on SIGINT, SIGTERM and SIGHUP run the action inside whatever
// event loop runs: the polling loop's pump or a box waiting for the
// operator, at start-up as later. One held back since HoldEndingSignals
// runs it at the first turn of an event loop. Needs the application object.
// On Windows the console's events, and the end of the session
// (WM_ENDSESSION), run it.
void EndOnSignals(std::function<void()> action);

}  // namespace ostrel

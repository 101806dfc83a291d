// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

namespace ostrel {

// Holds SIGINT, SIGTERM and SIGHUP back until EndOnSignals takes them, so
// that none ends the program before it can close its port. Run first thing
// in main, before any thread starts: every thread inherits the block, and
// only the one that unblocks them later receives them.
void HoldEndingSignals();

// From now on SIGINT, SIGTERM and SIGHUP run the action inside whatever
// event loop runs: the polling loop's pump or a box waiting for the
// operator, at start-up as later. One held back since HoldEndingSignals
// runs it at the first turn of an event loop. Needs the application object.
void EndOnSignals(std::function<void()> action);

}  // namespace ostrel

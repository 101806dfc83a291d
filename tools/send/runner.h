// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "bus_link.h"
#include "options.h"
#include "script.h"

namespace ostrel::send {

// Sends the one telegram of the command line, and with --wait prints the
// answer; the exit status.
int SendOne(BusLink& bus, const Options& o);

// Runs the steps in order to the first that fails; the exit status.
int RunScript(BusLink& bus, const std::vector<Step>& steps, bool json);

}  // namespace ostrel::send

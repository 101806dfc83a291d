// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

#include "result.h"

namespace ostrel {

// Why the device a port entry leads to belongs to another program and is
// not to be opened, or nothing when it may be. A terminal that is some
// process's controlling terminal is a shell's or a terminal window's, and
// taking it would change its settings and write into it. A pseudo-terminal
// reached through a link older than itself has the number of the one the
// link was made for, handed to another program since that one went.
// /dev/tty is the terminal of whoever opens it.
std::optional<Failure> ForeignTerminal(const std::string& entry, const std::string& device);

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display_check.h"

namespace ostrel {

// A Windows program always has its desktop to show its window on.
std::optional<Failure> MissingDisplayMessage(int, char**) { return std::nullopt; }

// Windows has no session bus of D-Bus's to find.
bool LocalSocketListens(const std::string&) { return false; }

bool SessionBusListens() { return false; }

}  // namespace ostrel

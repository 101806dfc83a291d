// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_refusal.h"

#include "foreign_terminal.h"
#include "lock_file.h"
#include "system_console.h"

namespace ostrel {

// The checks run in this order and the first reason found is returned, so a later check runs only
// while the reason is still empty.
std::string PortRefusal(const std::string& entry, const std::string& device)
{
    std::string reason = SystemConsole(device);
    if (reason.empty())
        reason = ForeignTerminal(entry, device);
    if (reason.empty())
        reason = LockPathFault(device);
    return reason;
}

}  // namespace ostrel

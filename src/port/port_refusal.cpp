// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_refusal.h"

#include "foreign_terminal.h"
#include "lock_file.h"
#include "system_console.h"

namespace ostrel {

std::optional<Failure> PortRefusal(const std::string& entry, const std::string& device)
{
    if (auto console = SystemConsole(device))
        return console;
    if (auto foreign = ForeignTerminal(entry, device))
        return foreign;
    return LockPathFault(device);
}

}  // namespace ostrel

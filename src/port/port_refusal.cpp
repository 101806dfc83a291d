// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_refusal.h"

#include "foreign_terminal.h"
#include "lock_file.h"
#include "system_console.h"

namespace ostrel {

// Asks the device checks in turn and gives the first refusal; TargetRefusal turns that, or a
// target without a device, into a status that names the route.
std::optional<Failure> PortRefusal(const std::string& entry, const std::string& device)
{
    if (auto console = SystemConsole(device))
        return console;
    if (auto foreign = ForeignTerminal(entry, device))
        return foreign;
    return LockPathFault(device);
}

SerialStatus TargetRefusal(const PortTarget& target)
{
    // Covers a folder or plain file too: Device is then empty but Missing stays false, as
    // something is there.
    if (target.Device.empty()) {
        SerialStatus missing = Unavailable(target.Route + ": " + target.Fault);
        missing.Missing = target.Missing;
        return missing;
    }
    const auto refusal = PortRefusal(target.Entry, target.Device);
    if (!refusal)
        return {};
    SerialStatus refused = Unavailable(target.Route + ": " + refusal->Message);
    refused.Refused = true;
    return refused;
}

}  // namespace ostrel

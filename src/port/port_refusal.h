// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

#include "port_target.h"
#include "result.h"
#include "serial_component.h"

namespace ostrel {

// Why the device a port entry leads to is never opened, or nothing when it
// may be: it is the system console (system_console.h), another program's
// terminal (foreign_terminal.h), or its lock path would hold up whoever
// reads it (lock_file.h). Every open of a port asks first, before anything
// opens the device or its lock file: the console's at start-up and after
// a loss, ostrel-send's and ostrel-tap's.
std::optional<Failure> PortRefusal(const std::string& entry, const std::string& device);

// Why a component does not open the device its port number led to, as
// DeviceUnavailable naming the route: there is none there (Missing), or it
// is refused above (Refused). Asked before anything opens the device, since
// opening a terminal can already change what its owner sees. OK when the
// device may be opened.
SerialStatus TargetRefusal(const PortTarget& target);

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_target.h"

#include "port_device.h"

namespace ostrel {

// Windows names its ports itself; there is no entry to follow and nothing
// to tell beyond the port's name.
PortTarget ResolvePortTarget(int port)
{
    const std::string device = PortDevicePath(port);
    if (device.empty())
        return {device, "port " + std::to_string(port), {}, "names no device"};
    const std::string name = "COM" + std::to_string(port);
    return {name, name, device, {}};
}

}  // namespace ostrel

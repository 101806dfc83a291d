// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "options.h"
#include "result.h"
#include "serial_devices.h"

namespace ostrel::port {

// The rule, with comment lines that say what it does and where it goes,
// for an adapter: matched by vendor, product and serial number where it
// tells one, and by its interface where the adapter has more ports than
// this one (several says so). Refused for a device without a USB identity.
Result<std::string> UdevRule(const SerialDevice& device, const std::string& group, bool several);

// ostrel-port udev-rule: the exit status.
int PrintUdevRule(const Options& o);

}  // namespace ostrel::port

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "serial_devices.h"

namespace ostrel::port {

// One block a device, for a terminal of 80 columns: its stable name, then
// its node, USB identity, other links, access, holder and the console's
// refusal, each on lines of their own. pseudoTerminals: whether they were
// asked for, which the line for no device at all tells.
std::string ListingText(const std::vector<SerialDevice>& devices, bool pseudoTerminals);

// A JSON array, one object a device; a field the device does not tell is
// null.
std::string ListingJson(const std::vector<SerialDevice>& devices);

}  // namespace ostrel::port

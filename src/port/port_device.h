// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace ostrel {

// The device a port number names. On Windows \\.\COMn. Elsewhere an entry
// named COMn in the current directory when there is one (usually a link to a
// USB adapter or a pseudo-terminal), else /dev/ttyS(n-1). Empty for a number
// below 1, which names no device.
std::string PortDevicePath(int port);

}  // namespace ostrel

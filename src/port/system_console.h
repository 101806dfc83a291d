// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

#include "result.h"

namespace ostrel {

// Why the device is the system console, where the kernel writes its
// messages and a login may wait, or nothing when it is not: /dev/console
// itself, or a terminal that /sys/class/tty/console/active names ("ttyS0
// tty0": several may be named, the last is the one /dev/console is), and
// while tty0 is named, the virtual console in front, every virtual console.
// Told by device number, whatever name or link leads to the device. Not on
// Windows.
std::optional<Failure> SystemConsole(const std::string& device);

}  // namespace ostrel

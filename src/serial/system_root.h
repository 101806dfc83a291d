// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Where one of the system's own files is looked up: an absolute path such
// as "/sys/class/tty/console/active" as it stands, or under the folder that
// OSTREL_SYSTEM_ROOT names. Only the tests set that variable, to stand in
// for the kernel's files (its console, sysfs, /dev/serial) with their own.
std::string SystemPath(std::string_view path);

}  // namespace ostrel

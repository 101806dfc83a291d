// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>

namespace ostrel {

// Where a file of the system (under /sys, /dev, /proc/...) is looked up:
// under the folder that the environment variable OSTREL_SYSTEM_ROOT names,
// when it is set and not empty, else where it is. For tests only, which
// hand the programs a fake tree of sysfs and udev's links that way.
std::filesystem::path SystemPath(const std::filesystem::path& path);

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testing {

// The lock files QSerialPort leaves for a device in the usual lock folders:
// /dev/pts/3 is LCK..pts_3.
std::vector<std::filesystem::path> LockFilesOf(const std::string& device);

// The lines of /proc/locks on the device's node: "1: FLOCK ADVISORY WRITE
// pid 00:19:6 0 EOF", the node as major:minor:inode of its file system.
std::vector<std::string> FlocksOn(const std::string& device);

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testing {

// The name of the lock file QSerialPort takes for a device: /dev/pts/3 is
// LCK..pts_3.
std::string LockFileName(const std::string& device);

// The lock files QSerialPort leaves for a device in the usual lock folders.
std::vector<std::filesystem::path> LockFilesOf(const std::string& device);

// The lines of /proc/locks on the device's node: "1: FLOCK ADVISORY WRITE
// pid 00:19:6 0 EOF", the node as major:minor:inode of its file system.
std::vector<std::string> FlocksOn(const std::string& device);

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::testing {

// The name of the lock file QSerialPort takes for a device: /dev/pts/3 is
// LCK..pts_3.
std::string LockFileName(const std::string& device);

// The lock files QSerialPort leaves for a device in the usual lock folders.
std::vector<std::filesystem::path> LockFilesOf(const std::string& device);

// Removes the lock files of the device whose process has ended: a test
// killed with its console leaves them, and a later pseudo-terminal of the
// same number would meet them as another program's.
void RemoveLeftLocks(const std::string& device);

// The lines of /proc/locks on the device's node: "1: FLOCK ADVISORY WRITE
// pid 00:19:6 0 EOF", the node as major:minor:inode of its file system.
std::vector<std::string> FlocksOn(const std::string& device);

// An entry at the path QSerialPort takes a device's lock file at
// (/var/lock/LCK..pts_3), made by make and removed again when this goes:
// what any local user can put there. Kept no longer than the device, so
// that no other program's device of that name meets it.
class AtLockPath {
public:
    AtLockPath(const std::string& device, const std::function<void(const std::filesystem::path& path)>& make);
    AtLockPath(const AtLockPath&) = delete;
    AtLockPath& operator=(const AtLockPath&) = delete;
    ~AtLockPath();

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "port_locks.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace ostrel::testing {

// "/dev/pts/3" becomes "LCK..pts_3". The first five characters are cut off unchecked, so the
// device must be given with its "/dev/" prefix.
std::string LockFileName(const std::string& device)
{
    std::string name = device.substr(std::string("/dev/").size());
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

std::vector<std::filesystem::path> LockFilesOf(const std::string& device)
{
    std::vector<std::filesystem::path> found;
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        const std::filesystem::path file = std::filesystem::path(folder) / LockFileName(device);
        std::error_code error;
        // The error_code form does not throw; a folder that cannot be searched counts as holding
        // no lock.
        if (std::filesystem::exists(file, error))
            found.push_back(file);
    }
    return found;
}

namespace {

// A lock file names its holder's process id first.
bool HolderEnded(const std::filesystem::path& file)
{
    std::ifstream lock(file);
    long pid = 0;
    // Signal 0 delivers nothing and only checks the pid. ESRCH means no such process, whereas
    // EPERM means a living one of another user, whose lock must stay. Pids of 0 or below would
    // address process groups, so they are ruled out first.
    return std::filesystem::is_regular_file(file) && lock >> pid && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0
        && errno == ESRCH;
}

}  // namespace

// Locks whose holder still lives, or that name no pid, are kept.
void RemoveLeftLocks(const std::string& device)
{
    for (const auto& file : LockFilesOf(device)) {
        std::error_code ignored;
        if (HolderEnded(file))
            std::filesystem::remove(file, ignored);
    }
}

// The kernel lists a locked file as major:minor:inode, the first two in hex, of the file system
// that holds the device node. The spaces on both sides keep inode 12 from matching 123.
std::vector<std::string> FlocksOn(const std::string& device)
{
    struct stat info { };
    if (::stat(device.c_str(), &info) != 0)
        return {};
    char node[64];
    std::snprintf(node, sizeof node, " %02x:%02x:%llu ", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::vector<std::string> found;
    for (std::string line; std::getline(locks, line);)
        if (line.find(node) != std::string::npos)
            found.push_back(line);
    return found;
}

// The path is handed to make, which decides what to put there; the destructor removes it.
AtLockPath::AtLockPath(const std::string& device, const std::function<void(const std::filesystem::path& path)>& make)
    : path_(std::filesystem::path("/var/lock") / LockFileName(device))
{
    make(path_);
}

AtLockPath::~AtLockPath()
{
    std::error_code ignored;
    // A path that is already gone is no error here.
    std::filesystem::remove(path_, ignored);
}

}  // namespace ostrel::testing

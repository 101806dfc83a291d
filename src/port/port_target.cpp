// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_target.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "lock_file.h"
#include "port_device.h"

namespace fs = std::filesystem;

namespace ostrel {

namespace {

// Unix98 pseudo-terminal slaves take majors 136 to 143.
constexpr unsigned FirstPtySlaveMajor = 136;
constexpr unsigned LastPtySlaveMajor = 143;

// A COMn entry in the working folder is shown as ./COMn, as the operator
// made it.
std::string Shown(const fs::path& path)
{
    std::error_code error;
    if (path.parent_path() == fs::current_path(error))
        return "./" + path.filename().string();
    return path.string();
}

std::string KindOf(const fs::path& device)
{
    std::error_code error;
    if (fs::is_directory(device, error))
        return "not a serial port but a folder";
    if (fs::is_regular_file(device, error))
        return "not a serial port but a file";
    return "not a serial port";
}

// The groups this process runs with: a user just added to a group is in
// it from the next login only.
bool InGroup(gid_t group)
{
    if (::getegid() == group)
        return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Looks an entry up with a reentrant call of the C library, growing the
// buffer while it is too small; getpwuid and getgrgid would hand back one
// static entry that the next look-up overwrites.
template <typename Entry, typename Id, typename Lookup, typename Name>
std::optional<std::string> EntryName(Id id, Lookup lookup, Name name)
{
    std::vector<char> buffer(1024);
    for (;;) {
        Entry entry{};
        Entry* found = nullptr;
        const int error = lookup(id, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found)
            return std::nullopt;
        return std::string(name(*found));
    }
}

std::optional<std::string> UserName(uid_t user)
{
    return EntryName<passwd>(user, ::getpwuid_r, [](const passwd& p) { return p.pw_name; });
}

std::optional<std::string> GroupName(gid_t group)
{
    return EntryName<struct group>(group, ::getgrgid_r, [](const struct group& g) { return g.gr_name; });
}

// A group that gives read and write to its members, other than root's,
// is the way in for this user: on Debian serial adapters belong to the
// group dialout. Elsewhere the owner, group and mode say who may open the
// device, and a udev rule is what changes them.
std::string PermissionHint(const std::string& device, const std::string& ruleCommand)
{
    struct stat info { };
    if (::stat(device.c_str(), &info) != 0)
        return {};
    const std::string groupName = GroupName(info.st_gid).value_or(std::to_string(info.st_gid));
    const std::string ownerName = UserName(info.st_uid).value_or(std::to_string(info.st_uid));
    const bool groupReadsAndWrites = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && info.st_gid != 0;
    if ((groupName == "dialout" || groupReadsAndWrites) && !InGroup(info.st_gid)) {
        const std::string user = UserName(::geteuid()).value_or("$USER");
        return "your user is not in the group " + groupName + ": sudo adduser " + user + " " + groupName
            + ", then log in again";
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    const std::string whose = "the device belongs to user " + ownerName + " and group " + groupName + ", mode " + mode;
    return ruleCommand.empty() ? whose : whose + "; " + ruleCommand + " writes a udev rule that gives it to a group";
}

bool HasOpen(const fs::path& process, const std::string& device)
{
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator(process / "fd", error)) {
        std::error_code ignored;
        if (fs::read_symlink(fd.path(), ignored) == device)
            return true;
    }
    return false;
}

// The kernel keeps the first 15 characters of a program's name.
std::string ProgramName(const fs::path& process)
{
    std::ifstream comm(process / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// One line of /proc/locks names a lock's holder and the file it locks by
// device and inode: "1: FLOCK  ADVISORY  WRITE 4711 00:1a:10 0 EOF". A
// process waiting for the lock is listed as "1: -> FLOCK ...".
std::string LockerOf(const std::string& line, const struct stat& file)
{
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, where;
    fields >> number >> kind;
    if (kind == "->")
        return {};
    fields >> mode >> access >> pid >> where;
    unsigned deviceMajor = 0, deviceMinor = 0;
    unsigned long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%lu", &deviceMajor, &deviceMinor, &inode) != 3)
        return {};
    const bool same = deviceMajor == major(file.st_dev) && deviceMinor == minor(file.st_dev) && inode == file.st_ino;
    // Locks of another pid namespace, or of no one process, carry no usable pid.
    return same && pid.find_first_not_of("0123456789") == std::string::npos && pid != "0" ? pid : std::string{};
}

// The process holding a lock on the device: the program that has it in use,
// where others may merely have it open.
std::string LockHolder(const std::string& device)
{
    struct stat file { };
    if (::stat(device.c_str(), &file) != 0)
        return {};
    const std::string self = std::to_string(::getpid());
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::string pid = LockerOf(line, file);
        if (!pid.empty() && pid != self)
            return pid;
    }
    return {};
}

// The first other process with the device open.
std::string OpenedBy(const std::string& device)
{
    const fs::path self = fs::path("/proc") / std::to_string(::getpid());
    return FirstProcess([&](const fs::path& process) { return process != self && HasOpen(process, device); });
}

std::string Refusal(int errorNumber, const std::string& device, const std::string& ruleCommand)
{
    std::string reason = std::strerror(errorNumber);
    if (errorNumber == EACCES || errorNumber == EPERM) {
        const std::string hint = PermissionHint(device, ruleCommand);
        return hint.empty() ? reason : reason + "; " + hint;
    }
    if (errorNumber == EBUSY)
        return reason + "; " + HeldText(device);
    return reason;
}

}  // namespace

std::string ProcessText(const std::string& pid)
{
    const std::string name = ProgramName(fs::path("/proc") / pid);
    return "process " + pid + (name.empty() ? "" : " (" + name + ")");
}

std::string FirstProcess(const std::function<bool(const fs::path& process)>& test)
{
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
        std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") == std::string::npos && test(process.path()))
            return pid;
    }
    return {};
}

PortTarget ResolvePortTarget(int port)
{
    const std::string path = PortDevicePath(port);
    if (path.empty())
        return {path, "port " + std::to_string(port), {}, "names no device"};
    return ResolveDevicePath(path);
}

PortTarget ResolveDevicePath(const std::string& path)
{
    std::error_code error;
    const fs::path entry(path);
    std::string route = Shown(entry);
    const fs::path device = fs::canonical(entry, error);
    if (error) {
        if (fs::is_symlink(entry, error))
            route += " → " + fs::read_symlink(entry, error).string();
        return {path, route, {}, std::strerror(ENOENT), true};
    }
    if (device != entry)
        route += " → " + device.string();
    if (!fs::is_character_file(device, error))
        return {path, route, {}, KindOf(device)};
    return {path, route, device.string(), {}};
}

std::string OpenFault(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return RefusalText(errno, device);
    const bool terminal = ::isatty(fd);
    ::close(fd);
    return terminal ? HeldText(device) : KindOf(device);
}

std::string RefusalText(int errorNumber, const std::string& device) { return Refusal(errorNumber, device, {}); }

std::string HeldText(const std::string& device)
{
    const std::string holder = HolderText(device);
    return holder.empty() ? "held by another program" : holder;
}

std::string HolderText(const std::string& device)
{
    const std::string locker = LockHolder(device);
    if (!locker.empty())
        return "held by " + ProcessText(locker);
    const std::string opener = OpenedBy(device);
    if (!opener.empty())
        return "held by another program; " + ProcessText(opener) + " has it open";
    return {};
}

std::string LockFileHeldText(const std::string& device)
{
    const std::string holder = LockFileHolder(device);
    return holder.empty() ? std::string()
                          : "held by " + ProcessText(holder) + ", whose lock file is " + LockFilePath(device);
}

// The effective user and groups decide, as for an open.
std::optional<Failure> AccessFault(const std::string& device, const std::string& ruleCommand)
{
    if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
        return std::nullopt;
    return Failure{Refusal(errno, device, ruleCommand)};
}

bool LockDevice(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool IsPseudoTerminal(const std::string& device)
{
    struct stat info { };
    if (::stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned deviceMajor = major(info.st_rdev);
    const bool underPts = device.rfind("/dev/pts/", 0) == 0 && device != "/dev/pts/ptmx";
    return (deviceMajor >= FirstPtySlaveMajor && deviceMajor <= LastPtySlaveMajor) || underPts;
}
}  // namespace ostrel

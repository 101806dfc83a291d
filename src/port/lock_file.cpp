// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lock_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "file_kind.h"

namespace ostrel {

namespace {

// QDir::tempPath(): TMPDIR, else /tmp, cleaned.
std::string TemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp").lexically_normal();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// /dev/pts/3 is LCK..pts_3.
std::string LockFileName(const std::string& device)
{
    std::string name = device.starts_with("/dev/") ? device.substr(5) : device;
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

bool Exists(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0;
}

std::string KindOf(const std::string& path, mode_t mode)
{
    if (!S_ISLNK(mode))
        return FileKind(mode);
    std::error_code error;
    return "a symbolic link (to " + std::filesystem::read_symlink(path, error).string() + ")";
}

// What is wrong with the entry at the lock path, or empty.
std::string EntryFault(const std::string& path, const struct stat& entry)
{
    if (!S_ISREG(entry.st_mode))
        return "is " + KindOf(path, entry.st_mode) + ", not a regular file";
    if (static_cast<std::uintmax_t>(entry.st_size) > MaximumLockFileSize)
        return "is " + std::to_string(entry.st_size) + " bytes long, where a lock file holds at most "
            + std::to_string(MaximumLockFileSize);
    return {};
}

// A lock file's first line is the number of the process that holds it, as
// QSerialPort reads it: at most 63 bytes of it, blanks around it allowed.
// QLockFile writes the program's name on the second line; UUCP-style lock
// files (minicom, lockdev) hold the number alone.
struct LockContent {
    long long Pid = 0;
    std::string Program;
};

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\v\f");
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(" \t\r\v\f") + 1 - first);
}

std::optional<LockContent> ReadLockContent(int fd)
{
    std::array<char, 128> text{};
    const ssize_t got = ::read(fd, text.data(), text.size() - 1);
    if (got <= 0)
        return std::nullopt;
    const std::string content(text.data(), static_cast<std::size_t>(got));
    const std::size_t end = content.find('\n');
    const std::string first = Trimmed(content.substr(0, std::min<std::size_t>(end, 63)));
    char* rest = nullptr;
    const long long pid = std::strtoll(first.c_str(), &rest, 10);
    if (first.empty() || *rest != '\0' || pid <= 0)
        return std::nullopt;
    const std::string second = end == std::string::npos ? std::string() : content.substr(end + 1);
    return LockContent{pid, Trimmed(second.substr(0, second.find('\n')))};
}

// The lock file at the device's lock path, opened without waiting and
// without following a link: the path is in a folder every local user may
// write to.
int OpenLockFile(const std::string& device, struct stat& info)
{
    const std::string path = LockFilePath(device);
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string Lowered(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// As QLockFile judges it: the process runs, and, where the file names its
// program, it is that program. The kernel keeps 15 characters of a
// program's name, and a Qt program may name itself in capitals: in doubt
// the device is held.
bool HolderRuns(const LockContent& lock)
{
    if (lock.Pid == ::getpid() || (::kill(static_cast<pid_t>(lock.Pid), 0) != 0 && errno != EPERM))
        return false;
    std::ifstream comm("/proc/" + std::to_string(lock.Pid) + "/comm");
    std::string running;
    std::getline(comm, running);
    const std::string named = Lowered(lock.Program);
    running = Lowered(running);
    return named.empty() || running.empty() || named.starts_with(running) || running.starts_with(named);
}

}  // namespace

std::string LockFilePath(const std::string& device)
{
    const std::string name = "/" + LockFileName(device);
    for (const std::string& folder :
         {std::string("/var/lock"), std::string("/etc/locks"), std::string("/var/spool/locks"),
          std::string("/var/spool/uucp"), std::string("/tmp"), std::string("/var/tmp"),
          std::string("/var/lock/lockdev"), std::string("/run/lock"), TemporaryFolder()}) {
        std::string file = folder + name;
        if (::access(folder.c_str(), R_OK) == 0 && (Exists(file) || ::access(folder.c_str(), W_OK) == 0))
            return file;
    }
    return {};
}

std::optional<Failure> LockPathFault(const std::string& device)
{
    const std::string path = LockFilePath(device);
    struct stat entry { };
    if (path.empty() || ::lstat(path.c_str(), &entry) != 0)
        return std::nullopt;
    const std::string fault = EntryFault(path, entry);
    if (fault.empty())
        return std::nullopt;
    return Failure{"its lock file " + path + " " + fault
                   + "; a lock file is read before the port is opened, and this one could hold the program up "
                     "for ever or fill its memory: remove it"};
}

std::string UnknownLockFile(const std::string& device)
{
    struct stat info { };
    const int fd = OpenLockFile(device, info);
    if (fd < 0)
        return {};
    const bool unknown = !ReadLockContent(fd).has_value();
    ::close(fd);
    if (!unknown)
        return {};
    const long long age = static_cast<long long>(std::time(nullptr) - info.st_mtime);
    return "a lock file " + LockFilePath(device) + " of unknown content, " + std::to_string(age)
        + " s old; QSerialPort takes it as another program's until it is 30 s old";
}

std::string LockFileHolder(const std::string& device)
{
    struct stat info { };
    const int fd = OpenLockFile(device, info);
    if (fd < 0)
        return {};
    const auto lock = ReadLockContent(fd);
    ::close(fd);
    return lock && HolderRuns(*lock) ? std::to_string(lock->Pid) : std::string();
}

std::string HeldByLockFile(const std::string& device)
{
    const std::string lock = UnknownLockFile(device);
    return lock.empty() ? std::string() : "held by another program: " + lock;
}

}  // namespace ostrel

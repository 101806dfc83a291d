// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "stand_in.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "cli.h"
#include "kept_link.h"
#include "options.h"

namespace ostrel::tap {

namespace {

namespace fs = std::filesystem;

// The tap's link is made under this name and renamed into place.
fs::path NewLink(const fs::path& path) { return fs::path(path).concat(".ostrel-tap-new"); }

Failure Errno(const std::string& what) { return {what + ": " + std::strerror(errno)}; }

// Where a symbolic link leads; empty when path is none.
std::string Target(const fs::path& path)
{
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    return error ? std::string() : target.string();
}

// A link made or renamed is on the disk once its folder is.
void SyncFolder(const fs::path& path)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool Before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A tap's link whose tap is gone: the pseudo-terminal it names is no more,
// or is a newer one that got its number since. A running tap made its
// pseudo-terminal before the link.
bool DeadTapsLink(const fs::path& path)
{
    struct stat link { };
    struct stat device { };
    const std::string target = Target(path);
    if (!target.starts_with("/dev/pts/") || ::lstat(path.c_str(), &link) != 0)
        return false;
    return ::stat(target.c_str(), &device) != 0 || Before(link.st_ctim, device.st_ctim);
}

// Renames the kept link back to path, in one step.
Result<> Restore(const fs::path& kept, const fs::path& path)
{
    if (::rename(kept.c_str(), path.c_str()) != 0)
        return Errno("cannot put " + kept.string() + " back as " + path.string());
    SyncFolder(path);
    return {};
}

}  // namespace

Result<std::string> StandIn::Recover(const fs::path& path)
{
    std::error_code error;
    if (fs::is_symlink(NewLink(path), error))
        fs::remove(NewLink(path), error);
    const fs::path kept = KeptLink(path);
    const std::string keptTarget = Target(kept);
    if (keptTarget.empty())
        return std::string();
    // The tap ended before its own link took the place of the kept one.
    if (Target(path) == keptTarget) {
        fs::remove(kept, error);
        return std::string();
    }
    if (fs::symlink_status(path, error).type() != fs::file_type::not_found && !DeadTapsLink(path))
        return Failure{kept.string() + " is there, the link an ostrel-tap keeps while it stands in for " + path.string()
                       + ", and " + path.string() + " is not the link of a tap that is gone: another tap runs here, or "
                       + path.string() + " was changed since; end that tap, or put back or remove " + kept.string()};
    if (auto restored = Restore(kept, path); !restored)
        return Failure{restored.Error()};
    return "put back " + path.string() + " → " + keptTarget + ", kept as " + kept.string()
        + " by an ostrel-tap that did not end";
}

Result<StandIn> StandIn::Take(const fs::path& path, const std::string& device)
{
    struct stat info { };
    const bool there = ::lstat(path.c_str(), &info) == 0;
    if (there && !S_ISLNK(info.st_mode))
        return Failure{path.string() + " exists and is not a symbolic link; it is left alone"};
    const fs::path kept = KeptLink(path);
    if (there) {
        if (::symlink(Target(path).c_str(), kept.c_str()) != 0)
            return Errno("cannot keep the link " + path.string() + " as " + kept.string());
        SyncFolder(path);
    }
    StandIn standIn(path, device, there);
    const fs::path fresh = NewLink(path);
    if (::symlink(device.c_str(), fresh.c_str()) != 0)
        return Errno("cannot create the link " + fresh.string());
    if (::rename(fresh.c_str(), path.c_str()) != 0) {
        Failure failure = Errno("cannot create the link " + path.string());
        ::unlink(fresh.c_str());
        return failure;
    }
    SyncFolder(path);
    return standIn;
}

StandIn::StandIn(StandIn&& other) noexcept
    : path_(std::exchange(other.path_, {})), device_(std::move(other.device_)), kept_(other.kept_)
{
}

StandIn::~StandIn() { PutBack(); }

void StandIn::PutBack()
{
    if (path_.empty())
        return;
    const fs::path path = std::exchange(path_, {});
    std::error_code error;
    if (kept_)
        PutKeptBack(path);
    else if (Target(path) == device_)
        fs::remove(path, error);
}

// In place of the tap's link, or where nothing is; a link someone else put
// there stays, and the kept one beside it.
void StandIn::PutKeptBack(const fs::path& path) const
{
    const fs::path kept = KeptLink(path);
    const std::string now = Target(path);
    std::error_code error;
    if (now == device_ || fs::symlink_status(path, error).type() == fs::file_type::not_found) {
        if (auto restored = Restore(kept, path); !restored)
            cli::Complain(Program, restored.Error());
    } else if (now == Target(kept)) {
        fs::remove(kept, error);
    } else {
        cli::Complain(Program,
                      path.string() + " was changed while the tap ran; the link that was there is kept as "
                          + kept.string());
    }
}

}  // namespace ostrel::tap

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "foreign_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "port_target.h"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

// /dev/tty is whichever terminal the process that opens it was started
// from: a shell's, a terminal window's.
constexpr unsigned AuxiliaryMajor = 5;
constexpr unsigned OwnTerminalMinor = 0;

// The kernel's encoding of a device number in /proc/PID/stat's tty_nr.
dev_t DecodedTty(unsigned long long tty)
{
    const auto major = static_cast<unsigned>((tty >> 8) & 0xfff);
    const auto minor = static_cast<unsigned>((tty & 0xff) | ((tty >> 12) & 0xfff00));
    return makedev(major, minor);
}

// The fields after the program's name: state, ppid, pgrp, session, tty_nr.
bool ControlledBy(const fs::path& process, dev_t terminal, std::string& session)
{
    std::ifstream file(process / "stat");
    std::string line;
    std::getline(file, line);
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return false;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string state;
    std::string parent;
    std::string group;
    unsigned long long tty = 0;
    if (!(fields >> state >> parent >> group >> session >> tty) || tty == 0)
        return false;
    return DecodedTty(tty) == terminal;
}

// The first process found whose controlling terminal the device is.
std::string ControllingTerminalOf(dev_t terminal)
{
    std::string session;
    const std::string pid =
        FirstProcess([&](const fs::path& process) { return ControlledBy(process, terminal, session); });
    if (pid.empty())
        return {};
    return "the controlling terminal of " + ProcessText(pid) + ", session " + session
        + "; another program's terminal is never taken";
}

// The last link of the chain from the entry: the one that names the device.
fs::path NamingLink(const fs::path& entry)
{
    std::error_code error;
    fs::path link;
    fs::path at = entry;
    for (int hops = 0; hops < 40 && fs::is_symlink(at, error); ++hops) {
        link = at;
        const fs::path target = fs::read_symlink(at, error);
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return link;
}

bool Before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::string ClockTime(const timespec& when)
{
    std::tm local{};
    ::localtime_r(&when.tv_sec, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    char milliseconds[8];
    // tv_nsec is under a second; the bound tells the compiler the text fits.
    std::snprintf(milliseconds, sizeof milliseconds, ".%03ld", when.tv_nsec / 1000000 % 1000);
    return std::string(text) + milliseconds;
}

// A pseudo-terminal's node is made with it, and a link to it after it; a
// link made before the node was made for an earlier one of that number.
std::string StaleLink(const fs::path& entry, const struct stat& device)
{
    const fs::path link = NamingLink(entry);
    struct stat linkInfo { };
    if (link.empty() || ::lstat(link.c_str(), &linkInfo) != 0 || !Before(linkInfo.st_ctim, device.st_ctim))
        return {};
    return "a pseudo-terminal made at " + ClockTime(device.st_ctim) + ", after the link " + link.filename().string()
        + " to it (" + ClockTime(linkInfo.st_ctim)
        + "): its number went to another program since the one the link was made for; a pseudo-terminal is "
          "taken only through a link made after it";
}

}  // namespace

std::optional<Failure> ForeignTerminal(const std::string& entry, const std::string& device)
{
    struct stat info { };
    if (::stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return std::nullopt;
    if (info.st_rdev == makedev(AuxiliaryMajor, OwnTerminalMinor))
        return Failure{"the terminal of whichever program opens it, the one it was started from; another "
                       "program's terminal is never taken"};
    std::string reason = ControllingTerminalOf(info.st_rdev);
    if (reason.empty() && IsPseudoTerminal(device))
        reason = StaleLink(entry, info);
    if (reason.empty())
        return std::nullopt;
    return Failure{std::move(reason)};
}
}  // namespace ostrel

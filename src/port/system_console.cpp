// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "system_console.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "system_root.h"

namespace ostrel {

namespace {

// The kernel's fixed numbers: tty0 (the virtual console in front) and
// tty1 to tty63 on major 4, /dev/console on 5:1.
constexpr unsigned VirtualConsoleMajor = 4;
constexpr unsigned LastVirtualConsole = 63;
constexpr unsigned AuxiliaryMajor = 5;
constexpr unsigned ConsoleMinor = 1;

// A line of a few names; more would be no list of consoles.
constexpr std::streamsize ActiveListLimit = 4096;

const char* const ActiveList = "/sys/class/tty/console/active";

std::vector<std::string> ConsoleNames()
{
    std::ifstream file(SystemPath(ActiveList));
    std::string text(ActiveListLimit, '\0');
    file.read(text.data(), ActiveListLimit);
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::istringstream words(text);
    std::vector<std::string> names;
    for (std::string name; words >> name;)
        names.push_back(name);
    return names;
}

// sysfs gives a terminal's device number as "4:64".
std::optional<dev_t> DeviceNumberOf(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return std::nullopt;
    std::ifstream file(SystemPath("/sys/class/tty/" + name + "/dev"));
    unsigned deviceMajor = 0;
    unsigned deviceMinor = 0;
    char colon = 0;
    if (!(file >> deviceMajor >> colon >> deviceMinor) || colon != ':')
        return std::nullopt;
    return makedev(deviceMajor, deviceMinor);
}

bool IsVirtualConsole(dev_t device)
{
    return major(device) == VirtualConsoleMajor && minor(device) <= LastVirtualConsole;
}

// How the list names the device, or empty when it does not.
std::string ListedAs(dev_t device)
{
    for (const std::string& name : ConsoleNames()) {
        const std::optional<dev_t> number = DeviceNumberOf(name);
        if (number == device)
            return name + " in " + ActiveList;
        if (number == makedev(VirtualConsoleMajor, 0) && IsVirtualConsole(device))
            return name + " in " + ActiveList + ", the virtual console in front";
    }
    return {};
}

}  // namespace

std::optional<Failure> SystemConsole(const std::string& device)
{
    struct stat info { };
    if (::stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return std::nullopt;
    const std::string which =
        info.st_rdev == makedev(AuxiliaryMajor, ConsoleMinor) ? "/dev/console" : ListedAs(info.st_rdev);
    if (which.empty())
        return std::nullopt;
    return Failure{"the system console (" + which
                   + "), where the kernel writes its messages; the system console is never taken as a port"};
}

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "port_refusal.h"
#include "pty_port.h"
#include "system_console.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

std::string NumbersOf(const std::string& device)
{
    struct stat node { };
    if (::stat(device.c_str(), &node) != 0)
        return "none";
    return std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev));
}

// A folder standing in for / while it lives: the kernel's list of its
// consoles and, for each name, sysfs's device number.
class StandInRoot {
public:
    StandInRoot(const std::string& active, const std::map<std::string, std::string>& numbers)
    {
        Write("sys/class/tty/console/active", active);
        for (const auto& [name, number] : numbers)
            Write("sys/class/tty/" + name + "/dev", number + "\n");
        ::setenv("OSTREL_SYSTEM_ROOT", root_.Path().c_str(), 1);
    }
    StandInRoot(const StandInRoot&) = delete;
    StandInRoot& operator=(const StandInRoot&) = delete;
    ~StandInRoot() { ::unsetenv("OSTREL_SYSTEM_ROOT"); }

private:
    void Write(const std::string& file, const std::string& content) const
    {
        fs::create_directories((root_.Path() / file).parent_path());
        std::ofstream(root_.Path() / file) << content;
    }

    testing::TempFolder root_;
};

// The pseudo-terminal stands in for the serial port the kernel writes to.
TEST(SystemConsole, IsToldByDeviceNumberWhereverTheListNamesIt)
{
    const Pty line = testing::OpenPty();
    const std::string pty = NumbersOf(line.SlaveName());
    struct Row {
        const char* Active;
        std::map<std::string, std::string> Numbers;
        std::string Device;
        const char* Said;  // empty: not the system console
    };
    const Row rows[] = {
        {"ttyS0 tty0\n", {{"ttyS0", pty}, {"tty0", "4:0"}}, line.SlaveName(), "ttyS0 in "},
        {"tty0 ttyS0\n", {{"ttyS0", pty}, {"tty0", "4:0"}}, line.SlaveName(), "ttyS0 in "},
        {"hvc0", {{"hvc0", pty}}, line.SlaveName(), "hvc0 in "},
        {"ttyS0\n", {{"ttyS0", "4:64"}}, line.SlaveName(), ""},
        {"ttyS0 ttyS1\n", {{"ttyS1", "4:65"}}, line.SlaveName(), ""},
        {"", {}, line.SlaveName(), ""},
        {"ttyS0 tty0\n", {{"ttyS0", "4:64"}, {"tty0", "4:0"}}, "/dev/tty0", "tty0 in "},
        // tty0 is the virtual console in front, whichever that is.
        {"ttyS0 tty0\n", {{"ttyS0", "4:64"}, {"tty0", "4:0"}}, "/dev/tty2", "tty0 in "},
        {"ttyS0\n", {{"ttyS0", "4:64"}}, "/dev/tty2", ""},
        // /dev/console is the system console whatever the list says.
        {"ttyS0\n", {{"ttyS0", "4:64"}}, "/dev/console", "(/dev/console)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("active \"") + row.Active + "\", " + row.Device);
        if (NumbersOf(row.Device) == "none")
            continue;
        const StandInRoot root(row.Active, row.Numbers);
        const std::string said = SystemConsole(row.Device).value_or(Failure{}).Message;
        if (*row.Said == '\0') {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_TRUE(said.starts_with("the system console (")) << said;
        EXPECT_NE(said.find(row.Said), std::string::npos) << said;
    }
}

// /dev/tty is whichever terminal the program opening it was started from.
TEST(ForeignTerminal, TheTerminalOfWhoeverOpensItIsRefused)
{
    const auto refusal = PortRefusal("/dev/tty", "/dev/tty");
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->Message.starts_with("the terminal of whichever program opens it")) << refusal->Message;
}

}  // namespace
}  // namespace ostrel

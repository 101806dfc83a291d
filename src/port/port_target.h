// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "result.h"

namespace ostrel {

// What a port number leads to, told the way the operator can follow it.
struct PortTarget {
    std::string Entry;   // the path the port number names: a COMn entry, or /dev/ttySn
    std::string Route;   // "./COM1 → /dev/pts/7", or "/dev/ttyS0" when no COM1 entry is there
    std::string Device;  // the character device to open; empty when there is none
    std::string Fault;   // why there is none
    // Nothing is where the entry leads (no such file, or a link that leads
    // nowhere): a device unplugged, or one that was never there.
    bool Missing = false;
};

PortTarget ResolvePortTarget(int port);

// The same for a path given as it is: a COMn entry, a device, a link to one.
PortTarget ResolveDevicePath(const std::string& path);

// Why a device that QSerialPort could not open cannot be had, and the fix
// where one is known: missing, denied, held by another program, no terminal.
std::string OpenFault(const std::string& device);

// Why the system refused a device with this error number, and the fix where
// one is known (the group the device belongs to).
std::string RefusalText(int errorNumber, const std::string& device);

// Names the program holding a lock on the device, or else one that has it
// open, when one can be found.
std::string HeldText(const std::string& device);

// The same, but empty when no such program can be found: for a look at a
// device that is not being opened.
std::string HolderText(const std::string& device);

// "held by process 4711 (cutecom), whose lock file is /var/lock/LCK..ttyUSB0"
// when a running program's QSerialPort lock file holds the device; empty
// otherwise. Asked by the tools, which take no such file themselves, after
// their own lock.
std::string LockFileHeldText(const std::string& device);

// Why this user may not open the device for reading and writing, in the
// words RefusalText gives when an open is refused; nothing when the user may.
// Asked of the system without opening the device: opening a serial device
// raises its modem lines, which resets many a board. ruleCommand, when
// given, is named as the way to a group where the device's own has no
// access to give.
std::optional<Failure> AccessFault(const std::string& device, const std::string& ruleCommand = {});

// "process 4711 (picocom)": a process by its pid and the name the kernel
// keeps for it (not on Windows).
std::string ProcessText(const std::string& pid);

// The pid of the first process that test accepts, given its folder in
// /proc; empty when none does. Only this user's processes can be seen
// unless it is root (not on Windows).
std::string FirstProcess(const std::function<bool(const std::filesystem::path& process)>& test);

// Takes the advisory lock that terminal programs (picocom, minicom, this
// console, ostrel-tap) take on the device they use and see each other's by;
// false when another program holds it. The lock lasts while any descriptor
// of this open of the device does.
bool LockDevice(int fd);

// A pseudo-terminal slave, found by its major number or its place under
// /dev/pts; it has no line, so framing it is told changes nothing.
bool IsPseudoTerminal(const std::string& device);

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "result.h"

namespace ostrel {

// A lock file holds a process number, a program's and a host's name and
// two ids: a few hundred bytes at most.
inline constexpr std::uintmax_t MaximumLockFileSize = 4096;

// Where QSerialPort takes its lock file for a device, as it chooses: the
// first of its lock folders that holds the file or may take it (/dev/pts/3
// is /var/lock/LCK..pts_3). Empty when none may. Not on Windows.
std::string LockFilePath(const std::string& device);

// Why the device's lock path is not to be used, or nothing when it may be.
// QSerialPort opens and reads a lock file that is there without a bound
// and without giving up: a FIFO would hold it for ever, a link to
// /dev/zero fill its memory. Lock folders such as /run/lock are open to
// every local user, so the path is looked at, without following it, before
// QSerialPort opens the port: only a regular file of at most
// MaximumLockFileSize bytes, or none, will do.
std::optional<Failure> LockPathFault(const std::string& device);

// QSerialPort's lock file for a device holds the locking process's number.
// One whose content names no process is taken as another program's until
// it is 30 s old (QLockFile's rule), which from outside looks like a port
// held by nobody. Says so, with the file and its age; empty when there is
// no such file.
std::string UnknownLockFile(const std::string& device);

// The number of the running process, not this one, that QSerialPort's lock
// file for the device names: the console's, CuteCom's, minicom's. A
// program that runs as root is not kept out by the exclusive open, so the
// tools look at the lock file too, as QSerialPort does. Empty when no
// running program holds it (a lock file left by one that ended is not).
std::string LockFileHolder(const std::string& device);

// "held by another program: " and the above, or empty: what such a lock
// file means to whoever wants the device.
std::string HeldByLockFile(const std::string& device);

}  // namespace ostrel

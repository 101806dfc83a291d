// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace ostrel {

// QSerialPort's lock file for a device holds the locking process's number.
// One whose content names no process is taken as another program's until
// it is 30 s old (QLockFile's rule), which from outside looks like a port
// held by nobody. Says so, with the file and its age; empty when there is
// no such file.
std::string UnknownLockFile(const std::string& device);

// "held by another program: " and the above, or empty: what such a lock
// file means to whoever wants the device.
std::string HeldByLockFile(const std::string& device);

}  // namespace ostrel

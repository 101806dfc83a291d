// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The exit statuses of every program of the project, the console's and
// each tool's, so that a script reads them one way.
namespace ostrel::status {

inline constexpr int Done = 0;      // ended as asked; also after --help and --version
inline constexpr int Failed = 1;    // the port, the link, the display or what the program runs failed
inline constexpr int BadUsage = 2;  // the arguments, or a file they name, were refused

}  // namespace ostrel::status

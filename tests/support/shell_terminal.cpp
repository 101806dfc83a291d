// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell_terminal.h"

#include <sstream>
#include <string>

#include "temp_folder.h"
#include "wait.h"

namespace ostrel::testing {

// Starts sh as leader of a new session, so that the pseudo-terminal it opens becomes its
// controlling terminal, then polls line settings and /proc until stty has run and sleep has
// replaced the shell.
termios SettingsOf(const Pty& pty)
{
    termios t{};
    ::tcgetattr(pty.Slave(), &t);
    return t;
}

bool Cooked(const termios& settings) { return (settings.c_lflag & ICANON) != 0 && (settings.c_lflag & ECHO) != 0; }

ShellTerminal::ShellTerminal(const Pty& pty)
    : shell_(Launch{{"setsid", "sh", "-c", "exec <>" + pty.SlaveName() + "; stty sane; exec sleep 600"},
                    EnvironmentWith({})})
{
}

bool ShellTerminal::Ready(const Pty& pty) const
{
    return WaitUntil([&] { return Cooked(SettingsOf(pty)) && HasIt(); });
}

// The fields after the program's name: state, ppid, pgrp, session, tty_nr.
bool ShellTerminal::HasIt() const
{
    const std::string stat = FileText("/proc/" + std::to_string(shell_.Pid()) + "/stat");
    // The name may itself hold spaces or parentheses, so the fields are counted from the last one.
    const std::size_t nameEnd = stat.rfind(')');
    if (stat.find("(sleep)") == std::string::npos || nameEnd == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    long terminal = 0;
    // From " S 1 50 50 34817" this skips S, 1, 50 and 50 and keeps 34817; 0 means no controlling
    // terminal, and a failed read gives 0 too.
    fields >> skipped >> skipped >> skipped >> skipped >> terminal;
    return terminal != 0;
}

}  // namespace ostrel::testing

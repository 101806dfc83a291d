// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <termios.h>

#include "child.h"
#include "pty.h"

namespace ostrel::testing {

// The line's settings as the slave side has them.
termios SettingsOf(const Pty& pty);

// As a shell keeps its terminal: canonical input, echo on.
bool Cooked(const termios& settings);

// A shell's terminal: a program in a session of its own with the
// pseudo-terminal as its controlling terminal, the line cooked and echoing.
class ShellTerminal {
public:
    explicit ShellTerminal(const Pty& pty);

    // The shell has taken the terminal and cooked it.
    bool Ready(const Pty& pty) const;

private:
    bool HasIt() const;

    Child shell_;
};

}  // namespace ostrel::testing

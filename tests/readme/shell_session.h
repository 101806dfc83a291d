// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child.h"

namespace ostrel::readme {

// A command line the shell ran, as its history has it, and its status.
struct CommandStatus {
    int Status = 0;
    std::string Command;
};

// One interactive bash, without line editing and without start-up files,
// given text on its standard input as a user pastes it into a terminal.
// After each command line its prompt writes the line's status into a file
// of the work folder, and after each pasted text a marker line of its own.
// Standard output and error go into one file there. Everything the shell
// started ends with it.
class ShellSession {
public:
    // Returns once the shell reads its input; throws std::runtime_error if
    // it does not start.
    ShellSession(const std::filesystem::path& start, const std::filesystem::path& work,
                 const testing::Environment& environment);
    ~ShellSession();
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;

    // The text, then the marker that it has ended, numbered.
    void Paste(const std::string& text, int number);
    // The statuses of the command lines of the text pasted under that
    // number, once the shell has come to its marker; nothing before.
    std::optional<std::vector<CommandStatus>> Statuses(int number) const;
    // What the shell and its programs wrote so far.
    std::string Output() const;

private:
    void End();

    std::filesystem::path statusFile_;
    std::filesystem::path outputFile_;
    int input_ = -1;
    std::optional<testing::Child> shell_;
};

}  // namespace ostrel::readme

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::testing {

using Environment = std::vector<std::string>;

// This process's environment with the given NAME=value entries put in
// place of any of the same name; an entry "NAME" alone takes NAME out.
Environment EnvironmentWith(const std::vector<std::string>& changes);

struct Launch {
    std::vector<std::string> Argv;  // argv[0] is looked up on PATH
    Environment Variables;
    std::filesystem::path Folder{};  // empty: the test's own
    std::filesystem::path Output{};  // stdout goes here; empty: nowhere
    std::filesystem::path Errors{};  // stderr goes here; empty: where stdout goes
    int Descriptor3 = -1;            // handed to the child as its fd 3
    // The child leads a process group of its own, as a shell makes of a
    // terminal's foreground job, so that SignalGroup can play Ctrl-C.
    bool OwnProcessGroup = false;
    int Input = -1;  // handed to the child as its stdin; -1: /dev/null
};

// A program the test started. One still running when this goes is killed,
// so a failing test leaves nothing behind.
class Child {
public:
    explicit Child(const Launch& launch);  // throws std::runtime_error if it cannot start
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t Pid() const { return pid_; }
    bool Running();
    void Signal(int signal);
    // The signal to every process of the child's group, as a terminal sends
    // Ctrl-C (SIGINT) to its foreground job; needs OwnProcessGroup.
    void SignalGroup(int signal);
    // The exit status, 128 + the signal if a signal ended it; nothing if it
    // is still running after the limit.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);

private:
    bool Reap(int options);

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The signals a process holds back and those it has a handler for, as
// /proc/PID/status lists them: bit n - 1 stands for signal n.
struct SignalSets {
    std::uint64_t Blocked = 0;
    std::uint64_t Caught = 0;
};
SignalSets SignalSetsOf(pid_t pid);

// SIGINT, SIGTERM and SIGHUP as such a set.
std::uint64_t EndingSignalSet();

struct Outcome {
    std::optional<int> Status;  // nothing: killed at the limit
    std::string Out;
    std::string Err;
};

// Runs a short command to its end, killed if it outlasts the limit.
Outcome Run(const std::vector<std::string>& argv, const Environment& environment, std::chrono::milliseconds limit);

}  // namespace ostrel::testing

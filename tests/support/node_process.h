// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"

namespace ostrel::testing {

// The built simulated node as a child process, started in a folder. Its
// stdout goes to node.log there and its stderr to node.err, rather than to
// pipes: a node that logs every telegram of a flood would otherwise stall
// on a full pipe nobody reads while the test drives the console.
// A node's arguments when it serves behind link: "--link LINK", then the
// options.
std::vector<std::string> BehindLink(const std::filesystem::path& link, const std::vector<std::string>& options = {});

class NodeProcess {
public:
    // program: the built ostrel-node.
    NodeProcess(const std::filesystem::path& program, const std::filesystem::path& folder,
                const std::vector<std::string>& args);

    bool Running() { return child_.Running(); }
    // SIGSTOP and SIGCONT stand for a node that hangs and goes on.
    void Signal(int signal) { child_.Signal(signal); }
    pid_t Pid() const { return child_.Pid(); }

    // Everything the node has printed so far.
    std::string Log() const;
    std::string Errors() const;
    std::vector<std::string> LogLines() const;

    // Waits until the node serves at its link: its ready line, "ostrel-node:
    // node 4 on ..." or "ostrel-avrbus: nodes 4,5 on ...". The failure tells
    // what it wrote.
    ::testing::AssertionResult Ready(std::chrono::milliseconds within = std::chrono::seconds(20)) const;

    // Waits until a line of the log holds the text; false once the time is up.
    bool WaitForLine(const std::string& text, std::chrono::milliseconds within = std::chrono::seconds(5)) const;

    // Waits for the node to end by itself; its exit status, or nothing if it
    // is still running when the time is up.
    std::optional<int> Wait(std::chrono::milliseconds within = std::chrono::seconds(5));

    // Asks the node to end with SIGTERM, also a stopped one, and waits for it.
    // A node flooding under the sanitizers on two busy cores takes seconds
    // to reach its end.
    std::optional<int> Terminate(std::chrono::milliseconds within = std::chrono::seconds(30));

private:
    std::string program_;
    std::filesystem::path logPath_;
    std::filesystem::path errorPath_;
    Child child_;
};

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace ostrel::testing {

// The console's end of a line, opened raw through the link an operator
// would name, for tests that play the console against the simulated node
// or a pseudo-terminal.
class ConsolePort {
public:
    explicit ConsolePort(const std::filesystem::path& link);
    ~ConsolePort() { Close(); }
    ConsolePort(const ConsolePort&) = delete;
    ConsolePort& operator=(const ConsolePort&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Whether the line took every byte.
    bool Write(std::span<const std::uint8_t> bytes) const;
    // Writes what the line takes now, without waiting; how many bytes.
    std::size_t WriteWhatFits(std::span<const std::uint8_t> bytes) const;

    // Up to n bytes; fewer if the deadline passed or the line hung up.
    std::vector<std::uint8_t> Read(std::size_t n, std::chrono::steady_clock::time_point deadline);
    bool HungUp() const { return hungUp_; }

private:
    int fd_;
    bool hungUp_ = false;
};

}  // namespace ostrel::testing

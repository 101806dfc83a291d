// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace ostrel::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting forever.
int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// O_NOCTTY keeps the line from becoming the test's controlling terminal. Raw mode stops echo and
// newline translation, so binary bytes pass unaltered. A failed open leaves fd_ at -1, which
// IsOpen reports.
ConsolePort::ConsolePort(const std::filesystem::path& link) : fd_(::open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    termios raw{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(fd_, TCSANOW, &raw);
    }
}

void ConsolePort::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second Close, such as the destructor's, do nothing.
    fd_ = -1;
}

bool ConsolePort::Write(std::span<const std::uint8_t> bytes) const
{
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The line is non-blocking only for this one write; the old flags return afterwards so that Write
// waits again. A full line makes write fail, which counts as 0 bytes.
std::size_t ConsolePort::WriteWhatFits(std::span<const std::uint8_t> bytes) const
{
    const int flags = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    ::fcntl(fd_, F_SETFL, flags);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// With the deadline already past, poll still runs with timeout 0, so bytes already waiting are
// returned.
std::vector<std::uint8_t> ConsolePort::Read(std::size_t n, Clock::time_point deadline)
{
    std::vector<std::uint8_t> got;
    std::array<std::uint8_t, 4096> buffer{};
    while (got.size() < n) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, MillisecondsUntil(deadline)) <= 0)
            break;
        const auto r = ::read(fd_, buffer.data(), std::min(buffer.size(), n - got.size()));
        // Bytes gathered before the hang-up are still returned, and hungUp_ stays set from here
        // on.
        if (r <= 0) {
            hungUp_ = true;
            break;
        }
        got.insert(got.end(), buffer.begin(), buffer.begin() + r);
    }
    return got;
}

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace ostrel::tap {

// The text lines on standard output, never waited for: a reader that stops
// reading (a pager held at a page) must not hold up the line. Lines wait
// here meanwhile, up to a bound; past it, or at the first failure, the text
// output stops with one line on standard error.
class TextOutput {
public:
    explicit TextOutput(int fd);

    void Add(const std::string& line);
    // Hands the system what it takes now.
    void Flush();
    // Waits a moment for the reader to take the rest.
    void Close();
    bool Stopped() const { return stopped_; }

private:
    bool WriteSome(int waitMs);
    void Stop(const std::string& why);

    int fd_;
    std::size_t chunk_;
    std::string pending_;
    bool stopped_ = false;
};

}  // namespace ostrel::tap

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace ostrel::node {

// Time is seconds on a monotonic clock, passed in, so that tests can drive
// these without sleeping.

// Events at a fixed rate from a start time on; the k-th (from 1) is due at
// start + k / rate. Falling behind is made up as fast as the line allows.
class RateClock {
public:
    RateClock(double start, double perSecond) : start_(start), perSecond_(perSecond) { }

    std::uint64_t Due(double now) const;
    void Sent(std::uint64_t n) { sent_ += n; }
    double SecondsUntilNext(double now) const;

private:
    double start_;
    double perSecond_;
    std::uint64_t sent_ = 0;
};

// Never more than bytesPerSecond on average, and never a burst larger than
// the capacity: a line at 9,600 baud does not catch up on idle time.
class TokenBucket {
public:
    TokenBucket(double now, double bytesPerSecond, double capacity);

    // Ten bits a byte on the line; the bucket holds about two milliseconds,
    // two bytes at least.
    static TokenBucket ForBaud(double now, std::uint32_t baud);

    std::uint64_t Available(double now);
    void Spend(std::uint64_t bytes) { tokens_ -= static_cast<double>(bytes); }
    double SecondsUntil(double now, std::uint64_t bytes);

private:
    void Refill(double now);

    double rate_;
    double capacity_;
    double tokens_;
    double last_;
};

}  // namespace ostrel::node

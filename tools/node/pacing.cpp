// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pacing.h"

#include <algorithm>
#include <cmath>

namespace ostrel::node {

std::uint64_t RateClock::Due(double now) const
{
    const double elapsed = std::max(0.0, now - start_);
    // The loop wakes exactly when the next one is due; rounding must not make
    // it a hair early and spin.
    const auto total = static_cast<std::uint64_t>(std::floor(elapsed * perSecond_ + 1e-6));
    return total > sent_ ? total - sent_ : 0;
}

double RateClock::SecondsUntilNext(double now) const
{
    const double next = start_ + static_cast<double>(sent_ + 1) / perSecond_;
    return std::max(0.0, next - now);
}

TokenBucket::TokenBucket(double now, double bytesPerSecond, double capacity)
    : rate_(bytesPerSecond), capacity_(capacity), tokens_(capacity), last_(now)
{
}

TokenBucket TokenBucket::ForBaud(double now, std::uint32_t baud)
{
    const double rate = baud / 10.0;
    // Room for two bytes at least: with one, every wake-up that comes a
    // little late would throw away the fraction of a byte it earned.
    return TokenBucket(now, rate, std::max(2.0, std::floor(rate / 500.0)));
}

void TokenBucket::Refill(double now)
{
    if (now > last_) {
        tokens_ = std::min(capacity_, tokens_ + (now - last_) * rate_);
        last_ = now;
    }
}

std::uint64_t TokenBucket::Available(double now)
{
    Refill(now);
    return tokens_ >= 1.0 ? static_cast<std::uint64_t>(tokens_) : 0;
}

double TokenBucket::SecondsUntil(double now, std::uint64_t bytes)
{
    Refill(now);
    const double want = std::min(capacity_, static_cast<double>(bytes));
    return want <= tokens_ ? 0.0 : (want - tokens_) / rate_;
}

}  // namespace ostrel::node

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>

#include "pacing.h"

namespace ostrel::node {
namespace {

// Checks the two limits on sending: a clock that says how many telegrams are due at a rate, and a
// bucket that holds bytes to a line rate. Times are passed in as seconds, so no test waits. The
// caller reports what it sent with Sent or Spend. The clock makes up for lost time, while the
// bucket saves up very little.
TEST(NodePacing, RateClockIsDueAtItsRateAndMakesUpWhenBehind)
{
    RateClock clock(100.0, 10.0);
    EXPECT_EQ(clock.Due(99.0), 0u);
    EXPECT_EQ(clock.Due(100.05), 0u);
    EXPECT_NEAR(clock.SecondsUntilNext(100.05), 0.05, 1e-9);
    EXPECT_EQ(clock.Due(100.1), 1u);
    clock.Sent(1);
    EXPECT_EQ(clock.Due(100.15), 0u);
    // Ten are due one second after the start, and one has been sent.
    EXPECT_EQ(clock.Due(101.0), 9u);
    clock.Sent(9);
    EXPECT_EQ(clock.Due(101.0), 0u);
    EXPECT_NEAR(clock.SecondsUntilNext(101.0), 0.1, 1e-9);
    EXPECT_EQ(clock.SecondsUntilNext(105.0), 0.0);
}

// A writer that takes all it is given, polled every 100 microseconds the
// way the node's loop would.
std::uint64_t Greedy(TokenBucket& bucket, double from, double to)
{
    std::uint64_t sent = 0;
    for (double t = from; t < to; t += 1e-4) {
        const auto n = bucket.Available(t);
        bucket.Spend(n);
        sent += n;
    }
    return sent;
}

TEST(NodePacing, BucketHoldsTheLineRate)
{
    for (std::uint32_t baud : {9600u, 115200u, 1000000u}) {
        auto bucket = TokenBucket::ForBaud(0.0, baud);
        // A byte takes ten bits on the line with its start and stop bit, so 9600 baud carries 960
        // bytes a second.
        const double rate = baud / 10.0;
        const auto sent = Greedy(bucket, 0.0, 2.0);
        // The allowance above the rate is one full bucket: 2 bytes at 9600 baud, 200 at 1000000.
        EXPECT_LE(sent, 2.0 * rate + std::max(2.0, rate / 500.0)) << baud;
        EXPECT_GE(sent, 2.0 * rate * 0.99) << baud;
    }
}

TEST(NodePacing, IdleTimeIsNotSavedUp)
{
    auto bucket = TokenBucket::ForBaud(0.0, 9600);
    EXPECT_EQ(bucket.Available(10.0), 2u);
    bucket.Spend(2);
    EXPECT_EQ(bucket.Available(10.0), 0u);
    // Nine bytes never fit into a bucket of two, so the wait ends when it is full.
    EXPECT_NEAR(bucket.SecondsUntil(10.0, 9), 2.0 / 960.0, 1e-9);
    EXPECT_NEAR(bucket.SecondsUntil(10.0, 1), 1.0 / 960.0, 1e-9);

    auto fast = TokenBucket::ForBaud(0.0, 1000000);
    EXPECT_EQ(fast.Available(60.0), 200u) << "two milliseconds of the line";
}

}  // namespace
}  // namespace ostrel::node

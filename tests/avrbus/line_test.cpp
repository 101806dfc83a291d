// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "line.h"

namespace ostrel::avrbus {
namespace {

constexpr Cycle ByteTime = 100;

struct Arrival {
    std::size_t Station;
    std::uint8_t Byte;
    bool Garbled;
    Cycle At;
    bool operator==(const Arrival&) const = default;
};

// Runs the line the way the simulation does, a stretch of at most one byte
// time at a time, and notes every byte each station hears.
std::vector<Arrival> Listen(Line& line, Cycle until)
{
    std::vector<Arrival> heard;
    for (Cycle now = 0; now < until;) {
        Cycle next = now + line.CyclesPerByte();
        if (const auto a = line.NextArrival(); a && *a > now)
            next = std::min(next, *a);
        now = next;
        line.Advance(now);
        line.Deliver(now, [&](std::size_t s, const Heard& h) { heard.push_back({s, h.Byte, h.Garbled, now}); });
    }
    return heard;
}

struct Sent {
    std::size_t Station;
    std::uint8_t Byte;
    Cycle At;
};

struct LineCase {
    const char* Name;
    std::size_t Stations;
    std::vector<Sent> Sends;
    std::vector<Arrival> Heard;
    std::uint64_t Collisions;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Name; }

class AvrbusLine : public ::testing::TestWithParam<LineCase> { };

TEST_P(AvrbusLine, DeliversWhatEachStationHears)
{
    const LineCase& c = GetParam();
    Line line(c.Stations, ByteTime);
    for (const Sent& s : c.Sends)
        line.Send(s.Station, s.Byte, s.At);
    EXPECT_EQ(Listen(line, 1000), c.Heard);
    EXPECT_EQ(line.Collisions(), c.Collisions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AvrbusLine,
    ::testing::Values(
        // Ten bit times after it starts, to every station but the sender.
        LineCase{
            "AByteReachesEveryOtherStation", 3, {{1, 0x55, 30}}, {{0, 0x55, false, 130}, {2, 0x55, false, 130}}, 0},
        LineCase{"OneStationsBytesFollowEachOther",
                 2,
                 {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}},
                 {{0, 1, false, 100}, {0, 2, false, 200}, {0, 3, false, 300}},
                 0},
        // One garbled byte for the others, the AND of the two; the senders
        // hear nothing; one collision.
        LineCase{"TwoStationsAtOnceGarbleTheByte",
                 4,
                 {{1, 0xF0, 0}, {2, 0x3C, 60}},
                 {{0, 0x30, true, 160}, {3, 0x30, true, 160}},
                 1},
        LineCase{"OneAfterTheOtherFromTwoStations",
                 3,
                 {{1, 0x11, 0}, {2, 0x22, 100}},
                 {{0, 0x11, false, 100}, {2, 0x11, false, 100}, {0, 0x22, false, 200}, {1, 0x22, false, 200}},
                 0}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ostrel::avrbus

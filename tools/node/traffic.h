// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "telegram.h"

namespace ostrel::node {

// A flood telegram carries its sequence number big-endian in Db1..Db4, so a
// receiver can tell a lost, doubled or reordered one.
wire::Bytes FloodTelegram(std::uint32_t sequence, std::uint8_t to, std::uint8_t from, std::uint8_t command);
std::uint32_t FloodSequence(const wire::Bytes& telegram);

struct LineFaults {
    bool Noise = false;  // 0..3 garbage bytes, never 0x55, before each telegram
    bool Stray = false;  // now and then a lone 0x55 right before a telegram
    std::uint32_t Seed = 1;
    bool WrongChecksum = false;  // every telegram with its checksum one bit off, never 0x55
};

// Puts telegrams on the line the way a poor line would. A stray start byte
// is only placed where the nine bytes from it fail the checksum: otherwise
// a receiver would rightly take it for a telegram and lose the real one,
// and no receiver could be blamed for that.
class LineWriter {
public:
    explicit LineWriter(LineFaults faults) : faults_(faults), random_(faults.Seed) { }

    // Returns the telegram as it went on the line.
    wire::Bytes Append(const wire::Bytes& telegram, std::vector<std::uint8_t>& line);

private:
    void AppendNoise(std::vector<std::uint8_t>& line);
    bool StrayFits(const wire::Bytes& telegram) const;

    LineFaults faults_;
    std::mt19937 random_;
};

}  // namespace ostrel::node

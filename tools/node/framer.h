// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "node_framer.h"
#include "telegram.h"

namespace ostrel::node {

// One nine-byte window the framer took from the stream, good or not.
struct Frame {
    wire::Bytes Bytes{};
    bool Good = false;
};

struct FramerCounts {
    std::uint64_t Good = 0;
    std::uint64_t Bad = 0;    // windows starting with 0x55 whose checksum failed
    std::uint64_t Noise = 0;  // bytes skipped while hunting for a start byte
};

// Cuts a byte stream into telegrams by the firmware's own rules
// (node_framer.h), and counts what it found.
class Framer {
public:
    Framer() { NodeFramerInit(&framer_); }

    std::vector<Frame> Feed(std::span<const std::uint8_t> bytes);
    const FramerCounts& Counts() const { return counts_; }

private:
    NodeFramer framer_;
    FramerCounts counts_;
};

}  // namespace ostrel::node

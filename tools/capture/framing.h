// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "node_framer.h"
#include "record.h"

namespace ostrel::capture {

// Cuts one direction of the line into records by the node's framing rules
// (node_framer.h), so that a capture shows what a node would have taken.
// Every byte lands in exactly one record, in order:
// - a window of nine that the framer takes as a telegram is a telegram
//   record, also with a wrong checksum as long as the framer takes none of
//   its bytes again;
// - bytes the framer skips while hunting for a start byte, and the front of
//   a wrong window up to the start byte the hunt goes on from, are noise,
//   one record for each run of them.
class Framing {
public:
    explicit Framing(Direction way);

    // Bytes that came at time; garbled ones were hit by a collision.
    // Appends the records they completed.
    void Take(std::span<const std::uint8_t> bytes, Timestamp time, std::vector<Record>& out, bool garbled = false);

    // The line went quiet: the noise run so far is a record of its own. The
    // start of a telegram already begun waits for the rest of it.
    void Pause(std::vector<Record>& out);

    // The capture ends: what is left, a begun telegram too, is noise.
    void Finish(std::vector<Record>& out);

private:
    struct Byte {
        std::uint8_t Value;
        Timestamp Time;
        bool Garbled;
    };

    void TakeOne(const Byte& byte, std::vector<Record>& out);
    void LetGo(std::vector<Record>& out);
    void EmitNoise(std::vector<Record>& out);
    void EmitWindow(std::vector<Record>& out);

    Direction way_;
    NodeFramer framer_{};
    std::vector<Byte> window_;  // the bytes the framer holds, with their times
    std::vector<Byte> noise_;   // bytes the framer let go of since the last record
};

}  // namespace ostrel::capture

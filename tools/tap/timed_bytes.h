// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "record.h"

namespace ostrel::tap {

// Bytes of one direction in the order they came, each with the time it
// came at, so that what is recorded late keeps the time it was on the line.
class TimedBytes {
public:
    using Take = std::function<void(std::span<const std::uint8_t> bytes, capture::Timestamp time)>;

    void Append(std::span<const std::uint8_t> bytes, capture::Timestamp time);
    // All of them, in one piece, for a write.
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }
    bool Empty() const { return bytes_.empty(); }
    // Takes the first count of them off and hands them to take, a piece
    // for each time.
    void TakeFront(std::size_t count, const Take& take);

private:
    struct Run {
        std::size_t Count;
        capture::Timestamp Time;
    };

    std::vector<std::uint8_t> bytes_;
    std::deque<Run> runs_;
};

}  // namespace ostrel::tap

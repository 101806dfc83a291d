// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "telegram.h"
#include "traffic.h"

namespace ostrel::node {

// Bytes waiting for the port, and which telegram ends where, so that a
// telegram is reported "out" once the port took its last byte.
class Outbox {
public:
    // The telegram as the line puts it there, after what already waits.
    void Add(const wire::Bytes& telegram, LineWriter& line);
    // Bytes that are no telegram (noise), after what already waits.
    void AddBytes(std::span<const std::uint8_t> bytes);

    std::size_t Waiting() const { return bytes_.size() - head_; }
    std::span<const std::uint8_t> Next() const { return std::span(bytes_).subspan(head_); }
    // The port took n bytes of Next().
    void Consume(std::size_t n);

    // The oldest telegram the port has taken in full since it was last
    // asked, if there is one.
    std::optional<wire::Bytes> TakeWritten();

    // Bytes ever added and ever taken by the port.
    std::uint64_t Queued() const { return queued_; }
    std::uint64_t Written() const { return written_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t queued_ = 0;
    std::deque<std::pair<std::uint64_t, wire::Bytes>> telegrams_;  // where each ends, in bytes queued
};

}  // namespace ostrel::node

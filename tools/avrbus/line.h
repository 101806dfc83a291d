// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace ostrel::avrbus {

// Simulated time, in clock cycles of the AVRs on the bus.
using Cycle = std::uint64_t;

// A byte as a station's receiver takes it off the line.
struct Heard {
    std::uint8_t Byte = 0;
    bool Garbled = false;  // two or more stations drove the line at once
};

// One shared half-duplex line, like RS-485 or open-collector TTL: a byte
// takes ten bit times; what a station sends reaches every other station
// once its stop bit is through; two stations driving at once garble what
// either sent. Stations are numbered from 0; each sends its bytes in order,
// one after the other, from the moment it hands them over.
class Line {
public:
    Line(std::size_t stations, Cycle cyclesPerByte);

    Cycle CyclesPerByte() const { return cyclesPerByte_; }

    // Station `from` has a byte ready to send at cycle `at`.
    void Send(std::size_t from, std::uint8_t byte, Cycle at);

    // Puts on the line every byte that starts before `until`. Call with
    // `until` never more than one byte time ahead of the last Deliver, and
    // only once every station's bytes before it have been handed over.
    void Advance(Cycle until);

    // The earliest moment something may reach a receiver: the end of the
    // byte on the line.
    std::optional<Cycle> NextArrival() const;

    // Bytes whose stop bit is through by `now`: handed to `hear` for every
    // station that did not drive the line meanwhile.
    template <typename Hear>
    void Deliver(Cycle now, Hear&& hear)
    {
        if (burst_ && burst_->End <= now) {
            done_.push_back(std::move(*burst_));
            burst_.reset();
        }
        for (const Burst& b : done_)
            for (std::size_t s = 0; s < queues_.size(); ++s)
                if (!b.Senders[s])
                    hear(s, Heard{b.Byte, b.Garbled});
        done_.clear();
    }

    std::uint64_t Collisions() const { return collisions_; }
    std::size_t Waiting(std::size_t station) const { return queues_[station].size(); }

private:
    struct Pending {
        std::uint8_t Byte;
        Cycle Ready;
    };
    // Bytes on the line that overlap in time, one received byte to all.
    struct Burst {
        std::vector<bool> Senders;
        std::uint8_t Byte = 0;
        Cycle End = 0;
        bool Garbled = false;
    };

    std::optional<std::size_t> NextSender(Cycle until) const;
    void Put(std::size_t station);
    Cycle StartOf(std::size_t station) const;

    Cycle cyclesPerByte_;
    std::vector<std::deque<Pending>> queues_;
    std::vector<Cycle> busyUntil_;
    std::optional<Burst> burst_;
    std::vector<Burst> done_;  // over, not yet delivered
    std::uint64_t collisions_ = 0;
};

}  // namespace ostrel::avrbus

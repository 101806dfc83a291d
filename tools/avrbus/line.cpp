// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "line.h"

#include <algorithm>

namespace ostrel::avrbus {

// Sent bytes wait in one queue per station until Advance puts them on the line in order of their
// start, merging those that overlap into one burst. Put relies on that order, as it compares a
// byte with the latest burst alone. Finished bursts collect in done_ until Deliver hands them out.
Line::Line(std::size_t stations, Cycle cyclesPerByte)
    : cyclesPerByte_(cyclesPerByte), queues_(stations), busyUntil_(stations, 0)
{
}

void Line::Send(std::size_t from, std::uint8_t byte, Cycle at) { queues_[from].push_back({byte, at}); }

// The queue must not be empty. A byte ready at 30 on a station busy until 100 starts at 100.
Cycle Line::StartOf(std::size_t station) const { return std::max(queues_[station].front().Ready, busyUntil_[station]); }

std::optional<std::size_t> Line::NextSender(Cycle until) const
{
    std::optional<std::size_t> next;
    // On equal starts the lower station number goes first.
    for (std::size_t s = 0; s < queues_.size(); ++s)
        if (!queues_[s].empty() && StartOf(s) < until && (!next || StartOf(s) < StartOf(*next)))
            next = s;
    return next;
}

void Line::Advance(Cycle until)
{
    while (const auto s = NextSender(until))
        Put(*s);
}

// Two drivers at once: the low bits win, as on a wired-AND line, and the
// receivers see a framing error.
void Line::Put(std::size_t station)
{
    const Cycle start = StartOf(station);
    const std::uint8_t byte = queues_[station].front().Byte;
    queues_[station].pop_front();
    busyUntil_[station] = start + cyclesPerByte_;
    // At 100 cycles a byte, starts at 0 and 50 form one burst ending at 150; a start exactly at
    // the end opens a new one.
    if (burst_ && start < burst_->End) {
        // A burst counts as one collision, however many bytes join it.
        collisions_ += burst_->Garbled ? 0 : 1;
        burst_->Garbled = true;
        burst_->Byte &= byte;
        burst_->End = std::max(burst_->End, busyUntil_[station]);
    } else {
        if (burst_)
            done_.push_back(std::move(*burst_));
        burst_ = Burst{std::vector<bool>(queues_.size(), false), byte, busyUntil_[station], false};
    }
    burst_->Senders[station] = true;
}

std::optional<Cycle> Line::NextArrival() const
{
    if (!done_.empty())
        return done_.front().End;
    if (!burst_)
        return std::nullopt;
    return burst_->End;
}

}  // namespace ostrel::avrbus

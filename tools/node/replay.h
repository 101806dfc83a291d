// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framing.h"
#include "record.h"
#include "result.h"

namespace ostrel::node {

// The node's side of a captured line played back: the records that reached
// the console (inbound), telegrams and noise alike, each at its captured
// time. The capture's clock starts with the console's first byte when the
// capture begins with what the console sent, else at once. With answer,
// each record instead waits until the console has sent the telegrams
// captured before it, in their order, and follows the last of them by its
// captured delay; a telegram from the console that is not the one waited
// for is passed over and told. Times are seconds of the caller's clock.
class Replay {
public:
    // The records in the capture's order; nothing at its end.
    using Source = std::function<Result<std::optional<capture::Record>>()>;

    Replay(Source source, bool answer, double start);

    // Bytes the console sent, come at now.
    void Heard(std::span<const std::uint8_t> bytes, double now);

    // The records due by now, in the capture's order, at most limit of them.
    std::vector<capture::Record> Due(double now, std::size_t limit = SIZE_MAX);

    // When the next record falls due; nothing while it waits for the
    // console, or at the end.
    std::optional<double> NextDue() const;

    // Every record has been handed out (or the capture could not be read
    // on).
    bool Done() const { return !next_; }
    std::uint64_t Played() const { return played_; }

    // What there is to tell since last asked: telegrams passed over, a
    // capture that could not be read on.
    std::vector<std::string> TakeNotes();

private:
    struct Anchor {
        double At;                // on the caller's clock
        capture::Timestamp Time;  // in the capture
    };
    struct Sent {
        std::vector<std::uint8_t> Bytes;
        double At;
    };

    void Load();
    double DueAt(const capture::Record& record) const;
    bool Matched(const capture::Record& expected);
    bool Ready(double now);

    Source source_;
    bool answer_;
    std::optional<capture::Record> next_;
    std::optional<Anchor> anchor_;
    std::optional<capture::Timestamp> first_;  // the capture's first record, waiting for the console's first byte
    capture::Framing heard_{capture::Direction::Outbound};
    std::deque<Sent> sent_;  // the console's telegrams not yet matched
    std::vector<std::string> notes_;
    std::uint64_t played_ = 0;
};

}  // namespace ostrel::node

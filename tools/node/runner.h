// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <signal.h>

#include "framer.h"
#include "line_capture.h"
#include "node.h"
#include "options.h"
#include "outbox.h"
#include "pacing.h"
#include "pty.h"
#include "replay.h"
#include "report.h"
#include "traffic.h"

namespace ostrel::node {

// The nodes on their pseudo-terminal: reads and answers what comes, scans
// and floods, until a signal, the time or the unplug ends it.
class Runner {
public:
    explicit Runner(Options options);

    // The exit status: 0 for a normal end, 1 when the port failed.
    int Run(Pty pty);

private:
    enum class End { Signal, Time, Unplug, Failure };

    End Loop(const Pty& pty);
    std::optional<End> DueEnd(double now) const;
    bool WaitForPort(const Pty& pty, double now, const sigset_t& waiting);
    void Read(const Pty& pty, double now);
    void Dispatch(const Frame& frame, double now);
    void FollowScan(const Node& node, double now);
    void Queue(const wire::Bytes& telegram) { out_.Add(telegram, line_); }
    void Produce(double now);
    void ProduceScans(double now);
    void ProduceFlood(double now);
    void ProduceReplay(double now);
    bool StartReplay();
    bool Write(const Pty& pty, double now);
    std::size_t Writable(double now);
    void ReportWritten(double now);
    std::optional<double> Wake(double now) const;
    std::optional<double> ProducerWake(double now) const;
    void Print(double now, Way way, const wire::Bytes& t) const;

    bool StartCapture(const Pty& pty);
    void Capture(capture::Direction way, std::span<const std::uint8_t> bytes);

    Options o_;
    Framer framer_;
    std::optional<capture::LineCapture> capture_;
    std::optional<Replay> replay_;
    bool replayTold_ = false;  // "replay done" said
    NodeSet nodes_;
    std::vector<std::optional<RateClock>> scans_;  // one a node, while it scans
    std::optional<RateClock> flood_;
    std::uint64_t floodQueued_ = 0;
    std::optional<std::uint64_t> floodEndsAt_;
    LineWriter line_;
    std::optional<TokenBucket> bucket_;
    Outbox out_;
    Tally tally_;
    double start_ = 0;
    bool portFull_ = false;
};

}  // namespace ostrel::node

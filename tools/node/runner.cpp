// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runner.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "cli.h"
#include "ending_signals.h"
#include "output.h"
#include "pcapng_reader.h"

namespace ostrel::node {

namespace {

// Flood and scan stop producing while this much waits for the port, so a
// port nobody reads neither eats memory nor builds up an hour of backlog.
constexpr std::size_t Backlog = 4096;

// A steady clock, so setting the system time moves no deadline.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

timespec Timeout(double seconds)
{
    // A moment already past becomes a zero timeout, so the wait returns at once. 1.25 seconds
    // splits into tv_sec 1 and tv_nsec 250,000,000.
    const double s = std::max(0.0, seconds);
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(s);
    timeout.tv_nsec = static_cast<long>((s - std::floor(s)) * 1e9);
    return timeout;
}

// An empty wake means nothing is due yet, so the first moment given is taken as it is; an empty t
// changes nothing.
void Earliest(std::optional<double>& wake, std::optional<double> t)
{
    if (t)
        wake = wake ? std::min(*wake, *t) : *t;
}

}  // namespace

Runner::Runner(Options options)
    : o_(std::move(options)), nodes_(o_.Addresses), scans_(o_.Addresses.size()), line_(o_.Faults)
{
}

int Runner::Run(Pty pty)
{
    start_ = Now();
    if (!StartCapture(pty))
        return cli::BadUsage;
    if (!StartReplay())
        return cli::Failed;
    if (o_.Flood)
        flood_.emplace(start_, *o_.Flood);
    if (o_.Baud)
        bucket_ = TokenBucket::ForBaud(start_, *o_.Baud);
    if (o_.Replay)
        Say(std::string(Program) + ": replay of " + *o_.Replay + " on " + o_.Link + " (" + pty.SlaveName() + ")");
    else
        Say(cli::ReadyLine(Program, o_.Addresses, o_.Link, pty.SlaveName()));

    const End end = Loop(pty);
    pty.Close();
    if (capture_)
        capture_->Close();
    if (end == End::Unplug)
        Say("ostrel-node: unplugged");
    tally_.Noise = framer_.Counts().Noise;
    Say(SummaryLine(tally_));
    return end == End::Failure ? cli::Failed : cli::Done;
}

// The line as the console sees it: what it sent is outbound.
bool Runner::StartCapture(const Pty& pty)
{
    if (!o_.Pcapng)
        return true;
    const auto existing = o_.Force ? capture::PcapngWriter::Existing::Replace : capture::PcapngWriter::Existing::Refuse;
    auto capture = capture::LineCapture::Open(*o_.Pcapng, existing, Program, pty.SlaveName());
    if (!capture) {
        cli::ComplainAboutUsage(Program, capture.Error());
        return false;
    }
    capture_.emplace(std::move(capture.Value()));
    return true;
}

// The capture read as the replay goes; main has read it through once
// already, so a failure here means it changed since.
bool Runner::StartReplay()
{
    if (!o_.Replay)
        return true;
    auto reader = capture::PcapngReader::Open(*o_.Replay);
    if (!reader) {
        cli::Complain(Program, reader.Error());
        return false;
    }
    auto shared = std::make_shared<capture::PcapngReader>(std::move(reader.Value()));
    replay_.emplace([shared] { return shared->Next(); }, o_.Answer, start_);
    return true;
}

void Runner::Capture(capture::Direction way, std::span<const std::uint8_t> bytes)
{
    if (capture_ && !bytes.empty())
        capture_->Take(way, bytes, capture::Now());
}

Runner::End Runner::Loop(const Pty& pty)
{
    const sigset_t waiting = MaskWhileWaiting();
    while (true) {
        const double now = Now();
        if (const auto end = DueEnd(now))
            return *end;
        Produce(now);
        if (!Write(pty, now) || !WaitForPort(pty, now, waiting))
            return End::Failure;
    }
}

std::optional<Runner::End> Runner::DueEnd(double now) const
{
    if (EndRequested())
        return End::Signal;
    if (o_.Seconds && now >= start_ + *o_.Seconds)
        return End::Time;
    if (o_.UnplugAfter && now >= start_ + *o_.UnplugAfter)
        return End::Unplug;
    return std::nullopt;
}

// Sleeps until the port has bytes, takes bytes again after it was full, or
// something falls due; false if the waiting itself failed.
bool Runner::WaitForPort(const Pty& pty, double now, const sigset_t& waiting)
{
    // Room to write is asked for only after the port was full. A port with room would otherwise
    // end every sleep at once.
    pollfd fd{pty.Master(), POLLIN, 0};
    if (portFull_)
        fd.events |= POLLOUT;
    const auto wake = Wake(now);
    // Wake gives a point in time; the clock is read afresh because producing and writing have used
    // up part of the wait.
    const timespec timeout = Timeout(wake ? *wake - Now() : 0);
    // The mask applies during the sleep alone. Without a wake time the null timeout sleeps until
    // the port or a signal stirs. An interrupted sleep is no failure: the next round asks DueEnd.
    const int ready = ppoll(&fd, 1, wake ? &timeout : nullptr, &waiting);
    if (ready < 0 && errno != EINTR) {
        cli::Complain(Program, std::string("cannot wait for the port: ") + std::strerror(errno));
        return false;
    }
    if (ready > 0 && (fd.revents & POLLIN))
        Read(pty, Now());
    if (ready > 0 && (fd.revents & POLLOUT))
        portFull_ = false;
    return true;
}

void Runner::Read(const Pty& pty, double now)
{
    std::array<std::uint8_t, 4096> buf{};
    while (true) {
        const auto n = pty.Read(buf);
        if (!n || n.Value() == 0)
            return;
        Capture(capture::Direction::Outbound, std::span(buf).first(n.Value()));
        if (replay_)
            replay_->Heard(std::span(buf).first(n.Value()), now);
        for (const Frame& f : framer_.Feed(std::span(buf).first(n.Value())))
            Dispatch(f, now);
    }
}

void Runner::Dispatch(const Frame& frame, double now)
{
    if (!frame.Good) {
        ++tally_.Bad;
        Print(now, Way::Bad, frame.Bytes);
        return;
    }
    ++tally_.In;
    Print(now, Way::In, frame.Bytes);
    Node* node = replay_ ? nullptr : nodes_.Find(frame.Bytes[1]);
    if (!node) {
        ++tally_.Foreign;
        return;
    }
    Queue(node->Handle(frame.Bytes));
    FollowScan(*node, now);
}

// A node that switched scanning on gets its clock; one that switched it off loses it.
void Runner::FollowScan(const Node& node, double now)
{
    auto& scan = scans_[static_cast<std::size_t>(&node - nodes_.Nodes().data())];
    if (node.State().Scanning && !scan)
        scan.emplace(now, o_.ScanRate);
    else if (!node.State().Scanning)
        scan.reset();
}

void Runner::Produce(double now)
{
    ProduceScans(now);
    ProduceFlood(now);
    ProduceReplay(now);
}

// A telegram record goes out as a telegram, logged when the port took it;
// noise as bytes.
void Runner::ProduceReplay(double now)
{
    if (!replay_)
        return;
    const std::size_t room = out_.Waiting() < Backlog ? Backlog - out_.Waiting() : 0;
    for (const capture::Record& r : replay_->Due(now, room / wire::TelegramLength + 1)) {
        if (r.Kind == capture::RecordKind::Telegram) {
            wire::Bytes t{};
            std::copy(r.Bytes.begin(), r.Bytes.end(), t.begin());
            Queue(t);
        } else {
            out_.AddBytes(r.Bytes);
        }
    }
    for (const std::string& note : replay_->TakeNotes())
        cli::Tell(Program, note);
}

void Runner::ProduceScans(double now)
{
    auto& nodes = nodes_.Nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!scans_[i])
            continue;
        for (auto due = scans_[i]->Due(now); due > 0 && out_.Waiting() < Backlog; --due) {
            Queue(nodes[i].NextScan());
            scans_[i]->Sent(1);
        }
    }
}

void Runner::ProduceFlood(double now)
{
    if (!flood_)
        return;
    for (auto due = flood_->Due(now); due > 0 && out_.Waiting() < Backlog; --due) {
        // Commands 20 to 22 give a span of 3, so the telegram with sequence 4 carries 20 + 4 % 3 =
        // 21.
        const auto span = static_cast<std::uint64_t>(o_.FloodCmdLast - o_.FloodCmd) + 1;
        const auto command = static_cast<std::uint8_t>(o_.FloodCmd + floodQueued_ % span);
        Queue(FloodTelegram(static_cast<std::uint32_t>(floodQueued_), o_.To, o_.Addresses.front(), command));
        flood_->Sent(1);
        // Without a Count the comparison is never true and the flood goes on until the run ends.
        if (++floodQueued_ == o_.Count) {
            // Marks where the last telegram ends in the byte stream; ReportWritten announces the
            // end once the port has taken that much. The return is needed because the loop body
            // uses flood_.
            floodEndsAt_ = out_.Queued();
            flood_.reset();
            return;
        }
    }
}

// Hands the port what waits, as much as it and the line rate take; false
// if the port failed.
bool Runner::Write(const Pty& pty, double now)
{
    while (!portFull_) {
        const std::size_t n = Writable(now);
        if (n == 0)
            break;
        const auto taken = pty.Write(out_.Next().first(n));
        if (!taken) {
            cli::Complain(Program, taken.Error());
            return false;
        }
        // Taking nothing means the port would block; the rest stays in the outbox until POLLOUT
        // clears the flag.
        portFull_ = taken.Value() == 0;
        // Must come before Consume, which moves the start of Next() past these very bytes.
        Capture(capture::Direction::Inbound, out_.Next().first(taken.Value()));
        if (bucket_)
            bucket_->Spend(taken.Value());
        out_.Consume(taken.Value());
    }
    ReportWritten(now);
    return true;
}

// What waits, as far as the line rate lets it go now.
std::size_t Runner::Writable(double now)
{
    if (!bucket_)
        return out_.Waiting();
    // Whole bytes only: with 1.9 tokens one byte may go, and the fraction stays in the bucket.
    return std::min<std::size_t>(out_.Waiting(), bucket_->Available(now));
}

void Runner::ReportWritten(double now)
{
    while (const auto telegram = out_.TakeWritten()) {
        ++tally_.Out;
        Print(now, Way::Out, *telegram);
    }
    if (floodEndsAt_ && *floodEndsAt_ <= out_.Written()) {
        Say("ostrel-node: flood done, " + std::to_string(floodQueued_) + " telegrams");
        floodEndsAt_.reset();
    }
    if (replay_ && replay_->Done() && !replayTold_ && out_.Waiting() == 0) {
        Say(std::string(Program) + ": replay done, " + std::to_string(replay_->Played()) + " records");
        replayTold_ = true;
    }
}

// The earliest moment something is due without the port saying a word.
std::optional<double> Runner::Wake(double now) const
{
    std::optional<double> wake;
    if (o_.Seconds)
        Earliest(wake, start_ + *o_.Seconds);
    if (o_.UnplugAfter)
        Earliest(wake, start_ + *o_.UnplugAfter);
    Earliest(wake, ProducerWake(now));
    // With a full port the bucket is left out, since POLLOUT is what ends that wait.
    if (bucket_ && out_.Waiting() > 0 && !portFull_) {
        // Works on a copy because SecondsUntil refills the bucket and this method is const. The
        // wait is for a full bucket at most: at 9,600 baud that is 2 bytes at 960 a second, about
        // 2.1 ms from empty.
        auto bucket = *bucket_;
        Earliest(wake, now + bucket.SecondsUntil(now, out_.Waiting()));
    }
    return wake;
}

// When the next scan or flood telegram is due, unless the backlog holds them back.
std::optional<double> Runner::ProducerWake(double now) const
{
    if (out_.Waiting() >= Backlog)
        return std::nullopt;
    std::optional<double> wake;
    for (const auto& scan : scans_)
        if (scan)
            Earliest(wake, now + scan->SecondsUntilNext(now));
    if (flood_)
        Earliest(wake, now + flood_->SecondsUntilNext(now));
    if (replay_)
        Earliest(wake, replay_->NextDue());
    return wake;
}

void Runner::Print(double now, Way way, const wire::Bytes& t) const
{
    if (!o_.Quiet)
        Say(TelegramLine(now - start_, way, t));
}

}  // namespace ostrel::node

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "replay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "report.h"

namespace ostrel::node {

namespace {

// The console's telegrams kept for the records that wait for them: a
// console sending what the capture never holds is not remembered for ever.
constexpr std::size_t LongestWait = 4096;

capture::Timestamp AsTimestamp(double seconds)
{
    return capture::Timestamp{std::chrono::microseconds(std::llround(seconds * 1e6))};
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() != wire::TelegramLength)
        return "noise";
    wire::Bytes t{};
    std::copy(bytes.begin(), bytes.end(), t.begin());
    return TelegramHex(t);
}

}  // namespace

Replay::Replay(Source source, bool answer, double start) : source_(std::move(source)), answer_(answer)
{
    Load();
    if (!next_)
        return;
    if (next_->Way == capture::Direction::Inbound)
        anchor_ = Anchor{start, next_->Time};
    else if (!answer_)
        first_ = next_->Time;
}

void Replay::Load()
{
    auto next = source_();
    if (!next) {
        notes_.push_back("the replay stops: " + next.Error());
        next_.reset();
        return;
    }
    next_ = std::move(next.Value());
}

void Replay::Heard(std::span<const std::uint8_t> bytes, double now)
{
    if (bytes.empty())
        return;
    if (first_) {
        anchor_ = Anchor{now, *first_};
        first_.reset();
    }
    if (!answer_)
        return;
    std::vector<capture::Record> records;
    heard_.Take(bytes, AsTimestamp(now), records);
    for (capture::Record& r : records)
        if (r.Kind == capture::RecordKind::Telegram)
            sent_.push_back({std::move(r.Bytes), now});
    while (sent_.size() > LongestWait) {
        notes_.push_back("the replay passed over " + Hex(sent_.front().Bytes)
                         + ": the console sent more than it waits for");
        sent_.pop_front();
    }
}

// The console's telegram that the record waits for, if it came; those
// before it are passed over.
bool Replay::Matched(const capture::Record& expected)
{
    while (!sent_.empty() && sent_.front().Bytes != expected.Bytes) {
        notes_.push_back("the replay passed over " + Hex(sent_.front().Bytes) + " from the console, waiting for "
                         + Hex(expected.Bytes) + " as captured");
        sent_.pop_front();
    }
    if (sent_.empty())
        return false;
    anchor_ = Anchor{sent_.front().At, expected.Time};
    sent_.pop_front();
    return true;
}

double Replay::DueAt(const capture::Record& record) const
{
    const double after = std::chrono::duration<double>(record.Time - anchor_->Time).count();
    return anchor_->At + std::max(0.0, after);
}

// Whether the next record may go now: a telegram from the console is
// waited for when answering, one to it until its time.
bool Replay::Ready(double now)
{
    if (next_->Way == capture::Direction::Inbound)
        return anchor_ && DueAt(*next_) <= now;
    return !answer_ || next_->Kind != capture::RecordKind::Telegram || Matched(*next_);
}

std::vector<capture::Record> Replay::Due(double now, std::size_t limit)
{
    std::vector<capture::Record> due;
    while (next_ && due.size() < limit && Ready(now)) {
        if (next_->Way == capture::Direction::Inbound) {
            due.push_back(std::move(*next_));
            ++played_;
        }
        Load();
    }
    return due;
}

std::optional<double> Replay::NextDue() const
{
    if (!next_ || !anchor_ || next_->Way == capture::Direction::Outbound)
        return std::nullopt;
    return DueAt(*next_);
}

std::vector<std::string> Replay::TakeNotes() { return std::exchange(notes_, {}); }

}  // namespace ostrel::node

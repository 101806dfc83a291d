// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "framing.h"

#include <algorithm>

namespace ostrel::capture {

namespace {

// A run of noise longer than this is cut into records of this size, so a
// line that never frames holds no more than this much back.
constexpr std::size_t LongestNoise = 1024;

template <typename Bytes>
Record RecordOf(Direction way, RecordKind kind, const Bytes& bytes)
{
    Record r{bytes.front().Time, way, kind, false, {}};
    r.Bytes.reserve(bytes.size());
    for (const auto& b : bytes) {
        r.Bytes.push_back(b.Value);
        r.Collision = r.Collision || b.Garbled;
    }
    return r;
}

}  // namespace

Framing::Framing(Direction way) : way_(way)
{
    NodeFramerInit(&framer_);
    window_.reserve(OSTREL_WIRE(TelegramLength));
}

void Framing::Take(std::span<const std::uint8_t> bytes, Timestamp time, std::vector<Record>& out, bool garbled)
{
    for (const std::uint8_t b : bytes)
        TakeOne({b, time, garbled}, out);
}

void Framing::TakeOne(const Byte& byte, std::vector<Record>& out)
{
    const bool hunting = framer_.Filled == 0;
    const NodeFrameStep step = NodeFramerTake(&framer_, byte.Value);
    if (hunting && step.Skipped == 1) {
        noise_.push_back(byte);
        if (noise_.size() >= LongestNoise)
            EmitNoise(out);
        return;
    }
    window_.push_back(byte);
    if (step.Outcome == FrameGood || (step.Outcome == FrameBad && framer_.Filled == 0))
        EmitWindow(out);
    else if (step.Outcome == FrameBad)
        LetGo(out);
}

// The start byte of a wrong window and what was skipped after it are let
// go; the framer keeps the rest from the next start byte on.
void Framing::LetGo(std::vector<Record>& out)
{
    const auto kept = window_.end() - framer_.Filled;
    noise_.insert(noise_.end(), window_.begin(), kept);
    window_.erase(window_.begin(), kept);
    if (noise_.size() >= LongestNoise)
        EmitNoise(out);
}

void Framing::EmitNoise(std::vector<Record>& out)
{
    if (noise_.empty())
        return;
    out.push_back(RecordOf(way_, RecordKind::Noise, noise_));
    noise_.clear();
}

void Framing::EmitWindow(std::vector<Record>& out)
{
    EmitNoise(out);
    out.push_back(RecordOf(way_, RecordKind::Telegram, window_));
    window_.clear();
}

void Framing::Pause(std::vector<Record>& out) { EmitNoise(out); }

void Framing::Finish(std::vector<Record>& out)
{
    noise_.insert(noise_.end(), window_.begin(), window_.end());
    window_.clear();
    NodeFramerInit(&framer_);
    EmitNoise(out);
}

}  // namespace ostrel::capture

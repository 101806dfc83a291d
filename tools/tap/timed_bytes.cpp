// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed_bytes.h"

#include <algorithm>

namespace ostrel::tap {

void TimedBytes::Append(std::span<const std::uint8_t> bytes, capture::Timestamp time)
{
    if (bytes.empty())
        return;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    if (!runs_.empty() && runs_.back().Time == time)
        runs_.back().Count += bytes.size();
    else
        runs_.push_back({bytes.size(), time});
}

void TimedBytes::TakeFront(std::size_t count, const Take& take)
{
    count = std::min(count, bytes_.size());
    std::size_t at = 0;
    while (at < count) {
        Run& run = runs_.front();
        const std::size_t piece = std::min(run.Count, count - at);
        take(std::span(bytes_).subspan(at, piece), run.Time);
        at += piece;
        run.Count -= piece;
        if (run.Count == 0)
            runs_.pop_front();
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace ostrel::tap

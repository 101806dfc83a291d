// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "outbox.h"

namespace ostrel::node {

namespace {

// Taken bytes are dropped from the front once this many piled up, so a
// long flood neither moves the rest on every write nor grows without end.
constexpr std::size_t CompactAfter = 65536;

}  // namespace

void Outbox::Add(const wire::Bytes& telegram, LineWriter& line)
{
    const auto before = bytes_.size();
    const wire::Bytes sent = line.Append(telegram, bytes_);
    queued_ += bytes_.size() - before;
    telegrams_.emplace_back(queued_, sent);
}

void Outbox::AddBytes(std::span<const std::uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    queued_ += bytes.size();
}

void Outbox::Consume(std::size_t n)
{
    head_ += n;
    written_ += n;
    if (head_ == bytes_.size()) {
        bytes_.clear();
        head_ = 0;
    } else if (head_ > CompactAfter) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

std::optional<wire::Bytes> Outbox::TakeWritten()
{
    if (telegrams_.empty() || telegrams_.front().first > written_)
        return std::nullopt;
    const wire::Bytes telegram = telegrams_.front().second;
    telegrams_.pop_front();
    return telegram;
}

}  // namespace ostrel::node

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "traffic.h"

namespace ostrel::node {

namespace {

// One bit off, and never a start byte, which a receiver hunting for the
// next telegram after the bad one would take for a new one.
std::uint8_t SpoiledChecksum(std::uint8_t checksum)
{
    const auto spoiled = static_cast<std::uint8_t>(checksum ^ 0x01);
    return spoiled == wire::StartByte ? static_cast<std::uint8_t>(checksum ^ 0x02) : spoiled;
}

}  // namespace

wire::Bytes FloodTelegram(std::uint32_t sequence, std::uint8_t to, std::uint8_t from, std::uint8_t command)
{
    return wire::MakeTelegram(to, from, command,
                              {static_cast<std::uint8_t>(sequence >> 24), static_cast<std::uint8_t>(sequence >> 16),
                               static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(sequence)});
}

std::uint32_t FloodSequence(const wire::Bytes& t)
{
    constexpr std::size_t Db1 = wire::Db1Offset;
    return static_cast<std::uint32_t>(t[Db1]) << 24 | static_cast<std::uint32_t>(t[Db1 + 1]) << 16
        | static_cast<std::uint32_t>(t[Db1 + 2]) << 8 | t[Db1 + 3];
}

wire::Bytes LineWriter::Append(const wire::Bytes& telegram, std::vector<std::uint8_t>& line)
{
    wire::Bytes sent = telegram;
    if (faults_.WrongChecksum)
        sent[wire::ChkOffset] = SpoiledChecksum(telegram[wire::ChkOffset]);
    if (faults_.Noise)
        AppendNoise(line);
    // Drawn before the fit is known, so the random sequence of a seed does
    // not depend on what the telegrams carry.
    if (faults_.Stray && random_() % 8 == 0 && StrayFits(sent))
        line.push_back(wire::StartByte);
    line.insert(line.end(), sent.begin(), sent.end());
    return sent;
}

void LineWriter::AppendNoise(std::vector<std::uint8_t>& line)
{
    for (auto n = random_() % 4; n > 0; --n) {
        auto b = static_cast<std::uint8_t>(random_());
        line.push_back(b == wire::StartByte ? static_cast<std::uint8_t>(~b) : b);
    }
}

bool LineWriter::StrayFits(const wire::Bytes& telegram) const
{
    wire::Bytes shifted{wire::StartByte};
    for (int i = 1; i < wire::TelegramLength; ++i)
        shifted[i] = telegram[i - 1];
    return !wire::ChecksumHolds(shifted);
}

}  // namespace ostrel::node

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>

#include "bus.h"

// The nine-byte telegram as a C++ value. Nothing here knows of Qt, the
// window or the port, so the simulated node speaks through it too.
namespace ostrel::wire {

using Bytes = std::array<std::uint8_t, TelegramLength>;

inline constexpr std::uint8_t Checksum(const Bytes& t) { return TelegramChecksum(t.data()); }

inline constexpr Bytes MakeTelegram(std::uint8_t dest, std::uint8_t source, std::uint8_t cmd,
                                    std::array<std::uint8_t, DataBytes> data)
{
    Bytes t{StartByte, dest, source, cmd, data[0], data[1], data[2], data[3], 0};
    t[ChkOffset] = Checksum(t);
    return t;
}

inline constexpr bool ChecksumHolds(const Bytes& t) { return Checksum(t) == t[ChkOffset]; }

}  // namespace ostrel::wire

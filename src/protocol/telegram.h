#pragma once

#include <array>
#include <cstdint>

// The nine-byte telegram as it stands on the wire. Nothing here knows of
// Qt, the window or the port, so the simulated node speaks through it too.
namespace ostrel::wire {

inline constexpr std::uint8_t StartByte = 0x55;
inline constexpr int TelegramLength = 9;

using Bytes = std::array<std::uint8_t, TelegramLength>;

// XOR of the bytes at offsets 0 to 7.
inline constexpr std::uint8_t Checksum(const Bytes& t)
{
    std::uint8_t x = 0;
    for (int i = 0; i < TelegramLength - 1; ++i)
        x ^= t[i];
    return x;
}

inline constexpr Bytes MakeTelegram(std::uint8_t dest, std::uint8_t source, std::uint8_t cmd,
                                    std::array<std::uint8_t, 4> data)
{
    Bytes t{StartByte, dest, source, cmd, data[0], data[1], data[2], data[3], 0};
    t[8] = Checksum(t);
    return t;
}

inline constexpr bool ChecksumHolds(const Bytes& t) { return Checksum(t) == t[8]; }

}  // namespace ostrel::wire

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::capture {

// Microseconds since the Unix epoch, as a capture file counts them.
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

// Seen from the console's end of the line: outbound is what the console
// sent, inbound what reached it (or, listening only, everything heard).
enum class Direction { Inbound, Outbound };

// The first byte of every record in a capture file. The bytes of the line
// follow it unchanged.
enum class RecordKind : std::uint8_t {
    Telegram = 0,  // a start byte and the eight after it, checksum right or wrong
    Noise = 1,     // bytes that framed into no telegram
};
// Or-ed into the kind byte: a collision on the simulated line garbled some
// of the record's bytes.
inline constexpr std::uint8_t CollisionMark = 0x80;

struct Record {
    Timestamp Time{};  // of the first byte
    Direction Way = Direction::Inbound;
    RecordKind Kind = RecordKind::Telegram;
    bool Collision = false;
    std::vector<std::uint8_t> Bytes;
};

// The kind byte and the bytes: what a capture file holds of a record.
std::vector<std::uint8_t> RecordPayload(const Record& record);

// One line for a person: the local time of day, the direction, then the
// telegram's fields, or the noise bytes in hex.
//   14:02:17.123456 out to 4 from 1 cmd 16 row-request data 0 0 0 0 checksum ok
//   14:02:17.130004 in noise 3 bytes: 01 02 ff
std::string RecordText(const Record& record);

}  // namespace ostrel::capture

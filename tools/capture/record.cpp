// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "record.h"

#include <cstdio>
#include <ctime>

#include "bus.h"
#include "command_names.h"

namespace ostrel::capture {

namespace {

// Turns a captured record into the payload a capture file holds and into one line of text for a
// person. The line grows from left to right: time and direction first, then decoded telegram
// fields or a hex dump of noise, and a collision note last. No state is kept between calls, and a
// telegram with a wrong length or checksum is described as such rather than refused.
std::string TimeOfDay(Timestamp time)
{
    using namespace std::chrono;
    // floor rounds toward the past, so the remainder printed below stays within 0 to 999999 even
    // before the epoch: -1 microsecond becomes second -1 and remainder 999999.
    const auto seconds = floor<std::chrono::seconds>(time);
    const std::time_t whole = seconds.time_since_epoch().count();
    std::tm local{};
    ::localtime_r(&whole, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06lld", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long long>((time - seconds).count()));
    return text;
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (const std::uint8_t b : bytes) {
        char two[4];
        // A blank and two hex digits plus the terminator fill the four chars exactly.
        std::snprintf(two, sizeof two, "%s%02x", text.empty() ? "" : " ", b);
        text += two;
    }
    return text;
}

std::string TelegramFields(const std::vector<std::uint8_t>& t)
{
    using namespace wire;
    // The offsets used below need a full telegram, so any other length, zero included, is dumped
    // as hex instead.
    if (t.size() != TelegramLength)
        return "telegram of " + std::to_string(t.size()) + " bytes: " + Hex(t);
    std::string text = "to " + std::to_string(t[DestOffset]) + " from " + std::to_string(t[SourceOffset]) + " cmd "
        + CommandText(t[CmdOffset]) + " data";
    for (int i = 0; i < DataBytes; ++i)
        text += " " + std::to_string(t[Db1Offset + i]);
    const std::uint8_t right = TelegramChecksum(t.data());
    if (t[ChkOffset] == right)
        return text + " checksum ok";
    return text + " checksum wrong (" + std::to_string(t[ChkOffset]) + ", should be " + std::to_string(right) + ")";
}

}  // namespace

std::vector<std::uint8_t> RecordPayload(const Record& record)
{
    std::vector<std::uint8_t> payload;
    payload.reserve(record.Bytes.size() + 1);
    // Kind and mark share one byte: noise hit by a collision is 0x01 | 0x80 = 0x81.
    payload.push_back(static_cast<std::uint8_t>(record.Kind) | (record.Collision ? CollisionMark : 0));
    payload.insert(payload.end(), record.Bytes.begin(), record.Bytes.end());
    return payload;
}

std::string RecordText(const Record& record)
{
    std::string text = TimeOfDay(record.Time) + (record.Way == Direction::Outbound ? " out " : " in ");
    if (record.Kind == RecordKind::Telegram)
        text += TelegramFields(record.Bytes);
    else
        text += "noise " + std::to_string(record.Bytes.size()) + (record.Bytes.size() == 1 ? " byte: " : " bytes: ")
            + Hex(record.Bytes);
    return record.Collision ? text + " (collision)" : text;
}

}  // namespace ostrel::capture

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "telegram_bytes.h"

namespace ostrel {

TelegramBytes ReadTelegramBytes(std::string_view eightBytes)
{
    // Wire offsets count the start byte, which the view lacks, so DestOffset maps to index 0; at()
    // throws std::out_of_range when the view is too short.
    const auto byte = [&](int offset) { return static_cast<std::uint8_t>(eightBytes.at(offset - wire::DestOffset)); };
    return {byte(wire::DestOffset),    byte(wire::SourceOffset),  byte(wire::CmdOffset),     byte(wire::Db1Offset),
            byte(wire::Db1Offset + 1), byte(wire::Db1Offset + 2), byte(wire::Db1Offset + 3), byte(wire::ChkOffset)};
}

wire::Bytes WireBytes(const TelegramBytes& t)
{
    // Chk is copied, not recomputed, so a wrong checksum still fails ChecksumHolds.
    return {wire::StartByte, t.Dest, t.Source, t.Cmd, t.Db1, t.Db2, t.Db3, t.Db4, t.Chk};
}

}  // namespace ostrel

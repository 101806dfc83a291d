// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The parts of the pcapng format that the writer and the reader use.
namespace ostrel::capture::pcapng {

// Block types.
inline constexpr std::uint32_t SectionHeaderBlock = 0x0A0D0D0A;
inline constexpr std::uint32_t InterfaceDescriptionBlock = 1;
inline constexpr std::uint32_t ObsoletePacketBlock = 2;
inline constexpr std::uint32_t SimplePacketBlock = 3;
inline constexpr std::uint32_t EnhancedPacketBlock = 6;

// A section header's first word, in the byte order of the section.
inline constexpr std::uint32_t ByteOrderMagic = 0x1A2B3C4D;

// Option codes: every block's, the section header's, the interface's, the
// enhanced packet's.
inline constexpr std::uint16_t EndOfOptions = 0;
inline constexpr std::uint16_t Comment = 1;
inline constexpr std::uint16_t ShbUserApplication = 4;
inline constexpr std::uint16_t IfName = 2;
inline constexpr std::uint16_t IfTimestampResolution = 9;
inline constexpr std::uint16_t IfTimestampOffset = 14;
inline constexpr std::uint16_t EpbFlags = 2;

// The direction in an enhanced packet's flags.
inline constexpr std::uint32_t DirectionBits = 3;
inline constexpr std::uint32_t FlagInbound = 1;
inline constexpr std::uint32_t FlagOutbound = 2;

// if_tsresol: 10^-6 s, and the bit that makes it a power of two instead.
inline constexpr std::uint8_t Microseconds = 6;
inline constexpr std::uint8_t BinaryResolution = 0x80;

// A block's type and length before its body, its length again after it.
inline constexpr std::uint32_t BlockFrame = 12;

}  // namespace ostrel::capture::pcapng

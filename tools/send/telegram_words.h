// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "result.h"
#include "telegram.h"

namespace ostrel::send {

// What a telegram carries besides its addresses.
struct Content {
    std::uint8_t Cmd = 0;
    std::array<std::uint8_t, wire::DataBytes> Data{};

    bool operator==(const Content&) const = default;
};

// The command and data bytes of a telegram on the wire.
Content ContentOf(const wire::Bytes& telegram);

// A byte as the console's Destination and data boxes take it, but in
// digits only, so that a script means the same under every locale:
// "NAME \"TEXT\" is not a number from 0 to 255" otherwise.
Result<std::uint8_t> ParseByte(std::string_view name, std::string_view text);

// A command word and what follows it: a code 0 to 255, or a name of bus.h;
// a name that covers a run of codes (row-request: 16 to 19) takes the place
// in the run next ("row-request 2" is 18). Taken from the front of words;
// returns the code and says how many words it used.
Result<std::uint8_t> ParseCommand(std::span<const std::string_view> words, std::size_t& used);

// A command in one text, its words parted by blanks: "18", "row-request 2".
Result<std::uint8_t> ParseCommandText(std::string_view text);

// A command and up to four data bytes after it; missing ones are 0.
Result<Content> ParseContent(std::span<const std::string_view> words);

// Data bytes: exactly four of them.
Result<std::array<std::uint8_t, wire::DataBytes>> ParseData(std::span<const std::string_view> words);

}  // namespace ostrel::send

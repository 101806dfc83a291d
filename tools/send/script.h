// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "options.h"
#include "result.h"

namespace ostrel::send {

// A script is read whole before it runs; one longer than this is refused,
// so that standard input without an end cannot fill memory.
inline constexpr std::size_t MaximumScriptSize = std::size_t{1} << 20;

// Waits for a telegram to To that has what is given.
struct Expectation {
    std::uint8_t To = DefaultSource;
    std::optional<std::uint8_t> Cmd;
    std::optional<std::uint8_t> From;
    std::optional<std::array<std::uint8_t, wire::DataBytes>> Data;
    double Within = 0;
};

struct Pause {
    double Seconds = 0;
};

struct Step {
    int Line = 0;      // counted from 1
    std::string Text;  // the line as written, without its comment
    std::variant<Outgoing, Expectation, Pause> What;
};

// The steps of a script, each with its line; the first bad line refuses
// the whole script with its number. start gives the addresses of the send
// lines and the source the first expect lines wait at.
Result<std::vector<Step>> ParseScript(std::string_view text, const Outgoing& start);

// Whether the telegram meets it; one with a wrong checksum never does.
bool Meets(const Expectation& e, const wire::Bytes& telegram);

}  // namespace ostrel::send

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

// Waits for a telegram to To that has what is given: the answer to a send,
// or what an expect line names in its place.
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

// The answer the bus defines to a telegram sent: from the node it went to,
// to the station it came from, with the command that answers its command
// (wire::AnswerCommand), or cmd in its place when given.
Expectation AnswerTo(const Outgoing& sent, std::optional<std::uint8_t> cmd, double within);

// The steps of a script, each with its line; the first bad line refuses
// the whole script with its number. start gives the addresses of the send
// lines and the source the first expect lines wait at. An expect line waits
// for the answer to the send line before it, narrowed or changed by what it
// names; before the first send, for what it names.
Result<std::vector<Step>> ParseScript(std::string_view text, const Outgoing& start);

// Whether the telegram meets it; one with a wrong checksum never does.
bool Meets(const Expectation& e, const wire::Bytes& telegram);

}  // namespace ostrel::send

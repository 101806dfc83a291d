// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result.h"
#include "telegram_words.h"

namespace ostrel::send {

inline constexpr std::string_view Program = "ostrel-send";

inline constexpr std::uint8_t DefaultSource = 1;

// One telegram to send: where it goes, whom it comes from, what it says.
struct Outgoing {
    std::optional<std::uint8_t> To;
    std::uint8_t From = DefaultSource;
    Content Telegram;
};

struct Options {
    // Without --script the telegram to send; with it, only the addresses,
    // which the script's send lines start from.
    Outgoing Send;
    std::optional<int> Port;              // COMn, as ostrel.INT's COM line gives it
    std::optional<std::string> Settings;  // as ostrel.INT's settings
    std::optional<double> Wait;
    std::optional<std::uint8_t> Answer;  // the command that answers, in place of the bus's
    bool Json = false;
    std::optional<std::string> Script;  // a file, or "-" for standard input
    bool Help = false;
    bool Version = false;
};

// The arguments after the program name; why they are refused if they are.
Result<Options> ParseOptions(std::span<const std::string_view> args);

// A script's send line after "send": --to and --from, then the command and
// its data, as on the command line. The addresses start from the given ones;
// a line without a destination is refused.
Result<Outgoing> ParseSendWords(std::span<const std::string_view> words, const Outgoing& start);

std::string HelpText();

}  // namespace ostrel::send

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace ostrel::tap {

// The name the tap's lines and complaints begin with.
inline constexpr std::string_view Program = "ostrel-tap";

struct Options {
    std::string Device;
    bool Listen = false;                  // --listen: no pseudo-terminal, nothing sent
    std::string Link = "./COM1";          // where the console finds the pseudo-terminal
    std::optional<std::string> Pcapng;    // the capture file
    bool Force = false;                   // --force: Pcapng may replace a regular file
    bool Text = false;                    // one line a record on standard output
    std::optional<std::string> Settings;  // "19200,E,7,2": the line's settings until the console sets its own
    bool Help = false;
    bool Version = false;
};

// The arguments after the program name; why they are refused if they are.
Result<Options> ParseOptions(std::span<const std::string_view> args);

std::string HelpText();

}  // namespace ostrel::tap

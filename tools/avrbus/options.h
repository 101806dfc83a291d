// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace ostrel::avrbus {

// Defaults for the firmware this build made, so that a plain
// `ostrel-avrbus` runs it.
struct Built {
    std::string Firmware;
    std::string Mcu;
    std::uint32_t Clock = 0;
    std::uint32_t Baud = 0;
};

struct Options {
    std::string Firmware;
    std::string Mcu;
    std::uint32_t Clock = 0;
    std::uint32_t Baud = 0;
    std::string Link = "./COM1";
    std::vector<std::uint8_t> Addresses{4};
    std::optional<double> Seconds;
    std::optional<std::string> Pcapng;  // the line written to this file
    bool Force = false;                 // --force: Pcapng may replace a regular file
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
};

// The arguments after the program name; why they are refused if they are.
Result<Options> ParseOptions(std::span<const std::string_view> args, const Built& built);

std::string HelpText(const Built& built);

}  // namespace ostrel::avrbus

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bus.h"
#include "result.h"
#include "traffic.h"

namespace ostrel::node {

struct Options {
    std::string Link = "./COM1";
    std::vector<std::uint8_t> Addresses{4};
    std::uint8_t To = 1;
    std::optional<double> Seconds;
    std::uint32_t ScanRate = 10;
    std::optional<std::uint32_t> Flood;
    std::optional<std::uint64_t> Count;
    std::uint8_t FloodCmd = wire::CmdScanRow;
    std::uint8_t FloodCmdLast = wire::CmdScanRow;  // flood commands cycle FloodCmd..FloodCmdLast
    LineFaults Faults;
    std::optional<std::uint32_t> Baud;
    std::optional<double> UnplugAfter;
    std::optional<std::string> Pcapng;  // the line written to this file
    std::optional<std::string> Replay;  // the capture whose node side is played back
    bool Answer = false;                // replay each answer only once the console asked for it
    bool Force = false;                 // --force: Pcapng may replace a regular file
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
};

// The arguments after the program name; why they are refused if they are.
Result<Options> ParseOptions(std::span<const std::string_view> args);

std::string HelpText();

}  // namespace ostrel::node

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "traffic.h"

namespace ostrel::node {

struct Options {
    std::string link = "./COM1";
    std::vector<std::uint8_t> addresses{4};
    std::uint8_t to = 1;
    std::optional<double> seconds;
    std::uint32_t scanRate = 10;
    std::optional<std::uint32_t> flood;
    std::optional<std::uint64_t> count;
    std::uint8_t floodCmd = 20;
    LineFaults faults;
    std::optional<std::uint32_t> baud;
    std::optional<double> unplugAfter;
    bool quiet = false;
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the arguments were good
};

// The arguments after the program name.
ParseResult ParseOptions(std::span<const std::string_view> args);

std::string HelpText();

}  // namespace ostrel::node

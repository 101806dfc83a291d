// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exit_status.h"
#include "result.h"

// What the command-line tools share, so that each says the same things the
// same way. Results are in result.h, the exit statuses in exit_status.h,
// the ending signals in ending_signals.h, the option tables in
// option_table.h.
namespace ostrel::cli {

using status::BadUsage;
using status::Done;
using status::Failed;

// Decimal digits only, from min to max; nothing for anything else.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t min, std::uint64_t max);

template <std::unsigned_integral T>
std::optional<T> Whole(std::string_view text, T min, T max = std::numeric_limits<T>::max())
{
    const auto n = WholeNumber(text, min, max);
    return n ? std::optional<T>(static_cast<T>(*n)) : std::nullopt;
}

// The longest time a tool takes, for an option or a script's line: about
// 11.6 days. Within it a time added to the present moment, or counted in
// nanoseconds or in the milliseconds of a timer, fits every clock.
inline constexpr double MaximumSeconds = 1'000'000;

// A number of seconds greater than 0 and at most MaximumSeconds, decimals
// allowed. The failure reads after the option's name: "--seconds needs ...".
Result<double> Seconds(std::string_view text);

// "PROGRAM: node 4 on ./COM1 (/dev/pts/7)", or "nodes 4,5": the tool is
// serving at the link. Scripts and tests wait for this line.
std::string ReadyLine(std::string_view program, std::span<const std::uint8_t> addresses, std::string_view link,
                      std::string_view device);

// "PROGRAM: what" on standard error: what a tool tells as it goes, such as
// its ready line or a note, where its output is not.
void Tell(std::string_view program, std::string_view what);

// The same for what went wrong. Returns the status, so that a tool can
// `return Complain(...)` with it.
int Complain(std::string_view program, std::string_view what, int status = Failed);

// The same for refused arguments, pointing at --help, with BadUsage.
int ComplainAboutUsage(std::string_view program, std::string_view what);

// The project's version, from the build.
std::string_view Version();

// "PROGRAM VERSION" on standard output, as GNU tools answer --version.
// Returns Done.
int PrintVersion(std::string_view program);

// The text on standard output, as the answer to --help. Returns Done.
int PrintHelp(const std::string& text);

// The arguments after the program name.
std::vector<std::string_view> Arguments(int argc, char** argv);

// What every tool answers before it starts: refused arguments, --help
// (help() gives the text) and --version. The exit status then; nothing when
// the tool goes on.
template <typename Options, typename Help>
std::optional<int> Answer(std::string_view program, const Result<Options>& options, Help help)
{
    if (!options)
        return ComplainAboutUsage(program, options.Error());
    if (options.Value().Help)
        return PrintHelp(help());
    if (options.Value().Version)
        return PrintVersion(program);
    return std::nullopt;
}

}  // namespace ostrel::cli

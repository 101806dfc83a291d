// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli.h"

#include "option_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ostrel::cli {

// Turns argument text into checked numbers and option parts, and lays out what a tool prints. The
// number parsers print nothing themselves: they return an empty optional or a Failure. Complaints
// pass through Tell to standard error, while version and help text go to standard output and
// return Done. Split and Arguments return views into the caller's text, which must outlive them.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t min, std::uint64_t max)
{
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 and only ptr
    // != end refuses it; a number too large for 64 bits is refused through ec.
    if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max)
        return std::nullopt;
    return value;
}

Result<double> Seconds(std::string_view text)
{
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan"; a NaN compares false with both bounds, so isfinite
    // has to catch it.
    if (text.empty() || ec != std::errc{} || ptr != end || !std::isfinite(value) || value <= 0
        || value > MaximumSeconds)
        return Failure{"needs a number of seconds greater than 0 and at most "
                       + std::to_string(static_cast<std::uint64_t>(MaximumSeconds))};
    return value;
}

std::string ReadyLine(std::string_view program, std::span<const std::uint8_t> addresses, std::string_view link,
                      std::string_view device)
{
    std::string line(program);
    line += addresses.size() == 1 ? ": node " : ": nodes ";
    for (std::size_t i = 0; i < addresses.size(); ++i)
        line += (i ? "," : "") + std::to_string(addresses[i]);
    line += " on ";
    line += link;
    line += " (";
    line += device;
    line += ")";
    return line;
}

void Tell(std::string_view program, std::string_view what)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
                 static_cast<int>(what.size()), what.data());
}

int Complain(std::string_view program, std::string_view what, int status)
{
    Tell(program, what);
    return status;
}

int ComplainAboutUsage(std::string_view program, std::string_view what)
{
    return Complain(program, std::string(what) + " (see --help)", BadUsage);
}

std::string_view Version() { return OSTREL_VERSION; }

int PrintVersion(std::string_view program)
{
    std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(), static_cast<int>(Version().size()),
                Version().data());
    return Done;
}

int PrintHelp(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    return Done;
}

std::vector<std::string_view> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

Argument Split(std::string_view arg)
{
    const auto eq = arg.find('=');
    // "--to=4" splits into "--to" and "4", and "--to=" has an empty value rather than none. A word
    // such as "a=b" stays whole.
    if (!arg.starts_with("--") || eq == std::string_view::npos)
        return {arg, std::nullopt};
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

Failure UnknownOption(std::string_view arg) { return Failure{"unknown option " + std::string(arg)}; }

std::string HelpLines(const std::string& term, std::string_view text, std::size_t column)
{
    std::string out;
    std::string line = term;
    // Two columns stay free between term and text: at column 10 a term of 8 characters shares the
    // line, one of 9 gets its own.
    if (line.size() + 2 > column) {
        out += line + "\n";
        line.clear();
    }
    while (true) {
        const auto newline = text.find('\n');
        line.resize(column, ' ');
        out += line;
        out += text.substr(0, newline);
        out += "\n";
        // Without a newline, substr above has already taken the rest, so even an empty text yields
        // one line.
        if (newline == std::string_view::npos)
            return out;
        text.remove_prefix(newline + 1);
        line.clear();
    }
}

}  // namespace ostrel::cli

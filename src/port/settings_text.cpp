// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace ostrel {

namespace {

// Turns a text such as 9600,N,8,1 into LineSettings and back. ParseSettingsText splits it into
// four trimmed fields and gives each to its own parser from left to right; the first parser that
// returns nothing ends the work, and its field is quoted in the refusal. The fields are views into
// the caller's text, which must outlive the parsing. SettingsText writes the plain form, without
// blanks and with the parity as a capital letter.
constexpr std::size_t FieldCount = 4;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view field)
{
    while (!field.empty() && IsBlank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && IsBlank(field.back()))
        field.remove_suffix(1);
    return field;
}

// Exactly four fields, or nullopt.
std::optional<std::array<std::string_view, FieldCount>> SplitFields(std::string_view text)
{
    std::array<std::string_view, FieldCount> fields;
    for (std::size_t i = 0; i < FieldCount; ++i) {
        const std::size_t comma = text.find(',');
        const bool last = i + 1 == FieldCount;
        // A comma must follow each field but the last: 9600,N,8 fails at i = 2, where none is
        // found, and 9600,N,8,1,0 at i = 3, where one still is.
        if (last != (comma == std::string_view::npos))
            return std::nullopt;
        // For the last field comma is npos, so substr takes all that remains. A field of blanks
        // becomes empty and is left for its parser to refuse.
        fields[i] = Trimmed(text.substr(0, comma));
        if (!last)
            text.remove_prefix(comma + 1);
    }
    return fields;
}

// Digits only; a value that does not fit a positive 32-bit number is
// refused, since the port cannot be asked for it.
std::optional<std::int32_t> ParseBaudRate(std::string_view field)
{
    // from_chars would accept a minus sign, hence the digit test first; all_of holds for an empty
    // field, so that is tested apart.
    if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // 2147483647 still fits, 2147483648 comes back as out of range, and 0 passes the digit test
    // but is refused here.
    if (error != std::errc() || end != field.data() + field.size() || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<Parity> ParseParity(std::string_view field)
{
    if (field.size() != 1)
        return std::nullopt;
    // The cast is needed because toupper is undefined for a negative char, which a byte above 127
    // can be.
    switch (std::toupper(static_cast<unsigned char>(field.front()))) {
    case 'N': return Parity::None;
    case 'E': return Parity::Even;
    case 'O': return Parity::Odd;
    case 'M': return Parity::Mark;
    case 'S': return Parity::Space;
    default: return std::nullopt;
    }
}

std::optional<int> ParseDataBits(std::string_view field)
{
    if (field.size() != 1 || field.front() < '5' || field.front() > '8')
        return std::nullopt;
    return field.front() - '0';
}

std::optional<StopBits> ParseStopBits(std::string_view field)
{
    if (field == "1")
        return StopBits::One;
    if (field == "1.5")
        return StopBits::OneAndHalf;
    if (field == "2")
        return StopBits::Two;
    return std::nullopt;
}

std::string_view StopBitsText(StopBits stopBits)
{
    switch (stopBits) {
    case StopBits::OneAndHalf: return "1.5";
    case StopBits::Two: return "2";
    default: return "1";
    }
}

}  // namespace

Result<LineSettings> ParseSettingsText(std::string_view text)
{
    const auto refuse = [&](const std::string& why) -> Result<LineSettings> {
        return Failure{"settings \"" + std::string(text) + "\": " + why};
    };
    const auto fields = SplitFields(text);
    if (!fields)
        return refuse("they need four fields, baud,parity,data bits,stop bits, e.g. 9600,N,8,1");
    // Reads through fields, so it may be called only after the check above.
    const auto quoted = [&](std::size_t i) { return "\"" + std::string((*fields)[i]) + "\""; };
    const auto baudRate = ParseBaudRate((*fields)[0]);
    if (!baudRate)
        return refuse("baud rate " + quoted(0) + " is not a positive whole number");
    const auto parity = ParseParity((*fields)[1]);
    if (!parity)
        return refuse("parity " + quoted(1) + " is not one of N, E, O, M, S");
    const auto dataBits = ParseDataBits((*fields)[2]);
    if (!dataBits)
        return refuse("data bits " + quoted(2) + " is not one of 5, 6, 7, 8");
    const auto stopBits = ParseStopBits((*fields)[3]);
    if (!stopBits)
        return refuse("stop bits " + quoted(3) + " is not one of 1, 1.5, 2");
    return LineSettings{*baudRate, *parity, *dataBits, *stopBits};
}

std::string SettingsText(const LineSettings& settings)
{
    // The enumerators of Parity are the letters themselves, so the cast alone gives N, E, O, M or
    // S.
    return std::to_string(settings.BaudRate) + "," + static_cast<char>(settings.Parity) + ","
        + std::to_string(settings.DataBits) + "," + std::string(StopBitsText(settings.StopBits));
}

}  // namespace ostrel

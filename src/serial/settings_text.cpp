// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace ostrel {

namespace {

// Turns a settings text such as 9600,N,8,1 into typed line settings, or into the reason it is
// refused. One internal parser stands behind both answers, so they cannot disagree: it splits the
// text at its commas, converts the fields from left to right and stops at the first that fails.
// The field parsers report failure as nullopt and leave the wording to that parser.
constexpr std::size_t FieldCount = 4;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks inside a field stay, so "96 00" is later refused as a baud rate. The result still points
// into the caller's text.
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
        // A comma must follow each field but the last: "9600,N,8" fails at the third field,
        // "9600,N,8,1," at the fourth.
        if (last != (comma == std::string_view::npos))
            return std::nullopt;
        // For the last field comma is npos, and substr then takes all that is left.
        fields[i] = Trimmed(text.substr(0, comma));
        if (!last)
            text.remove_prefix(comma + 1);
    }
    return fields;
}

// Digits only; a value that does not fit a positive qint32 is refused, since
// the port cannot be asked for it.
std::optional<qint32> ParseBaudRate(std::string_view field)
{
    // all_of holds for an empty range, hence the separate test for an empty field.
    if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    qint32 value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // 2147483647 still fits; 2147483648 comes back as an out-of-range error. "0" converts without
    // error and is refused by its value.
    if (error != std::errc() || end != field.data() + field.size() || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<QSerialPort::Parity> ParseParity(std::string_view field)
{
    if (field.size() != 1)
        return std::nullopt;
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be; hence the cast.
    switch (std::toupper(static_cast<unsigned char>(field.front()))) {
    case 'N': return QSerialPort::NoParity;
    case 'E': return QSerialPort::EvenParity;
    case 'O': return QSerialPort::OddParity;
    case 'M': return QSerialPort::MarkParity;
    case 'S': return QSerialPort::SpaceParity;
    default: return std::nullopt;
    }
}

// Compared as text, not as a number, so "08" is refused.
std::optional<QSerialPort::DataBits> ParseDataBits(std::string_view field)
{
    if (field == "5")
        return QSerialPort::Data5;
    if (field == "6")
        return QSerialPort::Data6;
    if (field == "7")
        return QSerialPort::Data7;
    if (field == "8")
        return QSerialPort::Data8;
    return std::nullopt;
}

std::optional<QSerialPort::StopBits> ParseStopBits(std::string_view field)
{
    if (field == "1")
        return QSerialPort::OneStop;
    if (field == "1.5")
        return QSerialPort::OneAndHalfStop;
    if (field == "2")
        return QSerialPort::TwoStop;
    return std::nullopt;
}

// The settings, or why they cannot be used when fault is given.
std::optional<LineSettings> Parse(std::string_view text, std::string* fault)
{
    // Returns nullopt itself so that a failed check can end the parse in one statement.
    const auto refuse = [&](const std::string& why) -> std::optional<LineSettings> {
        if (fault)
            *fault = "settings \"" + std::string(text) + "\": " + why;
        return std::nullopt;
    };
    const auto fields = SplitFields(text);
    if (!fields)
        return refuse("they need four fields, baud,parity,data bits,stop bits, e.g. 9600,N,8,1");
    // Dereferences fields, so it may be called only once the split has succeeded.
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

}  // namespace

std::optional<LineSettings> ParseSettingsText(std::string_view text) { return Parse(text, nullptr); }

std::string SettingsTextFault(std::string_view text)
{
    // Stays empty on success, since Parse writes to it only when it refuses.
    std::string fault;
    Parse(text, &fault);
    return fault;
}

char ParityLetter(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::EvenParity: return 'E';
    case QSerialPort::OddParity: return 'O';
    case QSerialPort::MarkParity: return 'M';
    case QSerialPort::SpaceParity: return 'S';
    default: return 'N';
    }
}

}  // namespace ostrel

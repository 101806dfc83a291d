// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include "command_names.h"

namespace ostrel::send {

namespace {

// Formats a telegram's raw bytes as one line, either in plain words or as a JSON object. Both
// forms read the fields by their wire offsets and work out the checksum verdict from the same
// bytes, so a telegram with a wrong checksum can be printed too.
std::string Number(std::uint8_t b) { return std::to_string(b); }

std::uint8_t At(const wire::Bytes& t, int offset) { return t[static_cast<std::size_t>(offset)]; }

// The separator goes before every byte but the first: 1, 2, 3, 4 with "," give "1,2,3,4", which
// fits between JSON brackets as it is.
std::string DataWords(const wire::Bytes& t, const char* separator)
{
    std::string words;
    for (int i = 0; i < wire::DataBytes; ++i)
        words += (i ? separator : "") + Number(At(t, wire::Db1Offset + i));
    return words;
}

}  // namespace

std::string TelegramText(const wire::Bytes& t)
{
    return "from " + Number(At(t, wire::SourceOffset)) + " to " + Number(At(t, wire::DestOffset)) + " cmd "
        + wire::CommandText(At(t, wire::CmdOffset)) + " data " + DataWords(t, " ") + " checksum "
        + Number(At(t, wire::ChkOffset)) + (wire::ChecksumHolds(t) ? " ok" : " wrong");
}

std::string TelegramJson(const wire::Bytes& t)
{
    // Command names are lower-case letters and hyphens: nothing to escape.
    const std::string_view name = wire::CommandName(At(t, wire::CmdOffset));
    // A code without a name gives a bare null, not the string "null"; the checksum verdict is
    // likewise a bare true or false.
    return "{\"from\":" + Number(At(t, wire::SourceOffset)) + ",\"to\":" + Number(At(t, wire::DestOffset))
        + ",\"cmd\":" + Number(At(t, wire::CmdOffset))
        + ",\"name\":" + (name.empty() ? std::string("null") : "\"" + std::string(name) + "\"") + ",\"data\":["
        + DataWords(t, ",") + "],\"checksum\":" + Number(At(t, wire::ChkOffset))
        + ",\"checksum_ok\":" + (wire::ChecksumHolds(t) ? "true" : "false") + "}";
}

}  // namespace ostrel::send

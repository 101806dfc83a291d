// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "telegram_words.h"

#include <algorithm>
#include <vector>

#include "cli.h"
#include "command_names.h"

namespace ostrel::send {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Tells a code from a name in ParseCommand. A sign is no digit, so "-1" is looked up as a name.
bool StartsWithDigit(std::string_view word) { return !word.empty() && word.front() >= '0' && word.front() <= '9'; }

// The place in a named run: row-request 0 to 3.
Result<std::uint8_t> PlaceInRun(const wire::Command& command, std::span<const std::string_view> words,
                                std::size_t& used)
{
    // The places count from 0, so a run of 16 to 19 gives 19 - 16 = 3 as the last.
    const auto last = static_cast<std::uint8_t>(command.Last - command.First);
    const std::string needs = std::string(command.Name) + " needs a number from 0 to " + std::to_string(last)
        + " after it (the codes " + std::to_string(command.First) + " to " + std::to_string(command.Last) + ")";
    if (words.size() < 2)
        return Failure{needs};
    const auto place = cli::Whole<std::uint8_t>(words[1], 0, last);
    if (!place)
        return Failure{needs + ", not " + Quoted(words[1])};
    used = 2;
    // The place is at most Last - First, so the sum stays within the run: 16 + 2 = 18.
    return static_cast<std::uint8_t>(command.First + *place);
}

// The first words.size() data bytes; the rest stay as they are.
Result<> ReadDataBytes(std::span<const std::string_view> words, std::array<std::uint8_t, wire::DataBytes>& data)
{
    // i is not held against the size of data here: both callers make sure that words has no more
    // than wire::DataBytes. On a bad word the bytes before it are already written, and the callers
    // drop the array.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto byte = ParseByte("data byte " + std::to_string(i + 1), words[i]);
        if (!byte)
            return Failure{byte.Error()};
        data[i] = byte.Value();
    }
    return {};
}

}  // namespace

Content ContentOf(const wire::Bytes& telegram)
{
    Content content{telegram[wire::CmdOffset], {}};
    std::copy_n(telegram.begin() + wire::Db1Offset, wire::DataBytes, content.Data.begin());
    return content;
}

Result<std::uint8_t> ParseByte(std::string_view name, std::string_view text)
{
    const auto value = cli::Whole<std::uint8_t>(text, 0);
    if (!value)
        return Failure{std::string(name) + " " + Quoted(text) + " is not a number from 0 to 255"};
    return *value;
}

Result<std::uint8_t> ParseCommand(std::span<const std::string_view> words, std::size_t& used)
{
    if (words.empty())
        return Failure{"no command given"};
    used = 1;
    // A word that starts with a digit is not tried as a name, so "18x" is refused as a number.
    if (StartsWithDigit(words[0]))
        return ParseByte("command", words[0]);
    const auto command = wire::FindCommand(words[0]);
    if (!command)
        return Failure{"command " + Quoted(words[0]) + " is neither a number from 0 to 255 nor a command name"};
    // A name with one code uses one word; what follows is left to the caller, as data bytes in
    // ParseContent.
    if (command->First == command->Last)
        return command->First;
    return PlaceInRun(*command, words, used);
}

Result<std::uint8_t> ParseCommandText(std::string_view text)
{
    std::vector<std::string_view> words;
    for (std::size_t from = 0; from < text.size();) {
        const auto end = std::min(text.find(' ', from), text.size());
        // Blanks in a row give empty pieces, which are passed over.
        if (end > from)
            words.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    std::size_t used = 0;
    auto cmd = ParseCommand(words, used);
    // "18 2" uses one of its two words and is refused, "row-request 2" uses both. A bad command
    // keeps ParseCommand's own message.
    if (cmd && used < words.size())
        return Failure{Quoted(text) + " is more than one command"};
    return cmd;
}

Result<Content> ParseContent(std::span<const std::string_view> words)
{
    std::size_t used = 0;
    const auto cmd = ParseCommand(words, used);
    if (!cmd)
        return Failure{cmd.Error()};
    // "row-request 2 7 8" uses two words for command 18 and leaves 7 and 8, so Data becomes 7 8 0
    // 0.
    const auto data = words.subspan(used);
    if (data.size() > wire::DataBytes)
        return Failure{"at most 4 data bytes follow the command, not " + std::to_string(data.size())};
    Content content{cmd.Value(), {}};
    if (auto read = ReadDataBytes(data, content.Data); !read)
        return Failure{read.Error()};
    return content;
}

Result<std::array<std::uint8_t, wire::DataBytes>> ParseData(std::span<const std::string_view> words)
{
    // ReadDataBytes would take fewer words and leave zeros, so the count is checked first.
    if (words.size() != wire::DataBytes)
        return Failure{"data needs 4 bytes, not " + std::to_string(words.size())};
    std::array<std::uint8_t, wire::DataBytes> data{};
    if (auto read = ReadDataBytes(words, data); !read)
        return Failure{read.Error()};
    return data;
}

}  // namespace ostrel::send

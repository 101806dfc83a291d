// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_names.h"

#include <algorithm>

namespace ostrel::wire {

// Looks commands up by code or by name, walking the table from Commands() until the first match.
// CommandName and CommandText build on the search by code: a miss becomes an empty name, and then
// a bare number in the text. Both searches return a copy of the entry, or nothing.
std::optional<Command> FindCommand(std::uint8_t code)
{
    const auto commands = Commands();
    // Both ends of a run belong to it: for 16 to 19, code 19 matches and 20 does not.
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [code](const Command& c) { return code >= c.First && code <= c.Last; });
    if (found == commands.end())
        return std::nullopt;
    return *found;
}

std::optional<Command> FindCommand(std::string_view name)
{
    const auto commands = Commands();
    const auto found =
        std::find_if(commands.begin(), commands.end(), [name](const Command& c) { return c.Name == name; });
    if (found == commands.end())
        return std::nullopt;
    return *found;
}

std::string_view CommandName(std::uint8_t code)
{
    const auto command = FindCommand(code);
    // The view refers to the table's text, not to the local copy of the entry, so it may be
    // returned.
    return command ? command->Name : std::string_view{};
}

std::string CommandText(std::uint8_t code)
{
    const std::string_view name = CommandName(code);
    return std::to_string(code) + (name.empty() ? "" : " " + std::string(name));
}

}  // namespace ostrel::wire

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::wire {

// A command of bus.h by its name, and the codes it covers: one code, or a
// run such as row-request, 16 to 19 for rows 0 to 3. The table is written
// from bus.h at build time (generate_commands.cmake says how names and runs
// are read from it).
struct Command {
    std::string_view Name;
    std::uint8_t First;
    std::uint8_t Last;
};

// Every command of bus.h, in its order there.
std::span<const Command> Commands();

// The command that covers code, if any.
std::optional<Command> FindCommand(std::uint8_t code);

// The command of that name (as Commands() spells it), if any.
std::optional<Command> FindCommand(std::string_view name);

// The name of the command that covers code, empty when none does.
std::string_view CommandName(std::uint8_t code);

// The code and its name as a person reads them: "16 row-request", "128".
std::string CommandText(std::uint8_t code);

}  // namespace ostrel::wire

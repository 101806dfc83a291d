// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace ostrel::port {

// The text as one word of a shell command: as it is where it has nothing a
// shell would read, else in single quotes.
std::string ShellQuoted(std::string_view text);

// What a device says of itself, fit for one line: control characters
// become "?".
std::string Printable(std::string_view text);

// The text after an indented label, its words wrapped to width columns
// under the first word; a word longer than a line stays whole.
//   "    access    Permission denied; your user is not in the group dialout:"
//   "              sudo adduser ann dialout, then log in again"
std::string Labelled(std::string_view label, std::string_view text, std::size_t width = 80);

}  // namespace ostrel::port

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace ostrel::node {

// The name the node's lines and complaints begin with.
inline constexpr std::string_view Program = "ostrel-node";

// A line on standard output, where scripts and tests read the node.
void Say(const std::string& line);

}  // namespace ostrel::node

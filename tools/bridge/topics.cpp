// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "topics.h"

namespace ostrel::bridge {

// Builds the bus's topic names under "ostrel/" and the bus name: the fixed ones once, here, and
// those for a node, row or client on each call from base_.
Topics::Topics(const std::string& bus)
    : Telegrams("ostrel/" + bus + "/telegrams"), Faults("ostrel/" + bus + "/faults"), State("ostrel/" + bus + "/state"),
      Command("ostrel/" + bus + "/command"), Outcomes("ostrel/" + bus + "/outcomes"), base_("ostrel/" + bus)
{
}

std::string Topics::NodeLast(std::uint8_t node) const { return base_ + "/node/" + std::to_string(node) + "/last"; }

std::string Topics::NodeRow(std::uint8_t node, int row) const
{
    return base_ + "/node/" + std::to_string(node) + "/row/" + std::to_string(row);
}

// A client id may hold what a topic level cannot.
std::string Topics::Reply(const std::string& clientId) const
{
    std::string level;
    // '/' would start a new level, and '+' and '#' are wildcards, not allowed in a topic published
    // to: "a/b+1" becomes "a_b_1".
    for (const char c : clientId)
        level += c == '/' || c == '+' || c == '#' ? '_' : c;
    return base_ + "/reply/" + level;
}

}  // namespace ostrel::bridge

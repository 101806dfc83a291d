// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

namespace ostrel::readme {

// What stands right before a shell block that the README test does not run,
// followed by why and "-->".
inline const std::string NotRunMarker = "<!-- not run by the README test:";

// A fenced code block of a Markdown text.
struct FencedBlock {
    int Line = 0;      // of its opening fence, counted from 1
    std::string Info;  // the fence's language, "sh", "yaml", or empty
    std::string Text;  // its lines, each with its newline
    bool NotRun = false;
    std::string Reason;  // why not, from the marker before it

    std::string FirstLine() const { return Text.substr(0, Text.find('\n')); }
};

struct Markdown {
    std::vector<FencedBlock> Blocks;
    // "line N: what is wrong": a marker without a reason or before no shell
    // block, a shell block fenced as anything but sh, a fence left open.
    std::vector<std::string> Problems;
};

Markdown ReadMarkdown(const std::string& text);

// The blocks of one language, in order.
std::vector<FencedBlock> BlocksOf(const Markdown& markdown, const std::string& info);

}  // namespace ostrel::readme

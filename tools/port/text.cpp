// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace ostrel::port {

namespace {

// The indent of a label and where its text starts.
constexpr std::size_t LabelIndent = 4;
// Leaves room for a label of up to nine characters and a blank; a longer one pushes its first
// line's text to the right.
constexpr std::size_t TextColumn = 14;

bool Plain(char c)
{
    return std::isalnum(static_cast<unsigned char>(c))
        || std::string_view("_./:@%+=,-").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellQuoted(std::string_view text)
{
    // Empty text must not pass as it is: the word would vanish from the command. It becomes ''.
    if (!text.empty() && std::all_of(text.begin(), text.end(), Plain))
        return std::string(text);
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, stands escaped and
    // opens them again: it's becomes 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Printable(std::string_view text)
{
    std::string line(text);
    // The cast keeps bytes from 0x80 up out of the range below 0x20, so UTF-8 text stays whole.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, '?');
    return line;
}

std::string Labelled(std::string_view label, std::string_view text, std::size_t width)
{
    std::string out = std::string(LabelIndent, ' ') + std::string(label);
    out.resize(std::max(out.size() + 1, TextColumn), ' ');
    std::istringstream words{std::string(text)};
    bool first = true;
    for (std::string word; words >> word; first = false) {
        const std::size_t column = out.size() - (out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
        // The 1 is the blank before the word: at column 70 and width 80, nine characters still fit
        // and ten wrap.
        if (!first && column + 1 + word.size() > width)
            out += "\n" + std::string(TextColumn, ' ');
        else if (!first)
            out += ' ';
        out += word;
    }
    return out;
}

}  // namespace ostrel::port

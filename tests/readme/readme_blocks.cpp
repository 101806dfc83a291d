// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readme_blocks.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

namespace ostrel::readme {

namespace {

// Languages that name a shell block which would escape the test.
const std::set<std::string> OtherShellNames = {"bash", "shell", "console", "shell-session", "zsh", "sh-session"};

// Text of blanks and tabs alone gives an empty string. It is caught before substr, which throws
// when the start lies past the end.
std::string Trimmed(const std::string& text)
{
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

std::string Problem(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// A fence: up to three blanks, then three or more backticks or tildes.
struct Fence {
    std::size_t Indent = 0;
    char Mark = '`';
    std::size_t Length = 0;
    // The first word after the marks in lower case, empty for a bare fence.
    std::string Info;
};

// Tells whether a line has the form of a fence, opening or closing; Closes decides whether it ends
// a given block.
std::optional<Fence> FenceOf(const std::string& line)
{
    Fence fence;
    fence.Indent = line.find_first_not_of(' ');
    if (fence.Indent == std::string::npos || fence.Indent > 3)
        return std::nullopt;
    fence.Mark = line[fence.Indent];
    if (fence.Mark != '`' && fence.Mark != '~')
        return std::nullopt;
    const auto after = line.find_first_not_of(fence.Mark, fence.Indent);
    // A line of nothing but marks has no end to find, so its size stands in. For "   ~~~ sh" the
    // indent is 3 and the marks end at 6, which gives a length of 3.
    fence.Length = (after == std::string::npos ? line.size() : after) - fence.Indent;
    if (fence.Length < 3)
        return std::nullopt;
    std::istringstream words(line.substr(fence.Indent + fence.Length));
    words >> fence.Info;
    std::transform(fence.Info.begin(), fence.Info.end(), fence.Info.begin(), ::tolower);
    return fence;
}

// A block opened with four backticks is not ended by three, nor by a fence with a language, so it
// can show other fences as its text.
bool Closes(const Fence& open, const std::string& line)
{
    const auto fence = FenceOf(line);
    return fence && fence->Mark == open.Mark && fence->Length >= open.Length && fence->Info.empty();
}

// Up to the opening fence's indent of blanks is not part of a line.
std::string Unindented(const std::string& line, std::size_t indent)
{
    // With an indent of 3, a line with five blanks keeps two; a line with fewer than three loses
    // just those it has.
    std::size_t blanks = 0;
    while (blanks < indent && blanks < line.size() && line[blanks] == ' ')
        ++blanks;
    return line.substr(blanks);
}

// Sorts lines by whether a fence is open: inside a block they are text, outside they open a block,
// set a marker or cancel one. Take needs the lines in order, and Finish comes once at the end, as
// it moves the result out. A marker and an open fence are never held together, since Open uses the
// marker up.
class Reader {
public:
    void Take(int number, const std::string& line)
    {
        if (open_)
            InBlock(line);
        else if (auto fence = FenceOf(line))
            Open(number, *fence);
        else
            Between(number, line);
    }

    Markdown Finish()
    {
        // A block left open is reported but does not get into Blocks.
        if (open_)
            result_.Problems.push_back(Problem(block_.Line, "the fence is never closed"));
        if (marker_)
            result_.Problems.push_back(Problem(*marker_, "the marker stands before no ```sh block"));
        return std::move(result_);
    }

private:
    void InBlock(const std::string& line)
    {
        if (Closes(*open_, line)) {
            result_.Blocks.push_back(block_);
            open_.reset();
            return;
        }
        block_.Text += Unindented(line, open_->Indent) + "\n";
    }

    void Open(int number, const Fence& fence)
    {
        open_ = fence;
        // Reads the marker before it is reset below. The reason outlives its marker, so it is
        // taken only when one is set.
        block_ = FencedBlock{number, fence.Info, {}, marker_.has_value(), marker_ ? reason_ : std::string()};
        if (OtherShellNames.count(fence.Info) != 0)
            result_.Problems.push_back(Problem(number,
                                               "a shell block is fenced as ```" + fence.Info
                                                   + "; fence it as ```sh, so that the README test runs it"));
        if (marker_ && fence.Info != "sh")
            result_.Problems.push_back(Problem(*marker_, "the marker stands before a ```" + fence.Info + " block"));
        marker_.reset();
    }

    void Between(int number, const std::string& line)
    {
        const std::string text = Trimmed(line);
        // Blank lines may stand between a marker and its block.
        if (text.empty())
            return;
        if (marker_)
            result_.Problems.push_back(Problem(*marker_, "the marker stands before no ```sh block"));
        // Other text cancels a waiting marker, even if it is itself a marker, which then takes the
        // old one's place.
        marker_.reset();
        if (text.rfind(NotRunMarker, 0) == 0)
            Mark(number, text);
    }

    void Mark(int number, const std::string& text)
    {
        // The size check keeps the length taken for the reason from wrapping below zero when the
        // line ends right after the marker.
        const bool closed = text.size() >= NotRunMarker.size() + 3 && text.substr(text.size() - 3) == "-->";
        reason_ = closed ? Trimmed(text.substr(NotRunMarker.size(), text.size() - NotRunMarker.size() - 3)) : "";
        if (reason_.empty())
            result_.Problems.push_back(
                Problem(number, "the marker gives no reason on its line: " + NotRunMarker + " WHY -->"));
        // Set even without a reason, so that the block after it still counts as marked and the
        // fault is told once.
        marker_ = number;
    }

    Markdown result_;
    std::optional<Fence> open_;
    FencedBlock block_;
    std::optional<int> marker_;
    std::string reason_;
};

}  // namespace

Markdown ReadMarkdown(const std::string& text)
{
    Reader reader;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);)
        reader.Take(++number, line);
    return reader.Finish();
}

std::vector<FencedBlock> BlocksOf(const Markdown& markdown, const std::string& info)
{
    std::vector<FencedBlock> blocks;
    // The match is exact and languages are stored in lower case, so "SH" as info finds nothing.
    std::copy_if(markdown.Blocks.begin(), markdown.Blocks.end(), std::back_inserter(blocks),
                 [&](const FencedBlock& block) { return block.Info == info; });
    return blocks;
}

}  // namespace ostrel::readme

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "script.h"

#include <span>

#include "cli.h"

namespace ostrel::send {

namespace {

using Words = std::vector<std::string_view>;

// Blanks and tabs part the words; "#" at the start of a word begins a comment.
Words SplitWords(std::string_view line)
{
    Words words;
    std::size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as a blank, so lines ending in CR LF leave none on their last
        // word.
        const auto start = line.find_first_not_of(" \t\r", i);
        if (start == std::string_view::npos || line[start] == '#')
            break;
        // The last word has no blank after it, so the search result is cut to the line's length:
        // in "cmd 16" the second word runs from 4 to 6.
        const auto end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        i = end;
    }
    return words;
}

// Expects i at the keyword and leaves it on the number, the last word used.
Result<double> SecondsAfter(std::string_view keyword, std::span<const std::string_view> words, std::size_t& i)
{
    if (i + 1 >= words.size())
        return Failure{std::string(keyword) + " needs a number of seconds"};
    auto s = cli::Seconds(words[++i]);
    if (!s)
        return Failure{std::string(keyword) + " " + s.Error() + ", not \"" + std::string(words[i]) + "\""};
    return s;
}

// The expect line's clauses, each once, in any order: cmd, from, data, within.
class ExpectParser {
public:
    explicit ExpectParser(std::uint8_t to) { e_.To = to; }
    Result<Expectation> Parse(std::span<const std::string_view> words);

private:
    // Each clause method starts with i at its keyword and leaves it on the clause's last word; the
    // loop in Parse then steps to the next keyword.
    Result<> Clause(std::span<const std::string_view> words, std::size_t& i);
    Result<> Command(std::span<const std::string_view> words, std::size_t& i);
    Result<> Sender(std::span<const std::string_view> words, std::size_t& i);
    Result<> Data(std::span<const std::string_view> words, std::size_t& i);
    Result<> Within(std::span<const std::string_view> words, std::size_t& i);

    Expectation e_;
    // Within is a plain number and cannot show whether it was given, as the optional fields can.
    bool within_ = false;
};

// For "cmd 16 from 5 within 2" the clauses start at 0, 2 and 4. The time limit is the only clause
// that must be there, and it may stand anywhere.
Result<Expectation> ExpectParser::Parse(std::span<const std::string_view> words)
{
    for (std::size_t i = 0; i < words.size(); ++i)
        if (auto taken = Clause(words, i); !taken)
            return Failure{taken.Error()};
    if (!within_)
        return Failure{"expect needs \"within SECONDS\""};
    return e_;
}

// A keyword is accepted only while its field is unset, so a second "cmd" falls through to the same
// refusal as an unknown word.
Result<> ExpectParser::Clause(std::span<const std::string_view> words, std::size_t& i)
{
    const std::string_view keyword = words[i];
    if (keyword == "cmd" && !e_.Cmd)
        return Command(words, i);
    if (keyword == "from" && !e_.From)
        return Sender(words, i);
    if (keyword == "data" && !e_.Data)
        return Data(words, i);
    if (keyword == "within" && !within_)
        return Within(words, i);
    return Failure{"\"" + std::string(keyword) + "\" is not one of cmd, from, data, within, each once"};
}

Result<> ExpectParser::Within(std::span<const std::string_view> words, std::size_t& i)
{
    auto s = SecondsAfter("within", words, i);
    if (!s)
        return Failure{s.Error()};
    e_.Within = s.Value();
    within_ = true;
    return {};
}

Result<> ExpectParser::Command(std::span<const std::string_view> words, std::size_t& i)
{
    std::size_t used = 0;
    const auto cmd = ParseCommand(words.subspan(i + 1), used);
    if (!cmd)
        return Failure{"cmd: " + cmd.Error()};
    e_.Cmd = cmd.Value();
    // A command may take more than one word: "cmd row-request 2" at i = 0 uses two and leaves i at
    // 2.
    i += used;
    return {};
}

Result<> ExpectParser::Sender(std::span<const std::string_view> words, std::size_t& i)
{
    if (i + 1 >= words.size())
        return Failure{"from needs an address"};
    const auto from = ParseByte("from", words[++i]);
    if (!from)
        return Failure{from.Error()};
    e_.From = from.Value();
    return {};
}

Result<> ExpectParser::Data(std::span<const std::string_view> words, std::size_t& i)
{
    // At most the four data words are passed on, so a following "within" is not read as data; the
    // smaller count keeps the span inside a short line.
    const auto data = ParseData(words.subspan(i + 1, std::min<std::size_t>(wire::DataBytes, words.size() - i - 1)));
    if (!data)
        return Failure{data.Error()};
    e_.Data = data.Value();
    // For "data 1 2 3 4" at i = 0 this leaves i at 4, on the last data word.
    i += wire::DataBytes;
    return {};
}

Result<Step> SendStep(std::span<const std::string_view> rest, const Outgoing& start, std::uint8_t& source)
{
    auto out = ParseSendWords(rest, start);
    if (!out)
        return Failure{out.Error()};
    // Passed back to ParseScript, so that later expect lines wait at this address until another
    // send changes it.
    source = out.Value().From;
    // The line number and text are placeholders that ParseScript fills in.
    return Step{0, {}, out.Value()};
}

Result<Step> ExpectStep(std::span<const std::string_view> rest, std::uint8_t source)
{
    auto e = ExpectParser(source).Parse(rest);
    if (!e)
        return Failure{e.Error()};
    return Step{0, {}, e.Value()};
}

// Takes the whole line, verb included, because SecondsAfter starts from the keyword. The exact
// count also refuses words after the number.
Result<Step> SleepStep(const Words& words)
{
    if (words.size() != 2)
        return Failure{"sleep needs one number of seconds"};
    std::size_t i = 0;
    auto s = SecondsAfter("sleep", words, i);
    if (!s)
        return Failure{s.Error()};
    return Step{0, {}, Pause{s.Value()}};
}

// One line's step. A send line starts from the command line's addresses;
// expect waits at the source of the send before it.
Result<Step> ParseStep(const Words& words, const Outgoing& start, std::uint8_t& source)
{
    // The line must have at least one word; ParseScript skips empty ones.
    const std::string_view verb = words.front();
    const auto rest = std::span(words).subspan(1);
    if (verb == "send")
        return SendStep(rest, start, source);
    if (verb == "expect")
        return ExpectStep(rest, source);
    if (verb == "sleep")
        return SleepStep(words);
    return Failure{"\"" + std::string(verb) + "\" is not one of send, expect, sleep"};
}

// Rebuilds the line for messages with single blanks and without its comment: "sleep   2  # rest"
// becomes "sleep 2".
std::string Joined(const Words& words)
{
    std::string text;
    for (const auto w : words)
        text += (text.empty() ? "" : " ") + std::string(w);
    return text;
}

}  // namespace

// Parses every line before returning, and the first bad one discards the whole script, so no step
// of it is run.
Result<std::vector<Step>> ParseScript(std::string_view text, const Outgoing& start)
{
    std::vector<Step> steps;
    // An expect before the first send waits at the command line's source address.
    std::uint8_t source = start.From;
    int number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        // A last line without a newline ends at the text's end. For "a\nb" the lines are 0 to 1
        // and 2 to 3, after which begin is 4 and the loop stops.
        const auto end = std::min(text.find('\n', begin), text.size());
        // Counted before empty and comment lines are skipped, so the numbers in messages match the
        // file.
        ++number;
        const Words words = SplitWords(text.substr(begin, end - begin));
        begin = end + 1;
        if (words.empty())
            continue;
        auto step = ParseStep(words, start, source);
        if (!step)
            return Failure{"line " + std::to_string(number) + ": " + step.Error()};
        step.Value().Line = number;
        step.Value().Text = Joined(words);
        steps.push_back(std::move(step.Value()));
    }
    return steps;
}

// A clause that was not given matches anything, but the checksum and destination must hold in
// every case. With only cmd 16 set, a valid telegram to e.To with that command meets it whatever
// its sender and data.
bool Meets(const Expectation& e, const wire::Bytes& telegram)
{
    const Content content = ContentOf(telegram);
    return wire::ChecksumHolds(telegram) && telegram[wire::DestOffset] == e.To && (!e.Cmd || *e.Cmd == content.Cmd)
        && (!e.From || *e.From == telegram[wire::SourceOffset]) && (!e.Data || *e.Data == content.Data);
}

}  // namespace ostrel::send

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "script.h"

#include <algorithm>
#include <map>
#include <span>

#include "cli.h"

namespace ostrel::send {

namespace {

using Words = std::vector<std::string_view>;

// Blanks and tabs part the words; "#" at the start of a word begins a comment.
Words SplitWords(std::string_view line)
{
    // The words are views into line, not copies, so they last as long as the text they were cut
    // from. "#" counts at the start of a word alone: "a#b" is one word, while "a #b" ends after
    // "a".
    Words words;
    std::size_t i = 0;
    while (i < line.size()) {
        // "\r" parts words too, so a line that ends in "\r\n" leaves no stray byte on its last
        // word.
        const auto start = line.find_first_not_of(" \t\r", i);
        if (start == std::string_view::npos || line[start] == '#')
            break;
        const auto end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        i = end;
    }
    return words;
}

// On entry i is at the keyword, on success at the number, so that the caller's own ++i goes on to
// the word after it. Stepping i before the check also lets the message quote the word it refuses.
Result<double> SecondsAfter(std::string_view keyword, std::span<const std::string_view> words, std::size_t& i)
{
    if (i + 1 >= words.size())
        return Failure{std::string(keyword) + " needs a number of seconds"};
    auto s = cli::Seconds(words[++i]);
    if (!s)
        return Failure{std::string(keyword) + " " + s.Error() + ", not \"" + std::string(words[i]) + "\""};
    return s;
}

// The expect line's clauses, each once, in any order: cmd, from, data,
// within. Each takes the place of what the answer it starts from has.
class ExpectParser {
public:
    explicit ExpectParser(const Expectation& answer) : e_(answer) { }
    Result<Expectation> Parse(std::span<const std::string_view> words);

private:
    using Clause = Result<> (ExpectParser::*)(std::span<const std::string_view> words, std::size_t& i);

    Result<> Command(std::span<const std::string_view> words, std::size_t& i);
    Result<> Sender(std::span<const std::string_view> words, std::size_t& i);
    Result<> Data(std::span<const std::string_view> words, std::size_t& i);
    Result<> Within(std::span<const std::string_view> words, std::size_t& i);

    Expectation e_;
    std::vector<std::string_view> given_;
};

// A clause's method gets i at its keyword and leaves it at the last word it took. In "cmd
// row-request 2 within 5", Command moves i from 0 to 2, the loop goes on to "within" at 3, and
// Within ends at 4.
Result<Expectation> ExpectParser::Parse(std::span<const std::string_view> words)
{
    static const std::map<std::string_view, Clause> Clauses{
        {"cmd", &ExpectParser::Command},
        {"from", &ExpectParser::Sender},
        {"data", &ExpectParser::Data},
        {"within", &ExpectParser::Within},
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto clause = Clauses.find(words[i]);
        if (clause == Clauses.end() || std::ranges::find(given_, words[i]) != given_.end())
            return Failure{"\"" + std::string(words[i]) + "\" is not one of cmd, from, data, within, each once"};
        given_.push_back(clause->first);
        if (auto taken = (this->*clause->second)(words, i); !taken)
            return Failure{taken.Error()};
    }
    // The answer kept from a send has Within 0, so the time has to come from the expect line
    // itself.
    if (std::ranges::find(given_, "within") == given_.end())
        return Failure{"expect needs \"within SECONDS\""};
    return e_;
}

Result<> ExpectParser::Within(std::span<const std::string_view> words, std::size_t& i)
{
    auto s = SecondsAfter("within", words, i);
    if (!s)
        return Failure{s.Error()};
    e_.Within = s.Value();
    return {};
}

Result<> ExpectParser::Command(std::span<const std::string_view> words, std::size_t& i)
{
    // With cmd as the last word the subspan is empty and ParseCommand refuses it. used becomes 2
    // for a name with a place in its run, and 1 for a code or a name with one code.
    std::size_t used = 0;
    const auto cmd = ParseCommand(words.subspan(i + 1), used);
    if (!cmd)
        return Failure{"cmd: " + cmd.Error()};
    e_.Cmd = cmd.Value();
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
    // The min keeps the subspan inside words, and ParseData refuses it when fewer than four are
    // left. Clause words are not looked for: "data 1 2 within 5" fails at "within" as data byte 3.
    const auto data = ParseData(words.subspan(i + 1, std::min<std::size_t>(wire::DataBytes, words.size() - i - 1)));
    if (!data)
        return Failure{data.Error()};
    e_.Data = data.Value();
    i += wire::DataBytes;
    return {};
}

// The answer to the send becomes what the next expect lines wait for.
Result<Step> SendStep(std::span<const std::string_view> rest, const Outgoing& start, Expectation& answer)
{
    auto out = ParseSendWords(rest, start);
    if (!out)
        return Failure{out.Error()};
    answer = AnswerTo(out.Value(), std::nullopt, 0);
    return Step{0, {}, out.Value()};
}

Result<Step> ExpectStep(std::span<const std::string_view> rest, const Expectation& answer)
{
    // A new parser for each expect line: what one line changes does not reach the next, and two
    // after the same send both start from its answer.
    auto e = ExpectParser(answer).Parse(rest);
    if (!e)
        return Failure{e.Error()};
    return Step{0, {}, e.Value()};
}

Result<Step> SleepStep(const Words& words)
{
    if (words.size() != 2)
        return Failure{"sleep needs one number of seconds"};
    // words still has "sleep" at 0 here, so SecondsAfter finds the number at 1.
    std::size_t i = 0;
    auto s = SecondsAfter("sleep", words, i);
    if (!s)
        return Failure{s.Error()};
    return Step{0, {}, Pause{s.Value()}};
}

// One line's step. A send line starts from the command line's addresses;
// expect starts from the answer to the send before it.
Result<Step> ParseStep(const Words& words, const Outgoing& start, Expectation& answer)
{
    const std::string_view verb = words.front();
    const auto rest = std::span(words).subspan(1);
    if (verb == "send")
        return SendStep(rest, start, answer);
    if (verb == "expect")
        return ExpectStep(rest, answer);
    if (verb == "sleep")
        return SleepStep(words);
    return Failure{"\"" + std::string(verb) + "\" is not one of send, expect, sleep"};
}

std::string Joined(const Words& words)
{
    std::string text;
    for (const auto w : words)
        text += (text.empty() ? "" : " ") + std::string(w);
    return text;
}

}  // namespace

Expectation AnswerTo(const Outgoing& sent, std::optional<std::uint8_t> cmd, double within)
{
    Expectation answer;
    answer.To = sent.From;
    answer.From = sent.To;
    answer.Cmd = cmd.value_or(wire::AnswerCommand(sent.Telegram.Cmd));
    answer.Within = within;
    return answer;
}

Result<std::vector<Step>> ParseScript(std::string_view text, const Outgoing& start)
{
    std::vector<Step> steps;
    // Before the first send just To is set, and Meets passes over what is unset.
    Expectation answer;
    answer.To = start.From;
    int number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        // A last line without "\n" gives npos, cut to text.size(); begin then lands past the end
        // and the loop stops.
        const auto end = std::min(text.find('\n', begin), text.size());
        // Counted before empty lines are skipped, so that the number is the line's place in the
        // script.
        ++number;
        const Words words = SplitWords(text.substr(begin, end - begin));
        // Moved on before the continue below, which would otherwise read the same line for ever.
        begin = end + 1;
        if (words.empty())
            continue;
        auto step = ParseStep(words, start, answer);
        if (!step)
            return Failure{"line " + std::to_string(number) + ": " + step.Error()};
        step.Value().Line = number;
        step.Value().Text = Joined(words);
        steps.push_back(std::move(step.Value()));
    }
    return steps;
}

bool Meets(const Expectation& e, const wire::Bytes& telegram)
{
    // Within plays no part here: keeping the time is left to the caller. An unset Cmd, From or
    // Data takes whatever comes, but To has to match.
    const Content content = ContentOf(telegram);
    return wire::ChecksumHolds(telegram) && telegram[wire::DestOffset] == e.To && (!e.Cmd || *e.Cmd == content.Cmd)
        && (!e.From || *e.From == telegram[wire::SourceOffset]) && (!e.Data || *e.Data == content.Data);
}

}  // namespace ostrel::send

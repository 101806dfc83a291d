// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <vector>

#include "cli.h"
#include "option_table.h"

namespace ostrel::send {

namespace {

// Reads both the tool's command line and the send lines of its scripts with one kind of option
// table. Parser fills Parsed through the table's setters and gathers the remaining words in order.
// Rules that depend on several options wait until all arguments are read, so the options may come
// in any order: Checked and CheckedScript apply them for the command line, ParseSendWords for a
// script line. Only there does ParseContent turn the gathered words into a telegram.
constexpr const char* AnAddress = "an address from 0 to 255";

// Where the help's option lines start.
constexpr std::size_t HelpColumn = 19;

// A single dash makes an option only in -h. Words such as "-5" pass as telegram words and are left
// to ParseContent to judge.
bool IsOption(std::string_view arg) { return arg.starts_with("--") || arg == "-h"; }

// The failure reads after the option's name, as a setter's does.
Result<> TakeAnswer(Options& o, std::string_view v)
{
    // The whole command is one argument, so a name with its place needs quotes in a shell:
    // "scan-row 5" is code 20 + 5 = 25.
    auto cmd = ParseCommandText(v);
    if (!cmd)
        return Failure{"needs a command: " + cmd.Error()};
    o.Answer = cmd.Value();
    return {};
}

// Goes through the arguments once; the first bad one ends it. What is not
// an option is the telegram: the command and its data.
class Parser {
public:
    // Only these options are known, for a script's send line.
    explicit Parser(bool addressesOnly);
    Result<> Parse(std::span<const std::string_view> args) { return table_.Parse(Parsed, args); }
    std::string Help() const { return table_.Help(HelpColumn); }

    // Starts from the defaults of Options. ParseSendWords puts its start addresses in before
    // parsing, so a line changes only what it names.
    Options Parsed;
    // Views, not copies: the argument text must stay alive until ParseContent has read them.
    std::vector<std::string_view> Words;

private:
    Result<> TakeWord(std::string_view arg);

    cli::OptionTable<Options> table_;
};

Parser::Parser(bool addressesOnly)
{
    // The address sits inside the nested Send, which a plain pointer to a member of Options cannot
    // name, so a lambda hands out the field.
    table_.AddValued("--to", "ADDRESS",
                     cli::Number<std::uint8_t>(
                         [](Options & o) -> auto& { return o.Send.To; }, 0, AnAddress),
                     "destination, 0 to 255");
    table_.AddValued("--from", "ADDRESS",
                     cli::Number<std::uint8_t>(
                         [](Options & o) -> auto& { return o.Send.From; }, 0, AnAddress),
                     "source, 0 to 255 (default 1)");
    // Captures this, so a Parser must stay where it was built: the table of a copy would still add
    // its words to the first object.
    table_.Other = [this](Options&, std::string_view arg) { return TakeWord(arg); };
    // Script lines know only what was added above. An option added below is unknown to them, so
    // "--wait 1" in a send line ends in TakeWord's refusal.
    if (addressesOnly)
        return;
    // The 8-bit type sets the upper limit of 255 and the second argument the lower one of 1,
    // although the field itself is an int.
    table_.AddValued("--port", "N",
                     cli::Number<std::uint8_t>(&Options::Port, 1, "a port number from 1 to 255 (COM1 to COM255)"),
                     "port number N (COMN), 1 to 255, instead of ostrel.INT's");
    table_.AddValued("--settings", "S", cli::NonEmpty(&Options::Settings, "settings"),
                     "the line settings instead of ostrel.INT's, e.g. 9600,N,8,1\n"
                     "(with both --port and --settings ostrel.INT is not read)");
    table_.AddValued("--wait", "SECONDS", cli::Time(&Options::Wait),
                     "wait that long for the answer and print it: the telegram\n"
                     "from the destination to the source with the command that\n"
                     "answers the one sent (the same command; for a row write\n"
                     "the row request of its row). Telegrams to the source that\n"
                     "come meanwhile are printed as they come; the answer is\n"
                     "the last line. Decimals allowed, at most 1000000 (11.6\n"
                     "days)");
    table_.AddValued("--answer", "CMD", TakeAnswer,
                     "the answer is the telegram with command CMD instead, a\n"
                     "number or a name (\"scan-row 5\"); needs --wait");
    table_.AddFlag(
        "--json", [](Options& x) { x.Json = true; }, "print telegrams as JSON, one object a line");
    table_.AddValued("--script", "FILE", cli::NonEmpty(&Options::Script, "a file or -"),
                     "run the lines of FILE (- for standard input); --to and\n"
                     "--from give the addresses its send lines start from");
    table_.AddHelpAndVersion("the version");
}

Result<> Parser::TakeWord(std::string_view arg)
{
    // Without this a misspelt option such as "--form" would be gathered as a telegram word and be
    // complained of as a bad command, not as an unknown option.
    if (IsOption(arg))
        return cli::UnknownOption(arg);
    Words.push_back(arg);
    return {};
}

// The telegram keeps its default here, since only the addresses count. A missing destination is
// accepted, because a send line may name its own; ParseSendWords refuses the line if neither does.
Result<Options> CheckedScript(const Parser& p)
{
    const Options& o = p.Parsed;
    if (!p.Words.empty())
        return Failure{"a script sends what its lines say; \"" + std::string(p.Words.front())
                       + "\" has no place beside --script"};
    if (o.Wait || o.Answer)
        return Failure{std::string("a script waits with its expect lines; ") + (o.Wait ? "--wait" : "--answer")
                       + " has no place beside --script"};
    return o;
}

Result<Options> Checked(Parser& p)
{
    Options& o = p.Parsed;
    // Comes before every other check so that asking for help or the version works alone, without
    // the destination and command that a send needs.
    if (o.Help || o.Version)
        return o;
    // Branches off before the checks for a single telegram. With --script, a lone --answer is
    // therefore told that it has no place there, not that it needs --wait.
    if (o.Script)
        return CheckedScript(p);
    if (o.Answer && !o.Wait)
        return Failure{"--answer names what --wait waits for; it needs --wait"};
    // Tested on the optional, not on its value, because 0 is a valid address.
    if (!o.Send.To)
        return Failure{"no destination: --to ADDRESS is needed"};
    auto content = ParseContent(p.Words);
    if (!content)
        return Failure{content.Error()};
    o.Send.Telegram = content.Value();
    return o;
}

}  // namespace

Result<Options> ParseOptions(std::span<const std::string_view> args)
{
    Parser p(false);
    if (auto parsed = p.Parse(args); !parsed)
        return Failure{parsed.Error()};
    return Checked(p);
}

Result<Outgoing> ParseSendWords(std::span<const std::string_view> words, const Outgoing& start)
{
    Parser p(true);
    // Has to come before parsing, so that the line's own options win: starting from 4 with source
    // 1, "--to 5 stop" goes to 5 from 1. The caller's start is left unchanged, so an address on
    // one line does not carry over to the next through it.
    p.Parsed.Send = start;
    if (auto parsed = p.Parse(words); !parsed)
        return Failure{parsed.Error()};
    if (!p.Parsed.Send.To)
        return Failure{"no destination: --to ADDRESS is needed here or on the command line"};
    auto content = ParseContent(p.Words);
    if (!content)
        return Failure{content.Error()};
    p.Parsed.Send.Telegram = content.Value();
    return p.Parsed.Send;
}

std::string HelpText()
{
    // The option lines in the middle come from a full Parser's table, so an option added there
    // appears here by itself. The text around them is fixed: limits, script syntax and exit
    // statuses have to be kept in step by hand when the code changes.
    return R"(Usage: ostrel-send [options] --to ADDRESS COMMAND [DATA...]
       ostrel-send [options] --script FILE|-

Sends telegrams on the bus of the current folder, the way the Ostrel console
does: ostrel.INT gives the port and its settings, a COMn entry in the folder
(or /dev/ttyS(n-1)) the device, and the port is locked against other
programs while it is open. What the device received before the port was
opened is dropped unread: only what arrives after a send can answer it.

A device the console never opens is refused the same way, with the reason:
the system console, another program's terminal, a port whose lock path
holds anything but a lock file.

  ostrel-send --to 5 row-request 0         request row 0 of node 5 (command 16)
  ostrel-send --to 4 253                   command 253 (auto), data 0 0 0 0
  ostrel-send --to 4 128 1 2 3 4 --wait 1  command 128, data 1 2 3 4; print
                                           the answer

COMMAND is a number 0 to 255 or a name of the wire header: stop, start,
right, left, manual, auto, scan-off, scan-on; a name of a run of codes takes
the place in the run after it: row-request 0..3 (16..19), scan-row 0..11
(20..31), row-write 0..3 (144..147). Up to four data bytes follow, 0 to 255
each; missing ones are 0. Numbers are decimal digits only.

)" + Parser(false).Help()
        + R"(
A script has one step a line; # starts a comment:
  send [--to A] [--from A] COMMAND [DATA...]
  expect [cmd COMMAND] [from A] [data D1 D2 D3 D4] within SECONDS
  sleep SECONDS
expect waits for the answer to the send line before it, as --wait does:
cmd and from name another command or sender in its place, data the data
bytes it must have. Before the first send line it waits for a telegram to
the command line's source with what it names. What came after the send
line before it, and after what the last expect took, counts; every
telegram to the source is printed as it comes. The script stops at the
first expect that is not met, with the line number on standard error.
Times (within, sleep) are greater than 0 and at most 1000000 seconds. The
script is read whole before anything is sent; an ending signal while it
is read ends the run, and nothing is sent.

A telegram is printed as
  from 5 to 1 cmd 16 row-request data 1 2 3 4 checksum 69 ok
or, with --json,
  {"from":5,"to":1,"cmd":16,"name":"row-request","data":[1,2,3,4],"checksum":69,"checksum_ok":true}
A telegram with a wrong checksum is printed with "wrong" (false) and is no
answer: waiting goes on.

Exit status: 0 sent (with --wait: answered; with --script: every expect
met); 1 no answer in time, an expect not met, ended by SIGINT, SIGTERM or
SIGHUP (the port closed first, nothing sent after the signal), or the port
could not be used (a port held by another program: the program is named);
2 bad arguments or script (a time beyond 1000000 seconds too), or no
ostrel.INT. One line on standard error says why.
)";
}

}  // namespace ostrel::send

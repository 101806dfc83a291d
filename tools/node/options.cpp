// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "options.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <utility>

#include "cli.h"
#include "option_table.h"

namespace ostrel::node {

namespace {

using Setter = cli::OptionTable<Options>::Setter;

// "C" or "FIRST-LAST".
Result<> FloodCommands(Options& o, std::string_view v)
{
    const auto dash = v.find('-');
    // Without a dash, find gives npos and substr(0, npos) is the whole text. For "20-31" dash is
    // 2, so this reads "20" and the next line reads "31".
    const auto first = cli::Whole<std::uint8_t>(v.substr(0, dash), 0);
    // A lone command is its own end: "20" becomes the range 20 to 20. The npos test also keeps
    // dash + 1 from wrapping round to 0.
    const auto last = dash == std::string_view::npos ? first : cli::Whole<std::uint8_t>(v.substr(dash + 1), 0);
    // Both results are tested before they are dereferenced. Equal ends pass, while "31-20" is
    // refused, so FloodCmd <= FloodCmdLast holds for whatever is stored.
    if (!first || !last || *last < *first)
        return Failure{"needs a command 0..255 or a range FIRST-LAST of them"};
    // Stored only after both ends passed, so a refused value leaves the earlier pair as it was.
    o.FloodCmd = *first;
    o.FloodCmdLast = *last;
    return {};
}

// Where the help's option lines start.
constexpr std::size_t HelpColumn = 21;

// Goes through the arguments once; the first bad one ends it.
class Parser {
public:
    // Stores closures that hold this in table_, so a Parser must stay where it was built: in a
    // copied or moved one they would still write to the old object.
    Parser();
    // Good for one call only, since o_, given_ and the two flags are not reset between calls.
    Result<Options> Parse(std::span<const std::string_view> args);
    std::string Help() const { return table_.Help(HelpColumn); }

private:
    Result<> AddAddresses(Options& o, std::string_view list);
    // Wraps a setter so that using the option is remembered, for the check against --flood that
    // Parse makes at the end.
    Setter FloodOnly(Setter set);

    Result<> CheckReplay() const;

    // Begins with the defaults of Options; an option that is not given leaves its default in
    // place.
    Options o_;
    bool firstAddress_ = true;
    // Set while arguments are read but judged only afterwards, so --count may stand before or
    // after --flood.
    bool floodOnly_ = false;
    // Needed because o_ can't tell a given option from a default: "--to 1" leaves To at 1, as if
    // it had never been named. The set holds views, so the names must outlive it.
    std::set<std::string_view> given_;  // the options given, by name
    cli::OptionTable<Options> table_;
};

// What the nodes do, which a replay does not.
constexpr std::array<std::string_view, 10> NodeOptions{"--address",        "--to",        "--scan-rate", "--flood",
                                                       "--count",          "--flood-cmd", "--noise",     "--stray",
                                                       "--wrong-checksum", "--seed"};

Parser::Parser()
{
    table_.AddValued("--link", "PATH", cli::NonEmpty(&Options::Link, "a path"),
                     "where to put the link to the port (default ./COM1). A\n"
                     "stale link there is replaced; anything else that is not\n"
                     "a link is left alone and the node refuses to start.\n"
                     "The link is removed when the node ends.");
    // Goes through the parser rather than a plain member setter, because the first use has to
    // clear the default and that is remembered in firstAddress_.
    table_.AddValued(
        "--address", "N[,N..]", [this](Options& x, std::string_view v) { return AddAddresses(x, v); },
        "act as these nodes, 0..255; repeatable (default 4)");
    table_.AddValued("--to", "ADDR", cli::Number<std::uint8_t>(&Options::To, 0, "an address 0..255"),
                     "destination of flood telegrams (default 1, the console)");
    table_.AddValued("--seconds", "S", cli::Time(&Options::Seconds),
                     "end after S seconds (decimals allowed, at most 1000000;\n"
                     "default: run until SIGINT or SIGTERM)");
    table_.AddValued("--scan-rate", "N",
                     cli::Number<std::uint32_t>(&Options::ScanRate, 1, "a rate of at least 1 a second"),
                     "scan telegrams a second per scanning node (default 10)");
    table_.AddValued("--flood", "N", cli::Number<std::uint32_t>(&Options::Flood, 1, "a rate of at least 1 a second"),
                     "send N telegrams a second to --to, from the first\n"
                     "--address; as fast as the line takes them if N is\n"
                     "larger. Data bytes Db1..Db4 carry a sequence number,\n"
                     "big-endian, from 0 on.");
    table_.AddValued("--count", "N", FloodOnly(cli::Number<std::uint64_t>(&Options::Count, 1, "a count of at least 1")),
                     "stop the flood after N telegrams, then keep serving");
    table_.AddValued("--flood-cmd", "C", FloodOnly(FloodCommands),
                     "command of the flood telegrams (default 20); C-D\n"
                     "cycles through the commands C to D, one a telegram");
    table_.AddFlag(
        "--noise", [](Options& x) { x.Faults.Noise = true; },
        "0 to 3 garbage bytes, never 0x55, before every\n"
        "telegram sent");
    table_.AddFlag(
        "--stray", [](Options& x) { x.Faults.Stray = true; },
        "now and then a lone 0x55 right before a telegram sent,\n"
        "only where the nine bytes from it fail the checksum");
    table_.AddFlag(
        "--wrong-checksum", [](Options& x) { x.Faults.WrongChecksum = true; },
        "every telegram sent with its checksum one bit off\n"
        "(never 0x55); the \"out\" lines show it so");
    // The seed lies inside Options::Faults, where a pointer to a member of Options can't reach, so
    // a function returning a reference takes its place.
    table_.AddValued("--seed", "N",
                     cli::Number<std::uint32_t>([](Options& x) -> std::uint32_t& { return x.Faults.Seed; }, 0,
                                                "a number 0..4294967295"),
                     "seed of --noise and --stray (default 1); the same seed\n"
                     "gives the same faults");
    table_.AddValued("--baud", "N", cli::Number<std::uint32_t>(&Options::Baud, 1, "a line rate of at least 1 baud"),
                     "never send faster than N/10 bytes a second, like a\n"
                     "serial line at N baud");
    table_.AddValued("--unplug-after", "S", cli::Time(&Options::UnplugAfter),
                     "after S seconds (at most 1000000) close the\n"
                     "pseudo-terminal and remove the link, as if the device\n"
                     "was pulled, and end");
    table_.AddValued("--pcapng", "FILE", cli::NonEmpty(&Options::Pcapng, "a file"),
                     "write every byte on the line to FILE as ostrel-tap does\n"
                     "(pcapng, telegrams and noise both ways; outbound is\n"
                     "what the console sent). FILE is made new: one there\n"
                     "already is refused, unless --force");
    table_.AddFlag(
        "--force", [](Options& x) { x.Force = true; },
        "let --pcapng replace a regular file; a link, a FIFO or\n"
        "a device there is refused all the same");
    table_.AddValued("--replay", "FILE", cli::NonEmpty(&Options::Replay, "a capture file"),
                     "play back the node side of a capture of ostrel-tap\n"
                     "(or of --pcapng) instead of acting as nodes: what\n"
                     "reached the console then is sent at its captured\n"
                     "times, noise as noise; the capture's clock starts with\n"
                     "the console's first byte when the capture begins with\n"
                     "what the console sent, else at once. What the console\n"
                     "sends is read and logged. Takes none of the options\n"
                     "of the nodes (--address to --seed).");
    table_.AddFlag(
        "--answer", [](Options& x) { x.Answer = true; },
        "with --replay: send each record only once the console\n"
        "has sent the telegrams captured before it, in their\n"
        "order, and at its captured delay after the last of\n"
        "them; a telegram that is not the one waited for is\n"
        "passed over and told on standard error");
    table_.AddFlag(
        "--quiet", [](Options& x) { x.Quiet = true; }, "no line per telegram");
    // Options have to be in the table before the loops below run. One added after them would never
    // be entered in given_, and CheckReplay could not see it.
    table_.AddHelpAndVersion();
    // Each option notes that it was given, for the ones that exclude others.
    for (auto& [name, set] : table_.Flags)
        set = [this, name = name, set = set](Options& x) {
            // The closure owns a copy of the old setter, made before the assignment replaces it.
            // Holding a reference instead would make the new setter call itself without end.
            given_.insert(name);
            set(x);
        };
    // Valued setters need a loop of their own: they also take the text and return a Result, which
    // has to be passed on or a bad value would go unnoticed.
    for (auto& [name, set] : table_.Valued)
        set = [this, name = name, set = set](Options& x, std::string_view v) {
            // Noted before the value is checked. That does no harm, as a refused value makes Parse
            // fail before CheckReplay looks at the set.
            given_.insert(name);
            return set(x, v);
        };
}

Result<> Parser::CheckReplay() const
{
    // Comes first because the next test returns success whenever there is no replay, and would let
    // a lone --answer through.
    if (o_.Answer && !o_.Replay)
        return Failure{"--answer needs --replay"};
    if (!o_.Replay)
        return {};
    // Goes by the order of NodeOptions, not of the command line: with "--seed 3 --to 1" the
    // message names --to. An option that is missing from that array, such as --baud, is accepted
    // beside --replay, so a new option for the nodes has to be entered there too.
    for (const std::string_view name : NodeOptions)
        if (given_.contains(name))
            return Failure{"--replay plays back the node side of a capture; " + std::string(name)
                           + " has no place beside it"};
    return {};
}

// The table's setters fill o_ first; the rules between options follow once the arguments have been
// read, which makes them independent of the order given.
Result<Options> Parser::Parse(std::span<const std::string_view> args)
{
    if (auto parsed = table_.Parse(o_, args); !parsed)
        return Failure{parsed.Error()};
    // Flood holds a value only if --flood was given, so an empty one means there is no flood for
    // --count or --flood-cmd to shape.
    if (floodOnly_ && !o_.Flood)
        return Failure{"--count and --flood-cmd need --flood"};
    if (auto replay = CheckReplay(); !replay)
        return Failure{replay.Error()};
    return o_;
}

// The first --address replaces the default; later ones add to it.
Result<> Parser::AddAddresses(Options& o, std::string_view list)
{
    // exchange yields true once and clears the flag in the same step. "--address 5 --address 6,7"
    // therefore gives 5, 6, 7 without the default 4. If the default stayed, an explicit "--address
    // 4" would be refused as a duplicate.
    if (std::exchange(firstAddress_, false))
        o.Addresses.clear();
    while (true) {
        // Takes one item a turn. For "4,5" comma is 1 and "4" is read; then "5" is left, comma is
        // npos and substr takes the whole rest.
        const auto comma = list.find(',');
        const auto a = cli::Whole<std::uint8_t>(list.substr(0, comma), 0);
        if (!a)
            return Failure{"needs addresses 0..255, separated by commas"};
        // Looks through addresses from earlier --address options too, so "--address 4 --address 4"
        // is refused just like "4,4". The list stays free of duplicates, and a search by address
        // has one match at most.
        if (std::ranges::find(o.Addresses, *a) != o.Addresses.end())
            return Failure{"gives address " + std::to_string(*a) + " twice"};
        // Keeps the order given, which counts because the help promises that the flood comes from
        // the first address. Items before a bad one are already stored, but then Parse returns the
        // failure and not the options.
        o.Addresses.push_back(*a);
        if (comma == std::string_view::npos)
            return {};
        // A comma was found, so comma + 1 is at most the length of the list. After a trailing
        // comma an empty item is left, which goes through the same number check.
        list.remove_prefix(comma + 1);
    }
}

Setter Parser::FloodOnly(Setter set)
{
    // The wrapped setter is moved into the closure, which may then outlive this call; through this
    // it still depends on the parser.
    return [this, set = std::move(set)](Options& x, std::string_view v) {
        floodOnly_ = true;
        return set(x, v);
    };
}

}  // namespace

// A fresh Parser for each call keeps flags and names of one parse out of the next. The temporary
// lives until the full expression ends, so the closures' pointer to it stays valid throughout
// Parse.
Result<Options> ParseOptions(std::span<const std::string_view> args) { return Parser().Parse(args); }

// Builds a Parser just for its table, so the option lines come from the same entries that parsing
// uses. The prose around them is fixed text and has to be kept in step by hand, for example when a
// command or an output line changes.
std::string HelpText()
{
    return R"(Usage: ostrel-node [options]

Acts as one or more AVR bus nodes on a pseudo-terminal, for the Ostrel
console and for tests. The slave side of the pseudo-terminal is published
as a symbolic link; open that link as the serial port.

)" + Parser().Help()
        + R"(
Behaviour of each node, for every good telegram addressed to it. Answers go
to the sender's source address, from the node's address:
  16..19    row request r = cmd-16: same command, the four values of row r
  144..147  row write r = cmd-144: stores Db1..Db4 as row r, answers
            command 16+r with the new values
  253 Auto, 252 Manual, 245 Start, 244 Stop, 247 Left, 246 Right,
  255 Scan on, 254 Scan off
            set the state; answered with the same command and the state:
            Db1 mode (1 auto, 0 manual), Db2 running (1 started, 0 stopped),
            Db3 direction (0 none, 1 left, 2 right), Db4 scanning (1 on, 0 off)
  other     echoed: same command, same data bytes
While scanning, the node sends commands 20..31 in turn (rows 4..15 of the
console's grid) to whoever switched scanning on, --scan-rate a second; data
byte j (0..3) of row r in round n is (r + n*(j+1)) mod 256. Each node keeps
its own 16 rows, state and scan.
Telegrams are found by their start byte 0x55 and their length of nine.
Bytes before a start byte are noise. A telegram whose checksum fails is
counted as bad, and the search for a start byte goes on from the byte after
its start byte. Good telegrams for no node of this program are foreign.

Output on stdout, one line each, flushed:
  ostrel-node: node 4 on ./COM1 (/dev/pts/7)       ready: the link exists
  ostrel-node: nodes 4,5 on ./COM1 (/dev/pts/7)    the same, several nodes
  ostrel-node: replay of FILE on ./COM1 (/dev/pts/7)
                                                   the same, --replay
  TTTTTTTT DIR 55 XX XX XX XX XX XX XX XX          a telegram
      TTTTTTTT  seconds since ready with milliseconds, right-aligned in 8
      DIR       "in " received (good), "out" sent, "bad" checksum failed
      bytes     the nine bytes, upper-case hex, separated by one blank
      e.g. "   1.234 in  55 04 01 FD 00 00 00 00 AD"
  ostrel-node: flood done, N telegrams             --count reached
  ostrel-node: unplugged                           --unplug-after
  ostrel-node: replay done, N records              the last record sent;
                                                   the node goes on reading
  ostrel-node: telegrams in N, out N, bad N, foreign N, noise N
                                                   summary, at every end
  "in" counts all good telegrams received, foreign ones among them; "out"
  counts telegrams written to the port; noise counts bytes.
--quiet leaves out the telegram lines only. Errors go to stderr.

Exit status: 0 ended by SIGINT, SIGTERM, --seconds or --unplug-after, or
--help or --version; 1 the port or the link could not be set up or failed,
or the capture of --replay cannot be read (not pcapng, cut short); 2 bad
options, or a --pcapng FILE that cannot be made.
)";
}

}  // namespace ostrel::node

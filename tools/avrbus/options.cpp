// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "options.h"

#include <algorithm>

#include "cli.h"
#include "option_table.h"

namespace ostrel::avrbus {

namespace {

// Turns the command line into an Options value and writes the help text, both from the table that
// OptionsOf builds. The small parsers at the top each read the value of an option into the field
// they are handed, or return a Failure with the reason. ParseOptions sets the build's defaults
// first, lets the table overwrite them, and last checks the clock against the line rate. On a
// failure the half-filled Options is dropped, so a parser may leave its field unfinished.
Result<> Addresses(std::string_view list, std::vector<std::uint8_t>& into)
{
    // Without this the default address would stay in the list, and "--address 5" would run nodes 4
    // and 5.
    into.clear();
    // With <= an empty list or a trailing comma still yields an empty piece to parse, rather than
    // being passed over. For "4,5" `from` goes 0, 2, 4: the second piece finds no comma, so
    // list.size(), 3, ends it, and 3 + 1 is past the end.
    for (std::size_t from = 0; from <= list.size();) {
        const auto comma = std::min(list.find(',', from), list.size());
        const auto a = cli::Whole<std::uint8_t>(list.substr(from, comma - from), 0);
        if (!a)
            return Failure{"needs addresses 0..254, separated by commas"};
        // 255 fits in the byte type, so it is caught here, with its own reason.
        if (*a == 255)
            return Failure{"needs addresses 0..254: 255 is an erased EEPROM cell"};
        if (std::ranges::find(into, *a) != into.end())
            return Failure{"gives address " + std::to_string(*a) + " twice"};
        into.push_back(*a);
        from = comma + 1;
    }
    return {};
}

Result<> Seconds(std::string_view text, std::optional<double>& into)
{
    auto s = cli::Seconds(text);
    if (!s)
        return Failure{s.Error()};
    // Set only after a good parse: Bus::Run takes an empty optional as no time limit.
    into = s.Value();
    return {};
}

// Serves both --clock and --baud; `what` completes the message. The lower bound of 1 keeps out a
// zero clock, by which Simulation::Seconds would divide.
Result<> Rate(std::string_view text, std::uint32_t& into, const char* what)
{
    const auto n = cli::Whole<std::uint32_t>(text, 1, 100'000'000);
    if (!n)
        return Failure{std::string("needs ") + what};
    into = *n;
    return {};
}

// Only emptiness is checked here; whether a path can be used shows when it is opened.
Result<> Text(std::string_view text, std::string& into, const char* what)
{
    if (text.empty())
        return Failure{std::string("needs ") + what};
    into = text;
    return {};
}

// The help's option lines start here.
constexpr std::size_t HelpColumn = 21;

using Table = cli::OptionTable<Options>;

// The valued options; `built` gives the defaults the help names.
void AddValued(Table& t, const Built& built)
{
    t.AddValued(
        "--address", "N[,N..]", [](Options& o, std::string_view v) { return Addresses(v, o.Addresses); },
        "one node for each address, 0..254 (default 4). Each AVR\n"
        "gets its address in EEPROM cell 0, where the firmware\n"
        "looks before its built-in address.");
    t.AddValued(
        "--link", "PATH", [](Options& o, std::string_view v) { return Text(v, o.Link, "a path"); },
        "where to put the link to the bus (default ./COM1). A\n"
        "stale link there is replaced; anything else that is not\n"
        "a link is left alone and the program refuses to start.\n"
        "The link is removed at the end.");
    t.AddValued(
        "--firmware", "ELF", [](Options& o, std::string_view v) { return Text(v, o.Firmware, "a path"); },
        "the firmware image (default " + built.Firmware + ")");
    t.AddValued(
        "--mcu", "NAME", [](Options& o, std::string_view v) { return Text(v, o.Mcu, "an AVR name"); },
        "the AVR to simulate (default " + built.Mcu + ")");
    t.AddValued(
        "--clock", "HZ", [](Options& o, std::string_view v) { return Rate(v, o.Clock, "a clock of at least 1 Hz"); },
        "its clock (default " + std::to_string(built.Clock) + ")");
    t.AddValued(
        "--baud", "N", [](Options& o, std::string_view v) { return Rate(v, o.Baud, "a line rate of at least 1 baud"); },
        "the line rate the firmware was built for (default " + std::to_string(built.Baud)
            + ");\n"
              "every byte takes ten bit times on the bus");
    t.AddValued(
        "--seconds", "S", [](Options& o, std::string_view v) { return Seconds(v, o.Seconds); },
        "end after S seconds, at most 1000000 (default: run until\n"
        "SIGINT or SIGTERM)");
    // emplace() makes an empty string for Text to fill. If Text refuses the value, the optional
    // stays set but empty, which does no harm because ParseOptions then returns the failure and
    // not the options.
    t.AddValued(
        "--pcapng", "FILE", [](Options& o, std::string_view v) { return Text(v, o.Pcapng.emplace(), "a file"); },
        "write every byte on the bus the console sends or hears\n"
        "to FILE as ostrel-tap does (pcapng, at simulated time;\n"
        "bytes a collision garbled are marked). FILE is made\n"
        "new: one there already is refused, unless --force");
}

// Built afresh for each caller, ParseOptions and HelpText, so an option added here is both parsed
// and listed in the help. `built` serves only the help's wording; the defaults themselves are set
// in ParseOptions.
Table OptionsOf(const Built& built)
{
    Table t;
    AddValued(t, built);
    t.AddFlag(
        "--force", [](Options& o) { o.Force = true; },
        "let --pcapng replace a regular file; a link, a FIFO or\n"
        "a device there is refused all the same");
    t.AddFlag(
        "--quiet", [](Options& o) { o.Quiet = true; }, "no line per collision");
    t.AddHelpAndVersion();
    // A flag is matched whole, and an unknown option is named without its
    // value: "--quiet=1" is the unknown option --quiet.
    t.FlagsMatchedWhole = true;
    t.Other = [](Options&, std::string_view arg) -> Result<> { return cli::UnknownOption(cli::Split(arg).Name); };
    return t;
}

}  // namespace

Result<Options> ParseOptions(std::span<const std::string_view> args, const Built& built)
{
    Options o;
    // The defaults go in before the parse, so that only options actually given replace them.
    o.Firmware = built.Firmware;
    o.Mcu = built.Mcu;
    o.Clock = built.Clock;
    o.Baud = built.Baud;
    if (auto parsed = OptionsOf(built).Parse(o, args); !parsed)
        return Failure{parsed.Error()};
    // Checked after the whole parse, since --clock and --baud may come in either order and either
    // may be a default. The division is whole: at 16000000 Hz the limit is 2000000 baud, which
    // itself passes. A clock below 8 Hz gives 0 and is refused at every rate.
    if (o.Clock / 8 < o.Baud)
        return Failure{"--baud " + std::to_string(o.Baud) + " is more than the USART can do at "
                       + std::to_string(o.Clock) + " Hz (clock / 8)"};
    return o;
}

std::string HelpText(const Built& built)
{
    // The raw strings are printed as they stand, line breaks and indentation included. The sample
    // output repeats formats printed in main.cpp, so a change to either needs the other.
    return R"(Usage: ostrel-avrbus [options]

Runs the Ostrel node firmware in simavr, one simulated AVR per address, all on
one simulated bus, and publishes that bus on a pseudo-terminal as a symbolic
link, for the Ostrel console and for tests.

)" + OptionsOf(built).Help(HelpColumn)
        + R"(
The bus: every byte a node sends reaches the console and the other nodes once
its stop bit is through; what the console sends reaches every node. Nobody
waits for a turn: bytes from two stations, the console among them, that
overlap in time are garbled; the receivers get the AND of them with a
framing error, and the program counts a collision.
Simulated time is held to real time; the summary tells how much faster than
real time the simulation could have run.

Output on stdout, one line each, flushed:
  ostrel-avrbus: nodes 4,5 on ./COM1 (/dev/pts/7)     ready: the link exists
  ostrel-avrbus: collision at 1.234567 s              simulated time
  ostrel-avrbus: bytes from the console N, from the nodes N, collisions N
  ostrel-avrbus: simulated S s in R s, busy B s: X times real time
                                                      summary, at every end
Errors go to stderr.

Exit status: 0 ended by SIGINT, SIGTERM or --seconds, or --help or
--version; 1 the firmware, the simulator, the port or the link failed;
2 bad options, or a --pcapng FILE that cannot be made.
)";
}

}  // namespace ostrel::avrbus

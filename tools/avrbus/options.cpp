// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "options.h"

#include <algorithm>

#include "cli.h"

namespace ostrel::avrbus {

namespace {

Result<> Addresses(std::string_view list, std::vector<std::uint8_t>& into)
{
    into.clear();
    for (std::size_t from = 0; from <= list.size();) {
        const auto comma = std::min(list.find(',', from), list.size());
        const auto a = cli::Whole<std::uint8_t>(list.substr(from, comma - from), 0);
        if (!a)
            return Failure{"needs addresses 0..254, separated by commas"};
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
    into = s.Value();
    return {};
}

Result<> Rate(std::string_view text, std::uint32_t& into, const char* what)
{
    const auto n = cli::Whole<std::uint32_t>(text, 1, 100'000'000);
    if (!n)
        return Failure{std::string("needs ") + what};
    into = *n;
    return {};
}

Result<> Text(std::string_view text, std::string& into, const char* what)
{
    if (text.empty())
        return Failure{std::string("needs ") + what};
    into = text;
    return {};
}

// Sets the option's field from its value; nothing for an option it does not know.
std::optional<Result<>> Apply(Options& o, std::string_view name, std::string_view value)
{
    if (name == "--firmware")
        return Text(value, o.Firmware, "a path");
    if (name == "--mcu")
        return Text(value, o.Mcu, "an AVR name");
    if (name == "--link")
        return Text(value, o.Link, "a path");
    if (name == "--clock")
        return Rate(value, o.Clock, "a clock of at least 1 Hz");
    if (name == "--baud")
        return Rate(value, o.Baud, "a line rate of at least 1 baud");
    if (name == "--address")
        return Addresses(value, o.Addresses);
    if (name == "--seconds")
        return Seconds(value, o.Seconds);
    if (name == "--pcapng")
        return Text(value, o.Pcapng.emplace(), "a file");
    return std::nullopt;
}

bool TakeFlag(Options& o, std::string_view name)
{
    if (name == "--quiet")
        o.Quiet = true;
    else if (name == "--force")
        o.Force = true;
    else if (name == "--help" || name == "-h")
        o.Help = true;
    else if (name == "--version")
        o.Version = true;
    else
        return false;
    return true;
}

// One argument, and its value where it takes one; the index moves past
// what it used.
Result<> TakeOne(Options& o, std::span<const std::string_view> args, std::size_t& i)
{
    std::string_view name = args[i];
    if (TakeFlag(o, name))
        return {};
    std::optional<std::string_view> value;
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
    } else if (i + 1 < args.size()) {
        value = args[++i];
    }
    const auto applied = Apply(o, name, value.value_or(std::string_view{}));
    if (!applied)
        return Failure{"unknown option " + std::string(name)};
    if (!value)
        return Failure{std::string(name) + " needs a value"};
    if (!*applied)
        return Failure{std::string(name) + " " + applied->Error() + ", not \"" + std::string(*value) + "\""};
    return {};
}

}  // namespace

Result<Options> ParseOptions(std::span<const std::string_view> args, const Built& built)
{
    Options o;
    o.Firmware = built.Firmware;
    o.Mcu = built.Mcu;
    o.Clock = built.Clock;
    o.Baud = built.Baud;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (auto taken = TakeOne(o, args, i); !taken)
            return Failure{taken.Error()};
    if (o.Clock / 8 < o.Baud)
        return Failure{"--baud " + std::to_string(o.Baud) + " is more than the USART can do at "
                       + std::to_string(o.Clock) + " Hz (clock / 8)"};
    return o;
}

std::string HelpText(const Built& built)
{
    return R"(Usage: ostrel-avrbus [options]

Runs the Ostrel node firmware in simavr, one simulated AVR per address, all on
one simulated bus, and publishes that bus on a pseudo-terminal as a symbolic
link, for the Ostrel console and for tests.

Options:
  --address N[,N..]  one node for each address, 0..254 (default 4). Each AVR
                     gets its address in EEPROM cell 0, where the firmware
                     looks before its built-in address.
  --link PATH        where to put the link to the bus (default ./COM1). A
                     stale link there is replaced; anything else that is not
                     a link is left alone and the program refuses to start.
                     The link is removed at the end.
  --firmware ELF     the firmware image (default )"
        + built.Firmware + R"()
  --mcu NAME         the AVR to simulate (default )"
        + built.Mcu + R"()
  --clock HZ         its clock (default )"
        + std::to_string(built.Clock) + R"()
  --baud N           the line rate the firmware was built for (default )"
        + std::to_string(built.Baud) + R"();
                     every byte takes ten bit times on the bus
  --seconds S        end after S seconds, at most 1000000 (default: run until
                     SIGINT or SIGTERM)
  --pcapng FILE      write every byte on the bus the console sends or hears
                     to FILE as ostrel-tap does (pcapng, at simulated time;
                     bytes a collision garbled are marked). FILE is made
                     new: one there already is refused, unless --force
  --force            let --pcapng replace a regular file; a link, a FIFO or
                     a device there is refused all the same
  --quiet            no line per collision
  -h, --help         this text
  --version          the program's name and version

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

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include "option_table.h"
#include "project_file.h"
#include "settings_text.h"

namespace ostrel::tap {

namespace {

// The parse is a check and its result is dropped: the text itself is kept, and StartFormat in
// main.cpp turns it into settings before the device is opened.
Result<> SetSettings(Options& o, std::string_view v)
{
    if (const auto parsed = ParseSettingsText(v); !parsed)
        return Failure{"needs settings BAUD,PARITY,DATA,STOP (" + parsed.Error() + ")"};
    o.Settings = v;
    return {};
}

// --listen carries the device as its value, so it fills the same Device as a word alone. Whichever
// comes second is refused: "--listen A B" in TakeWord, "B --listen A" here, and so is a second
// --listen.
Result<> SetListen(Options& o, std::string_view v)
{
    // An empty Device stands for none given yet, so storing an empty value would let a second
    // device through the check below.
    if (v.empty())
        return Failure{"needs a device"};
    if (!o.Device.empty())
        return Failure{"names a second device"};
    o.Listen = true;
    o.Device = v;
    return {};
}

// A word alone: the device.
Result<> TakeWord(Options& o, std::string_view arg)
{
    // A lone "-" is refused here too, as an unknown option. An empty word passes but leaves Device
    // empty, and unless another word fills it ParseOptions refuses the command line as having no
    // device.
    if (arg.starts_with("-"))
        return cli::UnknownOption(arg);
    if (!o.Device.empty())
        return Failure{"one device only, not also \"" + std::string(arg) + "\""};
    o.Device = arg;
    return {};
}

// One table serves both ways: ParseOptions fills Options by it and HelpText prints its entries, so
// a new option gets its parsing and its help in one place. It is built when the program's statics
// are, so neither function may be called from another file's static initialisers, whose order
// against this one is not fixed.
const cli::OptionTable<Options> Table = [] {
    cli::OptionTable<Options> table;
    // The texts bring their own line breaks. A line of 60 characters, as the first of --settings
    // has, makes 79 with the 19 columns of HelpColumn before it, so a longer one soon passes a
    // terminal of 80.
    table.AddValued("--link", "PATH", cli::NonEmpty(&Options::Link, "a path"),
                    "where to put the link to the pseudo-terminal (default\n"
                    "./COM1). A link already there gives way to the tap's while\n"
                    "it runs: it is kept beside it as PATH.before-ostrel-tap,\n"
                    "replaced by the tap's in one rename and renamed back at\n"
                    "the end, so that the folder never lacks it, not even after\n"
                    "SIGKILL or a power cut. In a bus folder \"ostrel-tap COM1\"\n"
                    "so taps the adapter COM1 leads to. Anything else there is\n"
                    "left alone and the tap refuses to start.");
    table.AddValued("--listen", "DEVICE", SetListen,
                    "listen only: no pseudo-terminal, nothing is ever sent to\n"
                    "DEVICE. For a second adapter on an RS-485 bus, to see every\n"
                    "station's telegrams. All records are inbound.");
    table.AddValued("--pcapng", "FILE", cli::NonEmpty(&Options::Pcapng, "a file"),
                    "write the records to FILE, pcapng with link type\n"
                    "LINKTYPE_USER0 (147), for Wireshark (below). FILE is made\n"
                    "new: one there already is refused, unless --force");
    // Without --pcapng this is taken and has no effect: CaptureFile in main.cpp returns before it
    // looks at Force.
    table.AddFlag(
        "--force", [](Options& o) { o.Force = true; },
        "let --pcapng replace a regular file; a link, a FIFO or a\n"
        "device there is refused all the same");
    // With --pcapng this adds the lines to the file, and both are written; without it ParseOptions
    // sets Text anyway.
    table.AddFlag(
        "--text", [](Options& o) { o.Text = true; },
        "one line a record on standard output (the default without\n"
        "--pcapng)");
    table.AddValued("--settings", "S", SetSettings,
                    "the line's settings BAUD,PARITY,DATA,STOP (e.g. 19200,E,7,2)\n"
                    "from the start, until the console sets its own (default:\n"
                    "those of ostrel.INT, else 9600,N,8,1)");
    table.AddHelpAndVersion();
    table.Other = TakeWord;
    // Matched whole: "--text=1" is no flag but an unknown option.
    table.FlagsMatchedWhole = true;
    return table;
}();

// Where the help's option lines start.
constexpr std::size_t HelpColumn = 19;

// The dissector this tap goes with: the build's, or the one installed
// with it.
std::string Dissector()
{
    return cli::BuiltOrInstalled(OSTREL_TAP_BUILD_FOLDER, OSTREL_TAP_DISSECTOR, OSTREL_TAP_INSTALLED_DISSECTOR)
        .string();
}

}  // namespace

Result<Options> ParseOptions(std::span<const std::string_view> args)
{
    Options o;
    // The checks below wait until the whole command line is parsed, as options and the device may
    // come in either order.
    if (auto parsed = Table.Parse(o, args); !parsed)
        return Failure{parsed.Error()};
    // Ahead of the device check, so that "ostrel-tap --help" works without a device.
    if (o.Help || o.Version)
        return o;
    if (o.Device.empty())
        return Failure{"which device? ostrel-tap DEVICE, or ostrel-tap --listen DEVICE"};
    // A tap with neither output would record nothing, so the lines on standard output are the
    // fallback.
    if (!o.Pcapng)
        o.Text = true;
    return o;
}

std::string HelpText()
{
    // Three raw strings, with the option table and the dissector's path set between them. The
    // delimiter help lets quotes and brackets stand as they are. The path follows "lua_script:"
    // directly, so a blank or line break added at the end of that string would split the tshark
    // command. Settings, exit statuses and file names are written out by hand here and have to be
    // changed along with the code that makes them.
    return R"help(Usage: ostrel-tap [options] DEVICE
       ostrel-tap --listen DEVICE [options]

Sits between the Ostrel console and the serial device of a bus and records
every telegram both ways. The tap opens DEVICE (locked as the console locks
its port: a device another program holds is refused, naming it), publishes a
pseudo-terminal as ./COM1 for the console, and passes every byte both ways
as it comes. Start the console in the same folder as usual.

A device the console never opens is refused the same way, before anything
touches it, with the reason: the system console, another program's
terminal (a controlling terminal, /dev/tty, or a pseudo-terminal made after
the link to it), a port whose lock path holds anything but a lock file.

The console's speed and stop bits reach the device as the console sets
them. A pseudo-terminal carries no parity and always 8 data bits, so those
two are taken from the settings of the ostrel.INT beside the link (its first
line that is not a comment, a COM or GATE line, as the console reads it),
else from --settings, else 8 data bits without parity.

)help" + Table.Help(HelpColumn)
        + R"help(
Each direction is cut into telegrams as a node cuts it: a start byte 0x55
and the eight bytes after it. Bytes that frame into no telegram are records
of their own, marked as noise. A record's time is that of its first byte.
Outbound is what the console sent, inbound what reached it. A record holds
only what reached the other side: the device once it took the bytes, the
console once it read them. What the tap had read and not passed on when it
ends is left out, and taken back from the pseudo-terminal so that the
console never gets it either.

A tap that did not end (killed with SIGKILL, a power cut) leaves its dead
link and the kept one beside it. The next tap started there puts the kept
link back first, and says so; while another tap runs there, or when the
link was changed since, it refuses to start and leaves both as they are.
The console writes no files: its box's details and standard error say how
to put the link back (ostrel-tap COM1, or mv COM1.before-ostrel-tap COM1).

Wireshark and tshark show the records with the Ostrel dissector:
  tshark -X lua_script:)help"
        + Dissector() + R"help( -r FILE
The package ostrel-tools installs it into Wireshark's Lua plugin folder,
where both find it by themselves, without -X. Given two copies, they use
the first they load (the plugin folder's) and pass over the other.

Lines on standard output with --text, e.g.:
  14:02:17.123456 out to 4 from 1 cmd 16 row-request data 0 0 0 0 checksum ok
  14:02:17.130004 in to 1 from 4 cmd 16 row-request data 7 8 9 10 checksum ok
  14:02:18.000120 in noise 3 bytes: 01 02 ff
  14:02:18.000900 in to 1 from 4 cmd 128 data 1 2 3 4 checksum wrong (213, should be 212)

On standard error: "ostrel-tap: DEVICE on ./COM1 (/dev/pts/7), line at
9600,N,8,1" once the link exists ("ostrel-tap: listening to DEVICE, line at
..." with --listen), "ostrel-tap: line set to 19200,E,7,2" at each change of
the line's settings, "ostrel-tap: at the end, 5120 bytes read from the device
had not reached the console, and 90 bytes read from the console had not
reached the device; they are not recorded" when some had not, and why the
tap stopped. The line comes first: when the capture file cannot be written
(a full disk, a removed folder), or standard output takes no lines for
4 MiB of them, that output stops with one line saying why, and the bytes
go on.

SIGINT, SIGTERM and SIGHUP end the tap; the capture file is closed whole.
Exit status: 0 ended by a signal, or --help or --version; 1 the device, the
pseudo-terminal or the link could not be set up, or the device went away;
2 bad options, or a --pcapng FILE that cannot be made.
)help";
}

}  // namespace ostrel::tap

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <map>
#include <set>
#include <vector>

#include "option_table.h"
#include "program_beside.h"
#include "settings_text.h"

namespace ostrel::port {

namespace {

// The keys are views of string literals, so they stay valid for the whole run. A new command needs
// an entry here, in OptionsOf and in WordsOf: the parser reads those two with at(), which throws
// for a command they lack.
const std::map<std::string_view, Command> Commands{
    {"list", Command::List},
    {"folder", Command::Folder},
    {"udev-rule", Command::UdevRule},
};

// The options each command takes beside --help and --version.
const std::map<Command, std::set<std::string_view>> OptionsOf{
    {Command::List, {"--json", "--pty"}},
    {Command::Folder, {"--usb", "--settings"}},
    {Command::UdevRule, {"--usb", "--group"}},
};

// The words each command takes after its name, at most.
const std::map<Command, std::size_t> WordsOf{
    {Command::List, 0},
    {Command::Folder, 2},
    {Command::UdevRule, 1},
};

// Walks Commands backwards, from value to key, so that a complaint spells the command the way the
// user types it. Empty for a command the map lacks.
std::string_view NameOf(Command command)
{
    for (const auto& [name, c] : Commands)
        if (c == command)
            return name;
    return {};
}

Result<> SetSettings(Options& o, std::string_view v)
{
    // The parse is a check alone and its value is dropped: Settings keeps the text as it was
    // typed.
    if (const auto parsed = ParseSettingsText(v); !parsed)
        return Failure{"needs settings BAUD,PARITY,DATA,STOP (" + parsed.Error() + ")"};
    o.Settings = v;
    return {};
}

Result<> SetUsb(Options& o, std::string_view v)
{
    auto selector = ParseUsbSelector(v);
    if (!selector)
        return Failure{selector.Error()};
    // Sets Usb and leaves Path alone. Whether a DEVICE word was given as well cannot be told
    // before all arguments are read, so PlaceWords refuses the pair.
    o.Device.Usb = selector.Value();
    return {};
}

// A group name as adduser takes one.
Result<> SetGroup(Options& o, std::string_view v)
{
    constexpr std::size_t LongestGroup = 32;
    // The test for empty text comes first because v[0] needs a character. The cast keeps a byte
    // above 0x7f from reaching islower as a negative number, which it does not take.
    const bool starts = !v.empty() && (std::islower(static_cast<unsigned char>(v[0])) || v[0] == '_');
    // True for empty text as well, which starts has to refuse. UdevRule puts the group between
    // quotes as it stands, so this set also keeps quotes, blanks and line breaks out of the rule.
    // "_ser-1" passes; "1ser" and "Dialout" do not.
    const bool rest = v.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") == std::string_view::npos;
    if (!starts || !rest || v.size() > LongestGroup)
        return Failure{"needs a group name: lower-case letters, digits, _ and -, starting with a letter or _"};
    o.Group = v;
    return {};
}

// Where the help's option lines start.
constexpr std::size_t HelpColumn = 19;

// Good for one Parse: the members gather what the arguments say and are not reset, so ParseOptions
// and HelpText each make a new one. The callbacks in table_ hold this parser's address; in a copy
// they would still write to the first parser.
class Parser {
public:
    Parser();
    Result<Options> Parse(std::span<const std::string_view> args);
    std::string Help() const { return table_.Help(HelpColumn); }

private:
    Result<> TakeWord(Options& o, std::string_view arg);
    Result<> Checked();
    Result<> PlaceWords();

    Options o_;
    // Empty until the first word that is no option, which is how TakeWord knows a command name
    // from a later word. Options::What could not tell, as its default is the same as a typed
    // "list".
    std::optional<Command> command_;
    std::vector<std::string> words_;
    std::vector<std::string_view> given_;  // the options given, by name
    cli::OptionTable<Options> table_;
};

Parser::Parser()
{
    // Wraps a setter so that the option's name is noted before it runs. Checked needs the names,
    // because Options alone does not show whether "dialout" is the default or came with --group.
    // The inner lambda holds name and set by value, as it outlives this constructor.
    const auto flag = [this](std::string_view name, void (*set)(Options&)) {
        return [this, name, set](Options& o) {
            given_.push_back(name);
            set(o);
        };
    };
    const auto valued = [this](std::string_view name, const cli::OptionTable<Options>::Setter& set) {
        return [this, name, set](Options& o, std::string_view v) {
            given_.push_back(name);
            return set(o, v);
        };
    };
    table_.AddFlag("--json", flag("--json", [](Options& o) { o.Json = true; }),
                   "list: a JSON array for scripts, one object a device");
    table_.AddFlag("--pty", flag("--pty", [](Options& o) { o.PseudoTerminals = true; }),
                   "list: the pseudo-terminals under /dev/pts too");
    table_.AddValued("--usb", "VID:PID[:SERIAL]", valued("--usb", SetUsb),
                     "folder, udev-rule: the adapter with this USB identity\n"
                     "(hexadecimal ids, as list shows them, e.g. 0403:6001)");
    table_.AddValued("--settings", "S", valued("--settings", SetSettings),
                     "folder: the port line's settings BAUD,PARITY,DATA,STOP\n"
                     "(default 9600,N,8,1)");
    table_.AddValued("--group", "G", valued("--group", SetGroup),
                     "udev-rule: the group that gets read and write (default\n"
                     "dialout, whose members may use serial ports on Debian)");
    table_.AddHelpAndVersion();
    table_.Other = [this](Options& o, std::string_view arg) { return TakeWord(o, arg); };
}

// The first word names the command and later ones wait in words_ for PlaceWords: "folder bus
// /dev/ttyUSB0" leaves Folder in command_ and two words. Nothing here asks whether the options
// suit the command, so they may also stand before it.
Result<> Parser::TakeWord(Options&, std::string_view arg)
{
    // A lone "-" counts as a word. A folder whose name starts with a dash has to be written as
    // ./-name.
    if (arg.starts_with("-") && arg != "-")
        return cli::UnknownOption(arg);
    if (command_) {
        words_.emplace_back(arg);
        return {};
    }
    const auto c = Commands.find(arg);
    if (c == Commands.end())
        return Failure{"no command \"" + std::string(arg) + "\"; the commands are list, folder and udev-rule"};
    command_ = c->second;
    return {};
}

Result<Options> Parser::Parse(std::span<const std::string_view> args)
{
    if (auto parsed = table_.Parse(o_, args); !parsed)
        return Failure{parsed.Error()};
    // Comes before the check for a command, so that --help works with no command at all, and next
    // to options that would not suit the one given.
    if (o_.Help || o_.Version)
        return o_;
    if (!command_)
        return Failure{"which command? ostrel-port list, ostrel-port folder DIR, or ostrel-port udev-rule"};
    // Has to precede Checked and PlaceWords, which both read What and not command_.
    o_.What = *command_;
    if (auto checked = Checked(); !checked)
        return Failure{checked.Error()};
    if (auto placed = PlaceWords(); !placed)
        return Failure{placed.Error()};
    return o_;
}

// Compares the names in given_ with the command's set, in the order they were typed, and complains
// about the first that is not in it: "folder --json" gives "--json is no option of folder".
Result<> Parser::Checked()
{
    const auto& allowed = OptionsOf.at(o_.What);
    for (const std::string_view name : given_)
        if (!allowed.contains(name))
            return Failure{std::string(name) + " is no option of " + std::string(NameOf(o_.What))};
    return {};
}

Result<> Parser::PlaceWords()
{
    const std::string command(NameOf(o_.What));
    // The complaint names the last word, not the first one too many: "list a b" names b.
    if (words_.size() > WordsOf.at(o_.What))
        return Failure{command + " takes no \"" + words_.back() + "\" here (see its usage)"};
    if (o_.What == Command::Folder && words_.empty())
        return Failure{"which folder? ostrel-port folder DIR [DEVICE]"};
    if (o_.What == Command::Folder)
        o_.Folder = words_.front();
    // The place of DEVICE among the words: second for folder, after DIR, and first for udev-rule.
    // "folder bus" has one word, and 1 > 1 is false, so Path stays empty. For list the limit of 0
    // words has already been applied.
    const std::size_t device = o_.What == Command::Folder ? 1 : 0;
    if (words_.size() > device)
        o_.Device.Path = words_[device];
    if (o_.Device.Path && o_.Device.Usb)
        return Failure{command + " takes a DEVICE or --usb, not both"};
    return {};
}

}  // namespace

std::string ThisCommand()
{
    // An empty answer falls back to the bare name, so that a command line built from this never
    // starts with a blank.
    const std::string command = CommandBeside(ThisProgramsFolder(), Program);
    return command.empty() ? std::string(Program) : command;
}

Result<Options> ParseOptions(std::span<const std::string_view> args) { return Parser().Parse(args); }

std::string HelpText()
{
    // The option lines come from a Parser that parses nothing, so they show the same table that
    // reads the arguments. The rest is written by hand: a change to the commands, or to the
    // defaults in Options, has to be made in the texts as well.
    return R"(Usage: ostrel-port list [--json] [--pty]
       ostrel-port folder DIR [DEVICE | --usb VID:PID[:SERIAL]] [--settings S]
       ostrel-port udev-rule [DEVICE | --usb VID:PID[:SERIAL]] [--group G]

Finds the serial devices of this machine and makes a bus folder for the
Ostrel console. It looks at sysfs and at udev's links under /dev/serial,
and opens no device: opening one raises its modem lines, which resets many
a board.

list shows every serial device: the name that stays with it from plug to
plug (udev's /dev/serial/by-id link, else its by-path link, else the node),
the node under /dev, the driver, and for a USB adapter its vendor and
product id, maker, product and serial number where it tells them. Then
whether you may open it and, if not, why and what fixes it; whether a
program holds it; and whether the console would refuse it as another
program's terminal, in the console's own words. Pseudo-terminals only with
--pty.

folder makes the folder DIR (also one that is there already) with a link
COM1 to the device's stable name and an ostrel.INT with a comment line and
the port line COM1 9600,N,8,1 (CR LF), and says how to start the console
there. It changes nothing when DIR holds a COM1 or an ostrel.INT already,
and says what it found. The device is DEVICE (a path: a /dev node, a link
to one, a pseudo-terminal), or the adapter --usb names, or, with neither,
the one USB adapter plugged in; with several it lists them and asks for
one. A DEVICE of a USB adapter gets its by-id link, so that COM1 names the
same adapter after the next plug.

udev-rule prints a udev rule for the adapter, by its USB identity, that
gives the group read and write and a fixed link /dev/ostrel-VID-PID-SERIAL.
Put it into /etc/udev/rules.d/70-ostrel.rules, run
sudo udevadm control --reload, and plug the adapter in again.

)" + Parser().Help()
        + R"(
The environment variable OSTREL_SYSTEM_ROOT, for tests only, names a folder
that stands in for / where sysfs and udev's links are looked up.

Exit status: 0 done, also when list finds no device; 1 the device or the
folder could not be used (an unknown device, no adapter plugged in, a folder
that holds a COM1 or an ostrel.INT already), and nothing was changed; 2 bad
arguments, or several adapters and none named. One line on standard error
says why.
)";
}

}  // namespace ostrel::port

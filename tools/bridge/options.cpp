// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "cli.h"
#include "option_table.h"

namespace ostrel::bridge {

namespace {

// Far beyond any real settings file; a larger one is refused unread.
constexpr std::size_t MaximumSettingsSize = std::size_t{64} * 1024;

using Table = cli::OptionTable<Options>;

// The broker is assigned only after the whole URL was parsed, so a bad one leaves the earlier
// value. The message starts with "needs" because the option's name is put in front of it.
Result<> SetBroker(Options& o, std::string_view v)
{
    auto broker = ParseBrokerUrl(v);
    if (!broker)
        return Failure{"needs mqtt://HOST[:PORT] or mqtts://HOST[:PORT] (" + broker.Error() + ")"};
    o.Broker = broker.Value();
    return {};
}

Result<> SetQos(Options& o, std::string_view v)
{
    // The bounds are part of the parse, so 3 is refused just as a word is.
    const auto qos = cli::Whole<std::uint8_t>(v, 0, 2);
    if (!qos)
        return Failure{"needs 0, 1 or 2"};
    o.Qos = *qos;
    return {};
}

// A bus name is a part of every topic: levels of letters, digits and
// signs, no wildcard and nothing a topic cannot hold.
Result<> CheckBusName(std::string_view v)
{
    // The test for empty comes first because front() and back() need a character. "hall2/line3"
    // passes; "/hall2", "hall2/" and "hall2//line3" each have an empty level, and + and # are
    // wildcards in MQTT subscriptions.
    if (v.empty() || v.find_first_of("+#") != std::string_view::npos || v.front() == '/' || v.back() == '/'
        || v.find("//") != std::string_view::npos)
        return Failure{"needs a name of topic levels without + or # and without empty levels"};
    for (const char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return Failure{"needs a name without control characters"};
    return {};
}

Result<> SetBus(Options& o, std::string_view v)
{
    // The same check that BusName makes of a folder's name, so both sources keep to one rule.
    if (auto checked = CheckBusName(v); !checked)
        return checked;
    o.Bus = std::string(v);
    return {};
}

// What both the settings file and the command line set.
void AddSettings(Table& t)
{
    // An option added here works on the command line and in the file alike. The help tells the
    // reader that the file takes the options from --broker to --settings, so a new one belongs
    // between these two.
    t.AddValued("--broker", "URL", SetBroker,
                "mqtt://HOST[:PORT], or mqtts://HOST[:PORT] for TLS\n"
                "(default mqtt://localhost:1883; mqtts is 8883)");
    t.AddValued("--bus", "NAME", SetBus,
                "the bus's topics are under ostrel/NAME/ (default: the\n"
                "current folder's name)");
    t.AddValued("--qos", "N", SetQos,
                "0, 1 or 2: the QoS of the telegrams, the values and the\n"
                "commands (default 1)");
    t.AddValued("--ca-file", "FILE", cli::NonEmpty(&Options::CaFile, "a file"),
                "TLS: the authority that signed the broker's certificate\n"
                "(default: the system's); the URL's host must be a name\n"
                "of that certificate");
    t.AddValued("--cert-file", "FILE", cli::NonEmpty(&Options::CertFile, "a file"),
                "TLS: this client's certificate, with --key-file its key");
    t.AddValued("--key-file", "FILE", cli::NonEmpty(&Options::KeyFile, "a file"), "TLS: the key of --cert-file");
    t.AddValued("--user", "NAME", cli::NonEmpty(&Options::User, "a user name"),
                "the user name the broker knows this client by");
    t.AddValued("--password-file", "FILE", cli::NonEmpty(&Options::PasswordFile, "a file"),
                "the password, the file's first line");
    t.AddValued("--client-id", "ID", cli::NonEmpty(&Options::ClientId, "a client id"),
                "the client id (default ostrel-bridge-HOST-BUS, for an\n"
                "operator end with LINK's full path after it); keep it\n"
                "from run to run, the broker keeps the session by it");
    t.AddValued("--answer-time", "SECONDS", cli::Time(&Options::AnswerTime),
                "how long the gateway waits for the answer to a command\n"
                "before the next goes on the line (default 0.5)");
    // The lower bound of 1 keeps the queue from being switched off.
    t.AddValued("--queue", "N", cli::Number<std::size_t>(&Options::Queue, 1, "a number of telegrams from 1 on"),
                "telegrams that wait for the broker at most (default\n"
                "100000), while it is away or slower than the line;\n"
                "beyond, new ones are dropped and counted (the state,\n"
                "the outcomes and the nodes' values are never dropped)");
    // The upper bound of 255 is that of the 8-bit type; only the 1 is given.
    t.AddValued("--port", "N",
                cli::Number<std::uint8_t>(&Options::Port, 1, "a port number from 1 to 255 (COM1 to COM255)"),
                "the gateway's port number instead of ostrel.INT's, 1 to\n"
                "255");
    t.AddValued("--settings", "S", cli::NonEmpty(&Options::Settings, "settings"),
                "the line settings instead of ostrel.INT's, e.g.\n"
                "9600,N,8,1 (with both, ostrel.INT is not read)");
}

// Without the roles, --config and the help flags: a file can neither choose the role nor name
// another file, and ApplyLine refuses such names as unknown.
Table SettingsTable()
{
    Table t;
    AddSettings(t);
    return t;
}

Table ArgumentTable()
{
    Table t;
    // The roles are kept separately rather than as one choice, so that Checked can tell when both
    // were given.
    t.AddFlag(
        "--gateway", [](Options& o) { o.Gateway = true; }, "the gateway of the bus folder it runs in");
    t.AddValued("--pty", "LINK", cli::NonEmpty(&Options::Pty, "a path for the link"),
                "an operator end: the pseudo-terminal, linked as LINK\n"
                "(e.g. COM1) while the bus can be reached");
    // Both tables take the shared options from the same function, so a setting has one parser and
    // one help text in either place.
    AddSettings(t);
    t.AddValued("--config", "FILE", cli::NonEmpty(&Options::Config, "a file"),
                "the settings file (default ./ostrel-bridge.conf when\n"
                "there is one)");
    t.AddHelpAndVersion();
    return t;
}

// Where the help's option lines start.
constexpr std::size_t HelpColumn = 19;

std::string Trimmed(std::string_view s)
{
    // The carriage return is among the blanks so that files with CRLF line ends work: "bus = x\r"
    // gives "bus = x". Text of blanks alone gives an empty string.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    // Cannot fail, since a character that is no blank was just found. For "  ab " first is 2 and
    // last 3, so two characters are kept.
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

// "--qos needs ..." reads "qos needs ..." in a file, which has no dashes.
std::string WithoutDashes(const std::string& error) { return error.starts_with("--") ? error.substr(2) : error; }

Result<> ApplyLine(Options& opts, const Table& table, std::string_view line)
{
    // The first = divides the line, so a value may hold more of them: "user = a=b" sets the user
    // to "a=b".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return Failure{"\"" + Trimmed(line) + "\" is no setting: name = value"};
    const std::string name = Trimmed(line.substr(0, equals));
    const std::string value = Trimmed(line.substr(equals + 1));
    // The setting is turned into its option and goes through the same parser, so the file gets the
    // command line's checks and messages.
    const std::string option = "--" + name;
    // Asked before parsing, so that an unknown name is reported as a setting and not as an option
    // the file's author never wrote.
    if (name.empty() || !table.Valued.contains(option))
        return Failure{"unknown setting \"" + name + "\""};
    // The value is an argument of its own, so blanks inside it need no quotes. The views point
    // into the two strings above, which live until Parse returns.
    const std::string_view args[] = {option, value};
    if (auto set = table.Parse(opts, args); !set)
        return Failure{WithoutDashes(set.Error())};
    return {};
}

// Only a regular file, of at most MaximumSettingsSize bytes.
Result<std::string> ReadSettingsFile(const std::string& path)
{
    struct stat info { };
    // stat follows links, so a link to a regular file is accepted. The kind is tested before the
    // file is opened, because opening a FIFO could block.
    if (::stat(path.c_str(), &info) != 0)
        return Failure{std::string("cannot read ") + path + ": " + std::strerror(errno)};
    if (!S_ISREG(info.st_mode))
        return Failure{"cannot read " + path + ": not a regular file"};
    // A file of exactly 65536 bytes is still taken, one of 65537 is not.
    if (static_cast<std::uintmax_t>(info.st_size) > MaximumSettingsSize)
        return Failure{"cannot read " + path + ": longer than " + std::to_string(MaximumSettingsSize) + " bytes"};
    std::ifstream in(path, std::ios::binary);
    // A buffer of fixed size bounds the read even when the file grows after its size was asked.
    std::string text(MaximumSettingsSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read with the end and fail bits set, which is the
    // normal case; only the bad bit or a file that did not open is an error.
    if (in.bad() || !in.is_open())
        return Failure{std::string("cannot read ") + path + ": " + std::strerror(errno)};
    // Cut to the bytes that were read, without the zeros the buffer was filled with. An empty file
    // gives an empty text, which ApplySettings accepts.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The file --config names, else the one in the current folder when there
// is one; nothing without either.
std::optional<std::string> SettingsPath(const Options& o)
{
    // Returned without looking whether it exists, so a missing file the user named is an error in
    // ReadSettingsFile, while a missing default file is none.
    if (o.Config)
        return o.Config;
    std::error_code error;
    // With the error code nothing is thrown; a failed look counts as no file.
    if (std::filesystem::exists(std::string(SettingsFileName), error))
        return std::string(SettingsFileName);
    return std::nullopt;
}

Result<Options> Checked(Options o)
{
    // Help and version need no role, so they pass before the tests for one.
    if (o.Help || o.Version)
        return o;
    // Asked before the test for no role, so that giving both gets its own message.
    if (o.Gateway && o.Pty)
        return Failure{"--gateway and --pty: a bridge is one of the two"};
    if (o.As() == Role::None)
        return Failure{"which role? ostrel-bridge --gateway in a bus folder, or ostrel-bridge --pty LINK"};
    return o;
}

// The scheme taken off the front; TLS and its port for mqtts.
Result<> TakeScheme(std::string_view& url, BrokerAddress& b)
{
    // The TLS port is only a default at this point; TakePort runs later and replaces it when the
    // URL has a port of its own.
    if (url.starts_with("mqtts://")) {
        b.Tls = true;
        b.Port = DefaultTlsPort;
        url.remove_prefix(8);
    } else if (url.starts_with("mqtt://")) {
        // Tls and Port keep the defaults of BrokerAddress.
        url.remove_prefix(7);
    } else if (url.find("://") != std::string_view::npos) {
        return Failure{"the scheme is neither mqtt nor mqtts"};
    }
    return {};
}

// HOST, [IPV6] or either with :PORT; what follows the host is left in url.
Result<> TakeHost(std::string_view& url, BrokerAddress& b)
{
    if (!url.starts_with("[")) {
        // Without a colon find gives npos, and min makes that the end, so all of the text is the
        // host. "broker.plant:8883" gives "broker.plant" and leaves ":8883".
        const auto colon = std::min(url.find(':'), url.size());
        b.Host = std::string(url.substr(0, colon));
        url.remove_prefix(colon);
        return {};
    }
    // The brackets are needed because the address itself has colons. In "[::1]:1883" the closing
    // one is at 4, so the three characters from 1 on are the host and ":1883" is left.
    const auto close = url.find(']');
    if (close == std::string_view::npos)
        return Failure{"an IPv6 address without its ]"};
    b.Host = std::string(url.substr(1, close - 1));
    url.remove_prefix(close + 1);
    return {};
}

Result<> TakePort(std::string_view rest, BrokerAddress& b)
{
    // No port given: the one the scheme set stays.
    if (rest.empty())
        return {};
    // Text that does not start with a colon, such as the x of "[::1]x", takes the same way as a
    // bad number. The type gives the upper bound 65535, and the 1 keeps out port 0.
    const auto n = rest.starts_with(":") ? cli::Whole<std::uint16_t>(rest.substr(1), 1) : std::nullopt;
    if (!n)
        return Failure{"the port is not a number from 1 to 65535"};
    b.Port = *n;
    return {};
}

}  // namespace

std::string BrokerAddress::Url() const
{
    const bool v6 = Host.find(':') != std::string::npos;
    return std::string(Tls ? "mqtts://" : "mqtt://") + (v6 ? "[" + Host + "]" : Host) + ":" + std::to_string(Port);
}

Result<BrokerAddress> ParseBrokerUrl(std::string_view url)
{
    BrokerAddress b;
    // The order matters: each step takes its part off the front of url and leaves the rest to the
    // next. The scheme must also come before the port, or its default would overwrite a port that
    // was given.
    for (const auto& step : {TakeScheme, TakeHost})
        if (auto taken = step(url, b); !taken)
            return Failure{taken.Error()};
    // The host runs to the first colon, so a path without a port, as in "broker/x", lands in it
    // and is found here; one after a port fails in TakePort. A bare "::1" has an empty host and is
    // refused as well.
    if (b.Host.empty() || b.Host.find_first_of("/?# ") != std::string::npos)
        return Failure{"no host, or a path after it"};
    if (auto port = TakePort(url, b); !port)
        return Failure{port.Error()};
    return b;
}

Result<std::string> BusName(const Options& opts)
{
    // Already checked by SetBus when it was set.
    if (opts.Bus)
        return *opts.Bus;
    std::error_code error;
    // When the current folder cannot be told, or is the root, the name is empty and the check
    // below refuses it.
    const std::string folder = std::filesystem::current_path(error).filename().string();
    // The check's message starts with "needs", so it reads on from "--bus" and tells the user the
    // way out.
    if (auto checked = CheckBusName(folder); !checked)
        return Failure{"the current folder's name \"" + folder + "\" is no bus name; --bus " + checked.Error()};
    return folder;
}

// The options passed in are the starting values, and the arguments are laid over them. They are a
// copy, so a failed parse leaves the caller's untouched.
Result<Options> ParseArguments(std::span<const std::string_view> args, Options opts)
{
    if (auto parsed = ArgumentTable().Parse(opts, args); !parsed)
        return Failure{parsed.Error()};
    return opts;
}

Result<> ApplySettings(Options& opts, std::string_view text, const std::string& fileName)
{
    const Table table = SettingsTable();
    int number = 0;
    // For "a\nb" the rounds start at 0 and 2, and the next start, 4, is past the size of 3. A text
    // that ends in a newline gets one more round with an empty line, which is skipped.
    for (std::size_t start = 0; start <= text.size();) {
        // The last line may lack its newline; min then ends it at the end of the text.
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines and comments are skipped, so the number in a message is the
        // one an editor shows.
        ++number;
        const std::string trimmed = Trimmed(line);
        // A # makes a comment only as the first character after the blanks; later in a line it
        // belongs to the value.
        if (trimmed.empty() || trimmed.starts_with('#'))
            continue;
        // The first bad line ends the work, and the lines before it have already changed opts.
        // LoadOptions passes a scratch object for that reason.
        if (auto applied = ApplyLine(opts, table, trimmed); !applied)
            return Failure{fileName + " line " + std::to_string(number) + ": " + applied.Error()};
    }
    return {};
}

Result<Options> LoadOptions(std::span<const std::string_view> args)
{
    // The arguments are parsed twice. This first pass finds --config and the help flags, and stops
    // at bad arguments before any file is read.
    auto first = ParseArguments(args);
    // Returned before the file is looked for, so a broken settings file does not keep the help
    // from being shown.
    if (!first || first.Value().Help || first.Value().Version)
        return first;
    const auto path = SettingsPath(first.Value());
    if (!path)
        return Checked(first.Value());
    auto text = ReadSettingsFile(*path);
    if (!text)
        return Failure{text.Error()};
    // Starts from the defaults and not from the first pass, or the file would overwrite what the
    // command line set.
    Options fromFile;
    if (auto applied = ApplySettings(fromFile, text.Value(), *path); !applied)
        return Failure{applied.Error()};
    // The second pass lays the arguments over the file's values: with "qos = 2" in the file and
    // --qos 0 given, Qos ends as 0, while a bus named only in the file stays.
    auto both = ParseArguments(args, fromFile);
    if (!both)
        return both;
    return Checked(both.Value());
}

// Only the list of options is made from the table; the rest is fixed text. Numbers in it, such as
// the 5 s after which commands expire (CommandExpirySeconds), do not follow the constants and must
// be changed by hand with them. The raw string's delimiter lets the JSON examples stand without
// escapes.
std::string HelpText()
{
    return R"help(Usage: ostrel-bridge --gateway [options]
       ostrel-bridge --pty LINK [options]

Puts a bus of the Ostrel console on an MQTT broker, so that operators on
several machines watch and drive it at once. In a bus folder,
ostrel-bridge --gateway owns the line: it reads ostrel.INT and opens the port
as the console does (the folder's COMn entry, else /dev/ttyS(n-1); locked
against other programs; never what the console never opens, such as
another program's terminal; opened again about once a second after a
loss), drops what the device received before it was opened, publishes
every telegram it reads after that, and puts the commands it is sent on
the line one at a time. On an operator's
machine, ostrel-bridge --pty LINK makes a pseudo-terminal whose far end is
that bus: the console, ostrel-send and ostrel-tap take a COM1 link to it as
they take an adapter, and the gateway stays the line's only writer.

)help" + ArgumentTable().Help(HelpColumn)
        + R"help(
The settings file, ostrel-bridge.conf in the folder beside ostrel.INT
(which stays the console's), holds the settings of the options from
--broker to --settings, one a line, the name without its dashes; # starts a
comment line. Options on the command line take the place of the file's:
  broker = mqtts://broker.plant:8883
  bus = hall2/line3
  ca-file = /etc/ostrel/bridge/ca.crt
  user = line3
  password-file = /etc/ostrel/bridge/line3/password

The topics of a bus, under ostrel/BUS/:
  telegrams       every telegram framed on the line, in order, both ways:
                  "in" as read from it, "out" as the gateway sent it
  faults          telegrams with a wrong checksum (on telegrams as well),
                  and noise: the bytes the framing dropped before a start
                  byte
  node/N/last     node N's last telegram with a right checksum, retained
  node/N/row/R    node N's last telegram of grid row R (command 16 + R),
                  retained
  state           the gateway's state, retained; {"state":"offline"} is its
                  last will
  command         telegrams for the gateway to put on the line
  outcomes        the outcomes of commands that named no response topic
  reply/CLIENT    where an operator end has its outcomes sent

Every message is one JSON object. A telegram, on telegrams and faults:
  {"seq":17,"time":"2026-05-01T14:02:17.123456Z","way":"in","from":4,
   "to":1,"cmd":16,"name":"row-request","data":[0,0,0,0],"checksum":64,
   "checksum_ok":true}
seq counts the messages of its topic from 1 at the gateway's start: a gap
is a loss, a repeat a message QoS 1 delivered twice. time is UTC, when the
gateway read the telegram or sent it. The framing is the console's: a start
byte and the eight bytes after it. Noise:
{"seq":3,"time":"...","way":"in","noise":[1,2,255]}. A retained value is a
telegram with its time, without seq and way; the values are published at
most ten times a second, the latest of each. The state:
  {"state":"online","line":"open","port":1,"route":"./COM1 → /dev/ttyUSB0",
   "since":"...","time":"...","dropped":0,"version":"0.3.1"}
"line" is "lost" with a "reason" while the port is lost; "dropped" counts
the messages of telegrams and faults the bound of --queue dropped since the
start, told again once a second while it grows.

A command, on command:
  {"to":4,"from":1,"cmd":16,"data":[0,0,0,0],"wait":0.5,"id":"x"}
to and cmd are needed; from is 1 and the data 0 when left out; cmd is a
number or a name with its place as ostrel-send takes it ("row-request 2");
wait is how long to wait for the answer, 0 to 10 s (default --answer-time;
0 waits for none); id comes back in the outcome. The line is half duplex:
the gateway puts one command on it at a time and waits for its answer, or
for the wait, before the next. The answer is the first telegram from the
command's destination to its source with a right checksum and the command a
node answers with: a row write (144 + R) its row (16 + R), every other
command itself. Commands wait for the line in the order they came, 64 at
most and 5 s at most. Each command's outcome goes to its MQTT 5 response
topic with its correlation data, else to outcomes:
  {"outcome":"answered","time":"...","command":{...},"answer":{"seq":18,...},
   "after":0.0042,"id":"x"}
  {"outcome":"no-answer","time":"...","command":{...},"within":0.5}
  {"outcome":"sent","time":"...","command":{...}}
  {"outcome":"refused","time":"...","reason":"COM-Port 1 is not open: ...",
   "command":{...}}
A payload that is no command is refused with why, also on standard error.
An operator end sends the console's telegrams as commands that expire at
the broker after 5 s, so that one the gateway could not take in time never
reaches the line late, and tells on standard error what was refused or not
answered; answers reach the console as on a line of its own.

The broker's pitfalls. TCP_NODELAY is set on the bridge's connections, and
Mosquitto needs set_tcp_nodelay true in mosquitto.conf for its own side:
without it on both ends each small message waits for the acknowledgement
of the one before, and a command's round trip took 44 ms where it takes
0.3 ms with it. Messages at QoS 1 in a
persistent session under a stable client id survive a restart of the
broker, if the broker keeps sessions: persistence true and a
persistence_location in mosquitto.conf; at QoS 0 what comes during the
restart is lost. The broker keeps a session for 60 s after its client went
away. While the broker cannot be reached the gateway goes on reading the
line, keeps what it would publish within --queue, and connects again after
a quarter of a second, doubling to 8 s; the state then counts what was
dropped. Mosquitto keeps at most max_queued_messages (1000 by default)
messages for a subscriber that is away or slower than the bus and drops the
rest: a consumer that needs every telegram needs max_queued_messages 0 (no
limit) or a number that covers its longest absence, and max_queued_bytes
to match. A refusal by the broker is told on standard error in one line,
once: the connection's (a wrong password; a TLS certificate whose names do
not include the URL's host: "host name verification failed"), a
subscription's and a publication's at QoS 1 or 2 (an ACL: "Not
authorized"); mosquitto_pub ends with status 0 even when the broker refused
what it published.

On standard error: "ostrel-bridge: gateway of bus NAME on ./COM1 →
/dev/ttyUSB0 (9600,N,8,1), broker mqtt://HOST:1883" once the gateway runs,
"ostrel-bridge: bus NAME on COM1 (/dev/pts/7) through mqtt://HOST:1883"
each time an operator end's link is made, the port's losses and returns in
the console's words, and what the broker refused.

The Debian package installs the systemd unit ostrel-bridge@.service:
systemctl enable --now ostrel-bridge@line3 runs ostrel-bridge --gateway in
/etc/ostrel/bridge/line3/ (its ostrel.INT, its COM1 link and its
ostrel-bridge.conf) as the user ostrel-bridge in the group dialout, its log
in the journal, started again when it fails.

SIGINT, SIGTERM and SIGHUP end the bridge: the gateway publishes its state
offline and closes its port; an operator end removes its link.
Exit status: 0 ended by a signal, or --help or --version; 1 the broker
could not be reached or refused the bridge, the port could not be opened
(said as the console says it), or the pseudo-terminal could not be made; 2
bad options, a bad settings file, or no ostrel.INT.
)help";
}

}  // namespace ostrel::bridge

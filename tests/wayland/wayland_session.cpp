// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wayland_session.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "display_check.h"
#include "wait.h"

namespace ostrel::wayland {

namespace {

// Runs the programs a Wayland test needs as child processes: a headless weston, a session D-Bus
// daemon with accessibility switched on, and a Python AT-SPI client that asks about one console
// process. They meet in a shared runtime directory, where the sockets and logs lie, so the bus
// must be started before the reader asks anything. The two Start methods return an empty string on
// success and otherwise a message, with the end of a log where a wait ran out. The compositor and
// the bus end their children when destroyed.
std::string LastOf(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// Does nothing when no child was started, so a destructor may call it after a failed Start.
// SIGTERM comes first, then up to 5 s to exit in order, before the Child object is dropped.
void End(std::optional<Child>& child)
{
    if (!child)
        return;
    child->Signal(SIGTERM);
    child->WaitForExit(5s);
    child.reset();
}

// Empty text gives no parts, and a separator at the very end adds no empty part: "a,b," gives two.
// Empty parts in the middle are kept.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

}  // namespace

Compositor::~Compositor() { End(weston_); }

std::string Compositor::Start(const std::filesystem::path& runtime, int width, int height)
{
    socket_ = "ostrel-wayland";
    const std::filesystem::path log = runtime / "weston.log";
    try {
        weston_.emplace(testing::Launch{
            {"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + socket_,
             "--width=" + std::to_string(width), "--height=" + std::to_string(height), "--idle-time=0", "--debug",
             "--log=" + log.string()},
            testing::EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY", "DISPLAY"}),
            runtime,
            runtime / "weston.out"});
    } catch (const std::exception& e) {
        // A launch that throws leaves the optional empty, so the destructor has nothing to end.
        return e.what();
    }
    const std::string path = (runtime / socket_).string();
    // The wait also ends when weston exits, so a failed start is reported at once and not after 20
    // s. Since that makes the wait succeed as well, Running is asked once more to tell the two
    // apart.
    if (!testing::WaitUntil([&] { return LocalSocketListens(path) || !weston_->Running(); }, 20s)
        || !weston_->Running())
        return "weston took no clients within 20 s; its log: " + LastOf(log) + LastOf(runtime / "weston.out");
    return {};
}

SessionBus::~SessionBus() { End(daemon_); }

std::string SessionBus::Start(const std::filesystem::path& runtime)
{
    const std::string address = "unix:path=" + (runtime / "bus").string();
    // The daemon and the dbus-send below share this environment, so the request goes to the bus
    // started here and not to one the tests were run under.
    const Environment environment =
        testing::EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime.string(), "DBUS_SESSION_BUS_ADDRESS=" + address});
    try {
        daemon_.emplace(testing::Launch{{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address},
                                        environment,
                                        runtime,
                                        runtime / "dbus.log"});
    } catch (const std::exception& e) {
        return e.what();
    }
    if (!testing::WaitUntil([&] { return LocalSocketListens((runtime / "bus").string()); }, 20s))
        return "dbus-daemon took no clients within 20 s: " + LastOf(runtime / "dbus.log");
    // What a screen reader does when it starts: the toolkits of the
    // programs on the bus then make themselves readable.
    const Outcome enabled = testing::Run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                          "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                                          "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"},
                                         environment, 20s);
    // With --print-reply dbus-send waits for the answer, so a refused or unanswered request shows
    // as a non-zero status.
    if (enabled.Status != 0)
        return "accessibility could not be switched on: " + enabled.Err;
    return {};
}

// Builds the bus address by the same rule as SessionBus::Start, so both must be given the same
// runtime directory.
ScreenReader::ScreenReader(const std::filesystem::path& runtime, pid_t console)
    : environment_(testing::EnvironmentWith(
        {"XDG_RUNTIME_DIR=" + runtime.string(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "bus").string()})),
      console_(std::to_string(console))
{
}

bool ScreenReader::Control::Has(const std::string& state) const
{
    return std::find(States.begin(), States.end(), state) != States.end();
}

// Each question is a new process, given the console's process id and then the command's words,
// with 60 s to answer. Nothing is kept here between questions.
Outcome ScreenReader::Ask(const std::vector<std::string>& command)
{
    // Debian's Python, which has the AT-SPI bindings.
    std::vector<std::string> argv{"/usr/bin/python3", ATSPI_CLIENT, console_};
    argv.insert(argv.end(), command.begin(), command.end());
    return testing::Run(argv, environment_, 60s);
}

// No value means the client failed; an empty list means it succeeded and printed no controls.
std::optional<std::vector<ScreenReader::Control>> ScreenReader::Tree()
{
    const Outcome outcome = Ask({"tree"});
    if (outcome.Status != 0)
        return std::nullopt;
    std::vector<Control> controls;
    for (const std::string& line : Split(outcome.Out, '\n')) {
        std::vector<std::string> fields = Split(line, '\t');
        // Split drops an empty last field, so a line may give fewer than six. Padding with empty
        // strings keeps fields[5] within bounds.
        fields.resize(6);
        controls.push_back({fields[0], fields[1], fields[2], Split(fields[3], ','), fields[4], fields[5]});
    }
    return controls;
}

std::optional<std::string> ScreenReader::Window()
{
    const Outcome outcome = Ask({"window"});
    if (outcome.Status != 0)
        return std::nullopt;
    // Keeps the first line. Without a line break find returns npos, and substr then takes the
    // whole output.
    return outcome.Out.substr(0, outcome.Out.find('\n'));
}

// Throws on failure, unlike Text and Write, which do not look at the status and return the first
// line of whatever was printed, empty if there was nothing.
void ScreenReader::Press(const std::string& name)
{
    const Outcome outcome = Ask({"press", name});
    if (outcome.Status != 0)
        throw std::runtime_error("pressing " + name + " failed: " + outcome.Err);
}

std::string ScreenReader::Text(const std::string& name)
{
    const std::string out = Ask({"text", name}).Out;
    return out.substr(0, out.find('\n'));
}

std::string ScreenReader::Write(const std::string& name, const std::string& text)
{
    const std::string out = Ask({"write", name, text}).Out;
    return out.substr(0, out.find('\n'));
}

}  // namespace ostrel::wayland

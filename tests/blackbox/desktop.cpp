// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop.h"

#include "temp_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ostrel::blackbox {

namespace {

using Clock = std::chrono::steady_clock;

// Whether fd has something to read before the deadline.
bool Readable(int fd, Clock::time_point deadline)
{
    // Each turn works out the time left afresh, so signals that interrupt poll do not stretch the
    // wait past the deadline.
    while (true) {
        // Rounds down to whole milliseconds: 0.9 ms left counts as 0 and ends the wait. A negative
        // value must not reach poll, which would then wait without limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        // A positive result also covers a closed write end, which the read that follows reports as
        // end of file; 0 is a timeout.
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

// Xvfb writes the display number it chose, and a newline, once it accepts
// clients.
std::string ReadDisplayNumber(int fd, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    std::string text;
    // The number may come in pieces, "1" and then "2\n", so only the newline shows that it is
    // whole. The one deadline covers all pieces.
    while (text.find('\n') == std::string::npos) {
        if (!Readable(fd, deadline))
            return {};
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Once Start has closed its own write end, an Xvfb that dies early gives end of file here
        // instead of using up the limit.
        if (n <= 0)
            return {};
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

std::string Tail(const std::filesystem::path& file)
{
    const std::string all = testing::FileText(file);
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

XServer::~XServer()
{
    // Empty when Start was not called or could not launch Xvfb.
    if (xvfb_) {
        // Asked politely, Xvfb removes its lock file and socket.
        xvfb_->Signal(SIGTERM);
        xvfb_->WaitForExit(5s);
    }
}

// Returns an empty string on success, otherwise the reason for a test to print. display_ is set
// only on success.
std::string XServer::Start(const std::filesystem::path& log)
{
    std::array<int, 2> pipe{};
    if (::pipe2(pipe.data(), O_CLOEXEC) != 0)
        return "no pipe for -displayfd";
    try {
        // The last field, pipe[1], has to become descriptor 3 in the child, the one -displayfd
        // names. The pipe is close-on-exec, so other programs started meanwhile do not hold its
        // write end open.
        xvfb_.emplace(Launch{{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                             EnvironmentWith({}),
                             {},
                             log,
                             {},
                             pipe[1]});
    } catch (const std::exception& e) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return e.what();
    }
    ::close(pipe[1]);
    const std::string number = ReadDisplayNumber(pipe[0], 10s);
    ::close(pipe[0]);
    // A number alone is not enough: Xvfb may have written it and ended since.
    if (number.empty() || !xvfb_->Running())
        return "no display number within 10 s; its output: " + Tail(log);
    display_ = ":" + number;
    return {};
}

Desktop::Desktop(const std::string& display) : environment_(EnvironmentWith({"DISPLAY=" + display})) { }

Outcome Desktop::Xdotool(const std::vector<std::string>& arguments, std::chrono::milliseconds limit)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Run(argv, environment_, limit);
}

// For actions that have to work: a failure throws with the full command and its error output.
// Searches use Xdotool directly, since a non-zero status there just means no match.
void Desktop::MustXdotool(const std::vector<std::string>& arguments)
{
    const Outcome outcome = Xdotool(arguments);
    if (outcome.Status != 0) {
        std::string command = "xdotool";
        for (const auto& a : arguments)
            command += " " + a;
        throw std::runtime_error(command + " failed: " + outcome.Err);
    }
}

// The title is a regular expression. --sync makes xdotool itself wait for a match, so limit is
// what ends a search that finds none.
std::optional<std::string> Desktop::WaitForWindow(const std::string& title, std::chrono::milliseconds limit)
{
    const Outcome outcome = Xdotool({"search", "--sync", "--onlyvisible", "--name", title}, limit);
    if (outcome.Status != 0 || outcome.Out.empty())
        return std::nullopt;
    // Search prints one window id per line; with several matches the first is taken.
    return FirstLine(outcome.Out);
}

bool Desktop::HasWindow(const std::string& title)
{
    const Outcome outcome = Xdotool({"search", "--onlyvisible", "--name", title});
    return outcome.Status == 0 && !outcome.Out.empty();
}

// Looks at least once, even with a limit of zero, and tests the deadline only after a look that
// still found the window.
bool Desktop::WaitUntilGone(const std::string& title, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (HasWindow(title)) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

Geometry Desktop::GeometryOf(const std::string& window)
{
    const Outcome outcome = Xdotool({"getwindowgeometry", "--shell", window});
    // --shell prints NAME=value lines, so "WIDTH=640" is stored as 640 under WIDTH. A name that
    // was not printed reads as 0, so a failed run gives a geometry of zeros.
    std::map<std::string, int> values;
    std::istringstream lines(outcome.Out);
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

void Desktop::Move(const std::string& window, int x, int y)
{
    MustXdotool({"windowmove", "--sync", window, std::to_string(x), std::to_string(y)});
}

// x and y are pixels from the window's own top left corner, so the click holds wherever the window
// was moved.
void Desktop::Click(const std::string& window, int x, int y)
{
    MustXdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

// Without a window manager nobody hands out focus: the click puts the
// caret into the box, windowfocus gives the window the X keyboard focus
// before the keys go out.
void Desktop::TypeInto(const std::string& window, int x, int y, const std::string& text)
{
    // ctrl+a selects the old text so that the typed text replaces it. type must come last, as it
    // takes all remaining arguments as text.
    MustXdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1", "windowfocus",
                 "--sync", window, "key", "ctrl+a", "type", text});
}

void Desktop::PressReturn(const std::string& window)
{
    MustXdotool({"windowfocus", "--sync", window, "key", "Return"});
}

std::string Desktop::CopyText(const std::string& window, int x, int y)
{
    MustXdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1", "windowfocus",
                 "--sync", window, "key", "ctrl+a", "ctrl+c"});
    // The X clipboard stays with the program that copied, so that program must still be running to
    // hand over the text.
    return Run({"xclip", "-out", "-selection", "clipboard"}, environment_, 5s).Out;
}

std::string Desktop::CopyBoxDetails(const std::string& box, std::chrono::milliseconds limit)
{
    // The keys rely on the box's focus order: one Tab to the button that space presses, another to
    // the text to copy.
    MustXdotool({"windowfocus", "--sync", box, "key", "Tab", "space", "Tab", "ctrl+a", "ctrl+c"});
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const Outcome copied = Run({"xclip", "-out", "-selection", "clipboard"}, environment_, 5s);
        // xdotool returns once the keys are sent, perhaps before the box has copied anything, so
        // an empty or failed read is tried again. At the limit the last read is returned, possibly
        // empty.
        if ((copied.Status == 0 && !copied.Out.empty()) || std::chrono::steady_clock::now() >= deadline)
            return copied.Out;
        std::this_thread::sleep_for(100ms);
    }
}

}  // namespace ostrel::blackbox

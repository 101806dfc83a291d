// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child.h"

namespace ostrel::wayland {

using namespace std::chrono_literals;
using testing::Child;
using testing::Environment;
using testing::Outcome;

// Debian's weston on its headless backend, drawing with pixman, on a socket
// of its own in runtime (the folder XDG_RUNTIME_DIR names), so tests can
// run side by side. --debug lets weston-screenshooter take a picture.
class Compositor {
public:
    Compositor() = default;
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;
    ~Compositor();

    // Empty when weston runs and takes clients, else why it does not.
    std::string Start(const std::filesystem::path& runtime, int width, int height);
    const std::string& Socket() const { return socket_; }
    pid_t Pid() const { return weston_ ? weston_->Pid() : -1; }

private:
    std::optional<Child> weston_;
    std::string socket_;
};

// A session bus of the test's own at runtime/bus, where libdbus finds one
// when no address is given, as Debian's dbus-user-session puts it; with
// accessibility switched on on it, as a running screen reader does. The
// accessibility bus and its registry are started by the bus on demand and
// end with it.
class SessionBus {
public:
    SessionBus() = default;
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    ~SessionBus();

    // Empty when the bus runs with accessibility on, else why not.
    std::string Start(const std::filesystem::path& runtime);

private:
    std::optional<Child> daemon_;
};

// The console as a screen reader sees it: tests/wayland/atspi_client.py
// over AT-SPI.
class ScreenReader {
public:
    ScreenReader(const std::filesystem::path& runtime, pid_t console);

    // One control of the window as the reader gets it.
    struct Control {
        std::string Role;
        std::string Name;
        std::string Description;  // the design's name
        std::vector<std::string> States;
        std::string Text;
        std::string LabelledBy;

        bool Has(const std::string& state) const;
    };

    // Nothing while the console's window is not in the reader's view.
    std::optional<std::vector<Control>> Tree();
    // The window's title, width and height, once it is there.
    std::optional<std::string> Window();
    void Press(const std::string& name);
    std::string Text(const std::string& name);
    // What the client said of writing text into the box: "written" or "refused …".
    std::string Write(const std::string& name, const std::string& text);

private:
    Outcome Ask(const std::vector<std::string>& command);

    Environment environment_;
    std::string console_;
};

}  // namespace ostrel::wayland

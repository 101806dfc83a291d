// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "child.h"

namespace ostrel::blackbox {

using namespace std::chrono_literals;
using testing::Child;
using testing::Environment;
using testing::EnvironmentWith;
using testing::Launch;
using testing::Outcome;
using testing::Run;

// A private Xvfb screen of 1280x1024, on a display number of its own so
// tests can run side by side.
class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    // Empty when the server runs, else why it does not.
    std::string Start(const std::filesystem::path& log);
    const std::string& Display() const { return display_; }

private:
    std::optional<Child> xvfb_;
    std::string display_;
};

struct Geometry {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// Real X input and window look-ups through xdotool. Windows are found by
// their title, a regular expression, and only while they are mapped.
// There is no window manager, so keyboard focus is set by hand.
class Desktop {
public:
    explicit Desktop(const std::string& display);

    std::optional<std::string> WaitForWindow(const std::string& title, std::chrono::milliseconds limit = 10s);
    bool HasWindow(const std::string& title);
    bool WaitUntilGone(const std::string& title, std::chrono::milliseconds limit = 5s);
    Geometry GeometryOf(const std::string& window);
    // Moves the window's top left there, as an operator drags it.
    void Move(const std::string& window, int x, int y);

    // Positions are in pixels of the window's client area.
    void Click(const std::string& window, int x, int y);
    void TypeInto(const std::string& window, int x, int y, const std::string& text);
    void PressReturn(const std::string& window);
    // The details of a message box with an OK button: Tab to Show Details,
    // Space opens them, Tab into them, then Ctrl+A and Ctrl+C; read back
    // from the clipboard with xclip. Empty if nothing came within the limit.
    std::string CopyBoxDetails(const std::string& box, std::chrono::milliseconds limit = 10s);
    // The text of the box at x, y of the window: a click puts the caret in
    // it, Ctrl+A and Ctrl+C copy it, xclip reads it back.
    std::string CopyText(const std::string& window, int x, int y);

private:
    Outcome Xdotool(const std::vector<std::string>& arguments, std::chrono::milliseconds limit = 10s);
    void MustXdotool(const std::vector<std::string>& arguments);

    Environment environment_;
};

}  // namespace ostrel::blackbox

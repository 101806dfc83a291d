// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ostrel::readme {

// A window a program put on the screen, as a window manager sees it.
struct TopWindow {
    unsigned long Id = 0;
    std::string Title;
    bool Dialog = false;  // a message box or another dialog
    bool Main = false;    // a program's own window: not a dialog, splash screen, menu or tooltip
};

// The top-level windows of an X display that has no window manager.
class XWindows {
public:
    explicit XWindows(const std::string& display);  // throws std::runtime_error if it cannot connect
    ~XWindows();
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    // The windows mapped now.
    std::vector<TopWindow> Shown();
    // Asks the window's program to close it, as a window manager's close
    // button does (WM_DELETE_WINDOW).
    void Close(unsigned long window);

private:
    struct Connection;

    TopWindow Describe(unsigned long window);

    std::unique_ptr<Connection> connection_;
};

}  // namespace ostrel::readme

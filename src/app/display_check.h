// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

#include "result.h"

namespace ostrel {

// Qt aborts the program when its window system cannot be reached. Before
// Qt's platform plugin is asked, this finds out whether the X server that
// DISPLAY names and the Wayland compositor that WAYLAND_DISPLAY names
// answer, and gives the one line to tell the user when none that Qt would
// use does (neither variable set, or each naming a server that is gone);
// nothing otherwise. When one answers and the other does not, and the user
// chose no platform, Qt is told to use the one that answers
// (QT_QPA_PLATFORM). Another platform chosen (offscreen, minimal, …) needs
// no display.
std::optional<Failure> MissingDisplayMessage(int argc, char** argv);

// Whether something listens on the local socket at path, as a Wayland
// compositor or a session bus listens for its clients.
bool LocalSocketListens(const std::string& path);

// Whether a session bus listens where libdbus finds it when no address is
// given: $XDG_RUNTIME_DIR/bus, where Debian's dbus-user-session puts it.
bool SessionBusListens();

}  // namespace ostrel

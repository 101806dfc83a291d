// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace ostrel {

// Qt aborts the program when its window system cannot be reached. Where
// that is foreseeable (an X11 or Wayland system with neither DISPLAY nor
// WAYLAND_DISPLAY set, and no other platform chosen), this gives the one
// line to tell the user instead; empty otherwise.
std::string MissingDisplayMessage(int argc, char** argv);

}  // namespace ostrel

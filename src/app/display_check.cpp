// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display_check.h"

#include <cstdlib>
#include <string_view>

namespace ostrel {

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// "-platform offscreen" on the command line or QT_QPA_PLATFORM naming a
// platform other than X11 or Wayland needs no display server.
bool OtherPlatformChosen(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            return true;
    }
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (!chosen || !*chosen)
        return false;
    const std::string_view platform = chosen;
    return !platform.starts_with("xcb") && !platform.starts_with("wayland");
}

}  // namespace

std::string MissingDisplayMessage(int argc, char** argv)
{
#ifdef __APPLE__
    return {};
#else
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || OtherPlatformChosen(argc, argv))
        return {};
    return "ostrel: needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a "
           "desktop session, or under a virtual display: xvfb-run -a ostrel";
#endif
}

}  // namespace ostrel

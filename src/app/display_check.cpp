// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display_check.h"

#ifdef __APPLE__

namespace ostrel {

std::optional<Failure> MissingDisplayMessage(int, char**) { return std::nullopt; }

bool LocalSocketListens(const std::string&) { return false; }

bool SessionBusListens() { return false; }

}  // namespace ostrel

#else

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel {

namespace {

enum class Platform { X11, Wayland };

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "-platform offscreen" on the command line chooses for Qt.
bool PlatformArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            return true;
    }
    return false;
}

// The display platforms Qt tries for QT_QPA_PLATFORM, a list separated by
// ";" ("wayland;xcb"); none when it may try another platform, which needs
// no display server.
std::optional<std::vector<Platform>> ChosenPlatforms(std::string_view chosen)
{
    std::vector<Platform> platforms;
    while (!chosen.empty()) {
        const std::string_view name = chosen.substr(0, chosen.find(';'));
        chosen.remove_prefix(std::min(chosen.size(), name.size() + 1));
        if (name.starts_with("xcb"))
            platforms.push_back(Platform::X11);
        else if (name.starts_with("wayland"))
            platforms.push_back(Platform::Wayland);
        else
            return std::nullopt;
    }
    return platforms;
}

// Why Qt's X11 platform could not reach the server DISPLAY names; empty
// when it answers. The connection is the one Qt would make, with the
// same name parsing and authorisation.
std::string X11Failure()
{
    const std::string display = Variable("DISPLAY");
    if (display.empty())
        return "DISPLAY is not set";
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0)
        return {};
    if (error == XCB_CONN_CLOSED_PARSE_ERR)
        return "DISPLAY=" + display + " is not the name of a display";
    return "DISPLAY=" + display + " names no X server that answers";
}

// Why Qt's Wayland platform could not reach the compositor WAYLAND_DISPLAY
// names: a socket in XDG_RUNTIME_DIR, or an absolute path; empty when it
// answers.
std::string WaylandFailure()
{
    const std::string name = Variable("WAYLAND_DISPLAY");
    if (name.empty())
        return "WAYLAND_DISPLAY is not set";
    const std::string folder = Variable("XDG_RUNTIME_DIR");
    if (!name.starts_with('/') && folder.empty())
        return "WAYLAND_DISPLAY=" + name
            + " names no Wayland compositor: XDG_RUNTIME_DIR, the folder of its socket, "
              "is not set";
    const std::string path = name.starts_with('/') ? name : folder + "/" + name;
    if (LocalSocketListens(path))
        return {};
    return "WAYLAND_DISPLAY=" + name + " names no Wayland compositor that answers (none listens on " + path + ")";
}

std::string FailureOf(Platform platform) { return platform == Platform::X11 ? X11Failure() : WaylandFailure(); }

const char* Named(Platform platform) { return platform == Platform::X11 ? "X11" : "Wayland"; }

Failure NoDisplayLine(const std::string& why)
{
    return Failure{"ostrel: needs a graphical display, and " + why
                   + "; start it from a desktop session, or under a virtual display: xvfb-run -a ostrel"};
}

// The platforms QT_QPA_PLATFORM asks for, and why none of them answers.
std::optional<Failure> ChosenFailure(const std::string& chosen, const std::vector<Platform>& platforms)
{
    std::string asked;
    std::string failures;
    for (const Platform platform : platforms) {
        const std::string failure = FailureOf(platform);
        if (failure.empty())
            return std::nullopt;
        asked += (asked.empty() ? "" : " or ") + std::string(Named(platform));
        failures += (failures.empty() ? "" : ", and ") + failure;
    }
    return NoDisplayLine("QT_QPA_PLATFORM=" + chosen + " asks for " + asked + ", where " + failures);
}

// With no platform chosen Qt picks one by itself, which may be the one that
// does not answer (XDG_SESSION_TYPE=wayland picks Wayland): the one that
// answers is chosen for it.
// Why neither answers; a variable not set is not worth naming beside one
// that is.
std::string BothFailures(const std::string& x11, const std::string& wayland)
{
    if (Variable("DISPLAY").empty())
        return wayland;
    if (Variable("WAYLAND_DISPLAY").empty())
        return x11;
    return x11 + ", and " + wayland;
}

std::optional<Failure> UnchosenFailure()
{
    const std::string x11 = X11Failure();
    const std::string wayland = WaylandFailure();
    if (!x11.empty() && !wayland.empty())
        return NoDisplayLine(BothFailures(x11, wayland));
    if (x11.empty() != wayland.empty())
        ::setenv("QT_QPA_PLATFORM", x11.empty() ? "xcb" : "wayland", 1);
    return std::nullopt;
}

}  // namespace

std::optional<Failure> MissingDisplayMessage(int argc, char** argv)
{
    if (PlatformArgument(argc, argv))
        return std::nullopt;
    const std::string chosen = Variable("QT_QPA_PLATFORM");
    const std::optional<std::vector<Platform>> platforms = ChosenPlatforms(chosen);
    if (!platforms)
        return std::nullopt;
    if (Variable("DISPLAY").empty() && Variable("WAYLAND_DISPLAY").empty())
        return NoDisplayLine("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return chosen.empty() ? UnchosenFailure() : ChosenFailure(chosen, *platforms);
}

bool LocalSocketListens(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

bool SessionBusListens()
{
    const std::string folder = Variable("XDG_RUNTIME_DIR");
    return !folder.empty() && LocalSocketListens(folder + "/bus");
}

}  // namespace ostrel

#endif

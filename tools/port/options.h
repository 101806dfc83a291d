// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result.h"
#include "usb_selector.h"

namespace ostrel::port {

// The name the tool's lines and complaints begin with.
inline constexpr std::string_view Program = "ostrel-port";

// How this user runs this tool: its name when PATH finds it, else its path.
std::string ThisCommand();

enum class Command { List, Folder, UdevRule };

// Which device a folder or a rule is for: one named by its path, one by its
// USB identity, or else the one adapter plugged in.
struct DeviceChoice {
    std::optional<std::string> Path;
    std::optional<UsbSelector> Usb;
};

struct Options {
    Command What = Command::List;
    bool Json = false;                    // list: JSON for scripts
    bool PseudoTerminals = false;         // list: those under /dev/pts too
    std::string Folder;                   // folder: the bus folder to make
    DeviceChoice Device;                  // folder, udev-rule
    std::string Settings = "9600,N,8,1";  // folder: the port line's settings
    std::string Group = "dialout";        // udev-rule: who gets read and write
    bool Help = false;
    bool Version = false;
};

// The arguments after the program name; why they are refused if they are.
Result<Options> ParseOptions(std::span<const std::string_view> args);

std::string HelpText();

}  // namespace ostrel::port

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "options.h"
#include "serial_devices.h"

namespace ostrel::port {

struct Chosen {
    SerialDevice Device;
    // The path a link to the device is best made to: its stable name for
    // a device udev names, else the link given (one of the user's own),
    // else the device itself.
    std::string LinkTo;
};

// The device asked for, or why there is none (and the exit status that
// goes with it). command is the command line to name a device on:
// "ostrel-port folder DIR".
struct Pick {
    std::optional<Chosen> Found;
    std::string Why;
    int Status = 0;
};

Pick PickDevice(const DeviceChoice& choice, const std::string& command);

}  // namespace ostrel::port

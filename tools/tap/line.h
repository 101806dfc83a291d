// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <termios.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace ostrel::tap {

// What the line runs at, as termios sets it.
struct LineFormat {
    speed_t Speed = B9600;
    int DataBits = 8;
    char Parity = 'N';  // N, E, O, M or S
    bool TwoStopBits = false;

    bool operator==(const LineFormat&) const = default;
};

// "19200,E,7,2", the way ostrel.INT writes it.
std::string FormatText(const LineFormat& format);

// A settings text as the console reads it (settings_text.h); refused with
// the console's reason, or when termios has no such speed or 1.5 stop bits.
Result<LineFormat> FormatOf(std::string_view settings);

// The settings of the ostrel.INT in folder, read as the console reads them
// for its port: those of the first line that is not a comment, when it is a
// COM or GATE line (positions 6 to 25). Nothing when there is no such file
// or line.
std::optional<std::string> ConfiguredSettings(const std::filesystem::path& folder);

// The speed and stop bits a terminal is set to, with the data bits and
// parity of others: all a pseudo-terminal carries of the console's choice.
LineFormat SpeedAndStopBits(const termios& line, const LineFormat& others);

// The serial device the tap passes bytes to and from, opened and locked as
// the console opens and locks its port, and refused where the console
// refuses it (port_refusal.h).
class Device {
public:
    // listen: read only; nothing is ever written to it.
    static Result<Device> Open(const std::string& path, bool listen);

    Device(Device&& other) noexcept;
    Device& operator=(Device&&) = delete;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device();

    int Fd() const { return fd_; }
    // "./ttyUSB0 → /dev/ttyUSB0": what was given and what it leads to.
    const std::string& Route() const { return route_; }

    Result<> Apply(const LineFormat& format) const;

private:
    Device(int fd, std::string route) : fd_(fd), route_(std::move(route)) { }

    int fd_ = -1;
    std::string route_;
};

}  // namespace ostrel::tap

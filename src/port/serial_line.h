// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"
#include "serial_component.h"
#include "settings_text.h"

namespace ostrel {

// A settings text as the console reads it (settings_text.h), refused also
// when this system's lines cannot take it: 1.5 stop bits.
Result<LineSettings> SettableSettings(std::string_view settings);

// The termios speed code of a baud rate; nothing for a rate without a B
// constant, which SetAnySpeed sets (any_speed.h).
std::optional<speed_t> SpeedCode(std::int32_t baud);

// Sets an open terminal to raw bytes at these settings, at any rate, no
// flow control, reads that never wait; the system's reason when it refuses.
Result<> ApplyRawLine(int fd, const LineSettings& settings);

// What a read of a device that reported a failure says: "Hang-up: end of
// file on the device" for a terminal whose far end hung up, or the system's
// error; nothing when it read a byte or would wait. Only for a device that
// is closed next: the byte is lost.
std::optional<std::string> DeadDeviceReason(int fd);

// Hands every byte to the system, waiting while it takes them at most
// HandOverTimeoutMs in all. Bytes it does not take in time are never
// queued to go out later. Failed: nothing went out (WriteFailed) or only
// the start (PartlySent), with the route and the reason as the detail.
SerialStatus HandOver(int fd, std::string_view bytes, const std::string& route);

// A serial device opened by a tool through termios, and locked and refused
// as the console's port is: what the console never opens (port_refusal.h)
// is left alone before anything opens it, one held by another terminal
// program is not taken, and while it is open no other program opens it,
// unless it runs as root.
class SerialLine {
public:
    // listen: read only; nothing is ever written to it.
    static Result<SerialLine> Open(const std::string& path, bool listen);

    SerialLine(SerialLine&& other) noexcept;
    SerialLine& operator=(SerialLine&&) = delete;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    ~SerialLine();

    int Fd() const { return fd_; }
    // "./ttyUSB0 → /dev/ttyUSB0": what was given and what it leads to.
    const std::string& Route() const { return route_; }

    // ApplyRawLine, the failure naming the route.
    Result<> Apply(const LineSettings& settings) const;

private:
    SerialLine(int fd, std::string route) : fd_(fd), route_(std::move(route)) { }

    int fd_ = -1;
    std::string route_;
};

}  // namespace ostrel

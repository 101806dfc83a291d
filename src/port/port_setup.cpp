// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_setup.h"

#include <array>
#include <functional>

#include "conversions.h"

namespace ostrel {

namespace {

// Sets up a serial port from the shared declarations, opens it, and turns a failure into the
// message and detail told at start-up. OpenPort runs ConfigureAndOpen, which stops at the first
// write that fails, then has DetailOf add advice and sorts the failure into warning or fatal. The
// open stands last in the list, so a port whose settings were refused is not opened.
SerialStatus ConfigureAndOpen(SerialComponent& serial, const Declarations& state)
{
    const std::array<std::function<SerialStatus()>, 8> writes{
        [&] { return serial.SetCommPort(static_cast<std::int16_t>(state.ComPort)); },
        [&] { return serial.SetSettings(state.ComSettings); },
        [&] { return serial.SetHandshaking(0); },
        [&] { return serial.SetInputLen(0); },
        [&] { return serial.SetRThreshold(1); },
        [&] { return serial.SetDTREnable(false); },
        [&] { return serial.SetRTSEnable(false); },
        [&] { return serial.SetPortOpen(true); },
    };
    for (const auto& write : writes) {
        SerialStatus status = write();
        if (!status.Ok())
            return status;
    }
    return {};
}

// Port 0 comes from the configuration file, not from any device. A device
// that is missing may be one that is plugged in under another name.
std::string DetailOf(const SerialStatus& status, const Declarations& state, const std::string& portTool)
{
    if (status.Number != DeviceUnavailable)
        return status.Detail;
    // Port 0 is tested before Missing, since advice on finding a device would not help where the
    // number itself is at fault.
    if (state.ComPort == 0)
        return status.Detail
            + "; no line starting with COM was found in ostrel.INT before its first line that is "
              "not a comment, or its port number is not 1 to 9 (e.g. COM1 9600,N,8,1)";
    if (status.Missing && !portTool.empty())
        return status.Detail + "; " + portTool + " list shows the serial devices there are, and " + portTool
            + " folder DIR makes a bus folder for one";
    return status.Detail;
}

}  // namespace

// The sign place is blank for a positive number, so port 1 shows two spaces before the 1.
std::string NoContactText(int port) { return "No contact with COM-Port " + NumberToTextWithSignPlace(port); }

std::optional<StartupFailure> OpenPort(SerialComponent& serial, const Declarations& state, const std::string& portTool)
{
    const SerialStatus status = ConfigureAndOpen(serial, state);
    if (status.Ok())
        return std::nullopt;
    std::string detail = DetailOf(status, state, portTool);
    // Only an unavailable device lets start-up go on; any other error number, such as one from a
    // refused setting, is fatal.
    if (status.Number == DeviceUnavailable)
        return StartupFailure{false, NoContactText(serial.CommPort()), std::move(detail)};
    return StartupFailure{
        true, "Unexpected error #" + NumberToTextWithSignPlace(status.Number) + " occured: " + status.Description,
        std::move(detail)};
}

std::string StartupFailureLine(const StartupFailure& failure)
{
    return failure.Detail.empty() ? failure.Message : failure.Message + ": " + failure.Detail;
}

void ClosePort(SerialComponent& serial) { serial.SetPortOpen(false); }

}  // namespace ostrel

/*
 * Gives the serial component its port number, settings and fixed start values, opens it, and turns
 * the first failure into a start-up message.
 */
#include "port_setup.h"

#include <array>
#include <functional>

#include "conversions.h"

namespace ostrel {

namespace {

SerialStatus ConfigureAndOpen(SerialComponent& serial, const Declarations& state)
{
    // The port number comes first because a component may refuse a new one while open; the open
    // comes last so that it finds every setting in place.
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
    // The first failure ends the run: if port number 0 is refused, nothing after it is tried and
    // the device is not opened.
    for (const auto& write : writes) {
        SerialStatus status = write();
        if (!status.Ok())
            return status;
    }
    return {};
}

}  // namespace

std::optional<StartupFailure> OpenPort(SerialComponent& serial, const Declarations& state)
{
    const SerialStatus status = ConfigureAndOpen(serial, state);
    if (status.Ok())
        return std::nullopt;
    if (status.Number == DeviceUnavailable)
        return StartupFailure{false, "No contact with COM-Port " + NumberToTextWithSignPlace(serial.CommPort())};
    return StartupFailure{
        true, "Unexpected error #" + NumberToTextWithSignPlace(status.Number) + " occured: " + status.Description};
}

void ClosePort(SerialComponent& serial) { serial.SetPortOpen(false); }

}  // namespace ostrel

#include "serial/port_setup.h"

#include <array>
#include <functional>

#include "state/conversions.h"

namespace ostrel {

namespace {

SerialStatus ConfigureAndOpen(SerialComponent& serial, const Declarations& state)
{
    const std::array<std::function<SerialStatus()>, 8> writes{
        [&] { return serial.setCommPort(static_cast<std::int16_t>(state.ComPort)); },
        [&] { return serial.setSettings(state.ComSettings); },
        [&] { return serial.setHandshaking(0); },
        [&] { return serial.setInputLen(0); },
        [&] { return serial.setRThreshold(1); },
        [&] { return serial.setDTREnable(false); },
        [&] { return serial.setRTSEnable(false); },
        [&] { return serial.setPortOpen(true); },
    };
    for (const auto& write : writes) {
        SerialStatus status = write();
        if (!status.ok())
            return status;
    }
    return {};
}

}  // namespace

std::optional<StartupFailure> OpenPort(SerialComponent& serial, const Declarations& state)
{
    const SerialStatus status = ConfigureAndOpen(serial, state);
    if (status.ok())
        return std::nullopt;
    if (status.number == DeviceUnavailable)
        return StartupFailure{false, "No contact with COM-Port " + NumberToTextWithSignPlace(serial.CommPort())};
    return StartupFailure{
        true, "Unexpected error #" + NumberToTextWithSignPlace(status.number) + " occured: " + status.description};
}

void ClosePort(SerialComponent& serial) { serial.setPortOpen(false); }

}  // namespace ostrel

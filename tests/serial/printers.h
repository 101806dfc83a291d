#pragma once

#include <ostream>

#include "serial/port_setup.h"
#include "serial/settings_text.h"

// Readable failure output for the types these tests compare.
namespace ostrel {

inline void PrintTo(const StartupFailure& failure, std::ostream* out)
{
    *out << (failure.fatal ? "fatal: " : "warning: ") << failure.message;
}

inline void PrintTo(const LineSettings& settings, std::ostream* out)
{
    *out << settings.baudRate << " baud, parity " << settings.parity << ", " << settings.dataBits
         << " data bits, stop bits " << settings.stopBits;
}

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <termios.h>

#include <filesystem>
#include <optional>
#include <string>

#include "settings_text.h"

namespace ostrel::tap {

// The settings the console opens its port with in the bus folder, by the
// port directive of its ostrel.INT (configuration.h). Nothing when there is
// no such file or its first line that is not a comment sets none.
std::optional<std::string> ConfiguredSettings(const std::filesystem::path& folder);

// The speed and stop bits the terminal fd is set to, with the data bits
// and parity of others: all a pseudo-terminal carries of the console's
// choice. A speed of 0 (B0, a hang-up) leaves the one of others.
LineSettings SpeedAndStopBits(int fd, const termios& line, const LineSettings& others);

}  // namespace ostrel::tap

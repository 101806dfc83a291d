// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace ostrel {

// Sets a terminal's input and output rate to any rate in bits per second,
// also one without a B constant (250,000 for an AVR at 16 MHz), through
// Linux's termios2; the rest of its settings stay. False, with errno, when
// the device refuses it.
bool SetAnySpeed(int fd, std::int32_t baud);

// A terminal's output rate in bits per second, also one without a B
// constant; nothing when it cannot be read or is 0 (hung up).
std::optional<std::int32_t> OutputSpeed(int fd);

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace ostrel::testing {

// The output rate of a terminal in bits per second, also for rates that
// have no B constant; 0 when it cannot be read.
unsigned long OutputBaudRate(int fd);

// The speed code cfgetospeed gives for a rate that has no B constant.
unsigned int CustomSpeedCode();

}  // namespace ostrel::testing

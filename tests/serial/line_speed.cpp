// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// termios2 lives in the kernel headers, which clash with <termios.h>; this
// file keeps them apart.
#include "line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace ostrel::testing {

unsigned long OutputBaudRate(int fd)
{
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) == -1)
        return 0;
    return settings.c_ospeed;
}

}  // namespace ostrel::testing

namespace ostrel::testing {

unsigned int CustomSpeedCode() { return BOTHER; }

}  // namespace ostrel::testing

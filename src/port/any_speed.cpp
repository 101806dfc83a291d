// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// termios2 lives in the kernel's headers, which clash with <termios.h>;
// this file keeps them apart.
#include "any_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace ostrel {

bool SetAnySpeed(int fd, std::int32_t baud)
{
    termios2 line{};
    if (baud <= 0 || ::ioctl(fd, TCGETS2, &line) != 0)
        return false;
    line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ispeed = static_cast<speed_t>(baud);
    line.c_ospeed = static_cast<speed_t>(baud);
    return ::ioctl(fd, TCSETS2, &line) == 0;
}

std::optional<std::int32_t> OutputSpeed(int fd)
{
    termios2 line{};
    if (::ioctl(fd, TCGETS2, &line) != 0 || line.c_ospeed == 0)
        return std::nullopt;
    return static_cast<std::int32_t>(line.c_ospeed);
}

}  // namespace ostrel

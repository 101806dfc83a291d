// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The serial component of the system the console is built for: its own
// over the COM port's handle on Windows, QSerialPort's elsewhere.
#ifdef _WIN32
#include "windows_serial_component.h"
namespace ostrel {
using PlatformSerialComponent = WindowsSerialComponent;
}
#else
#include "qt_serial_component.h"
namespace ostrel {
using PlatformSerialComponent = QtSerialComponent;
}
#endif

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_device.h"

namespace ostrel {

// The device namespace's name works for every port number; the plain COMn
// is known to CreateFile for COM1 to COM9 only.
std::string PortDevicePath(int port) { return port < 1 ? std::string{} : "\\\\.\\COM" + std::to_string(port); }

}  // namespace ostrel

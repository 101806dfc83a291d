// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

#include "serial_component.h"

// What Windows' error numbers at a COM port mean to the operator. Kept free
// of the Windows headers, so that the Linux build tests it as well.
namespace ostrel::windows {

// Numbers as GetLastError gives them.
inline constexpr unsigned long ErrorInvalidFunction = 1;
inline constexpr unsigned long ErrorFileNotFound = 2;
inline constexpr unsigned long ErrorPathNotFound = 3;
inline constexpr unsigned long ErrorAccessDenied = 5;
inline constexpr unsigned long ErrorInvalidHandle = 6;
inline constexpr unsigned long ErrorSharingViolation = 32;
inline constexpr unsigned long ErrorNotSupported = 50;
inline constexpr unsigned long ErrorDeviceNotConnected = 1167;

// The system's text without the line end and full stop FormatMessage puts
// after it, to go into a sentence; "error N" when there is none.
std::string ReasonText(unsigned long error, std::string text);

// A port that CreateFile refused. A port that is missing, or that another
// program has open (Windows lets one program at a time open a COM port),
// is unavailable; anything else is a failure of the device.
SerialStatus OpenFailure(unsigned long error, const std::string& reason, const std::string& route);

// A device that CreateFile opened but that has no line state to read (a
// file gives an invalid handle, another device an invalid function): a COM
// name that leads to something else is unavailable, as a missing port is;
// any other failure is one of the line.
SerialStatus LineStateFailure(unsigned long error, const std::string& reason, const std::string& route);

// A driver or a port without DTR and RTS refuses to set them; the line
// works without them.
bool MeansNoModemLines(unsigned long error);

}  // namespace ostrel::windows

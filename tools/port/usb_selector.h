// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "result.h"
#include "serial_devices.h"

namespace ostrel::port {

// --usb VID:PID[:SERIAL]: an adapter by its USB identity.
struct UsbSelector {
    std::string Vendor;  // four hexadecimal digits, lower case
    std::string Product;
    std::optional<std::string> Serial;
};

// The failure reads after the option's name: "--usb needs ...".
Result<UsbSelector> ParseUsbSelector(std::string_view text);

bool Matches(const UsbSelector& selector, const UsbIdentity& usb);

// "0403:6001:A12345", or "1a86:7523" for an adapter that tells no serial
// number: what --usb takes to pick it.
std::string UsbText(const UsbIdentity& usb);

// "ostrel-port udev-rule --usb 0403:6001:A12345", as a shell takes it;
// program is how this user runs ostrel-port.
std::string UdevRuleCommand(const UsbIdentity& usb, const std::string& program);

}  // namespace ostrel::port

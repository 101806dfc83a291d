// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb_selector.h"

#include <algorithm>
#include <cctype>

#include "text.h"

namespace ostrel::port {

namespace {

// Turns the text of a USB identity into a selector and back, and checks an adapter against one.
// ParseUsbSelector stores both ids in lower case and Matches lowers only the adapter's side, so a
// selector built by hand with upper-case letters in its ids matches nothing. UsbText writes the
// colon form that the parser reads.
constexpr std::size_t IdDigits = 4;

std::optional<std::string> UsbId(std::string_view text)
{
    if (text.size() != IdDigits || !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c); }))
        return std::nullopt;
    std::string id(text);
    std::transform(id.begin(), id.end(), id.begin(), [](char c) { return std::tolower(c); });
    return id;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

Result<UsbSelector> ParseUsbSelector(std::string_view text)
{
    const std::size_t first = text.find(':');
    // Kept apart because npos + 1 wraps to 0 and would search from the start.
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    const auto vendor = UsbId(text.substr(0, first));
    // For "0403:6001" second is npos, so the length runs past the end and substr cuts it to
    // "6001"; with a serial it is 9 - 4 - 1 = 4.
    const auto product =
        first == std::string_view::npos ? std::nullopt : UsbId(text.substr(first + 1, second - first - 1));
    if (!vendor || !product)
        return Failure{"needs a USB identity VID:PID or VID:PID:SERIAL, four hexadecimal digits each (e.g. 0403:6001)"};
    UsbSelector selector{*vendor, *product, std::nullopt};
    if (second != std::string_view::npos) {
        if (second + 1 == text.size())
            return Failure{"needs a serial number after the second colon, or none at all"};
        // Further colons belong to the serial, and its case is kept because Matches compares it
        // exactly.
        selector.Serial = std::string(text.substr(second + 1));
    }
    return selector;
}

bool Matches(const UsbSelector& selector, const UsbIdentity& usb)
{
    return Lower(usb.Vendor) == selector.Vendor && Lower(usb.Product) == selector.Product
        && (!selector.Serial || *selector.Serial == usb.Serial);
}

std::string UsbText(const UsbIdentity& usb)
{
    return usb.Vendor + ":" + usb.Product + (usb.Serial.empty() ? "" : ":" + usb.Serial);
}

std::string UdevRuleCommand(const UsbIdentity& usb, const std::string& program)
{
    return ShellQuoted(program) + " udev-rule --usb " + ShellQuoted(UsbText(usb));
}

}  // namespace ostrel::port

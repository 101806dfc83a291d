// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrel::port {

// What a USB adapter tells of itself, as sysfs shows it.
struct UsbIdentity {
    std::string Vendor;     // "0403": four hexadecimal digits
    std::string Product;    // "6001"
    std::string Maker;      // the manufacturer string; empty when it tells none
    std::string Name;       // the product string
    std::string Serial;     // empty when it tells none
    std::string Interface;  // "00": the number of its USB interface that is this port
    std::string Adapter;    // its folder in sysfs, the same for every port of one adapter
};

// One serial device of this machine, and what keeps this user from it.
struct SerialDevice {
    std::string Name;                 // "ttyUSB0", "pts/3"
    std::string Node;                 // "/dev/ttyUSB0"
    std::vector<std::string> ById;    // udev's links to it under /dev/serial/by-id
    std::vector<std::string> ByPath;  // and under /dev/serial/by-path
    std::optional<UsbIdentity> Usb;
    std::string Driver;  // "ftdi_sio"; empty when sysfs names none
    bool PseudoTerminal = false;
    std::string Device;  // the character device itself, for the look-ups
    std::string Access;  // why this user may not open it; empty: the user may
    std::string Holder;  // the program that holds it; empty: none found
    std::string
        Refusal;  // why the console leaves it alone (the system console, another program's terminal, its lock path)
};

// The name that stays with the device from plug to plug: udev's by-id link,
// else its by-path link, else the node itself (a built-in port, a
// pseudo-terminal).
std::string StableName(const SerialDevice& device);

// Every serial device of this machine, from sysfs (/sys/class/tty: the
// terminals with a device behind them, a UART port that found no chip left
// out) and udev's links, sorted by name; with pseudoTerminals those under
// /dev/pts too. Each is looked at without being opened.
std::vector<SerialDevice> SerialDevices(bool pseudoTerminals);

// Fills Access, Holder and Refusal from the device's Device, by the rules
// the console opens a port by. ruleCommand is named for an adapter whose
// group gives no access (see AccessFault).
void LookAt(SerialDevice& device, const std::string& ruleCommand = {});

}  // namespace ostrel::port

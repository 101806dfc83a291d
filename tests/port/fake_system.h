// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace ostrel::testing {

// A USB serial port as sysfs and udev show it.
struct FakeUsbPort {
    std::string Tty;                                   // "ttyUSB0"
    std::string Vendor, Product, Maker, Name, Serial;  // an empty one is left out, as an adapter that tells none
    std::string Driver;                                // "ftdi_sio"; for a CDC ACM port, "cdc_acm"
    std::string Adapter;                               // its place on the bus, "1-2"; two ports of one adapter share it
    std::string Interface;                             // "00"
    std::string ById;                                  // the name under /dev/serial/by-id; empty: none
    std::string ByPath;                                // under /dev/serial/by-path
};

// A tree of sysfs and /dev for OSTREL_SYSTEM_ROOT: the folders a tool looks
// at for the serial devices of a machine, each node a link to a device the
// test gives (a pseudo-terminal), so that what is looked up about it is
// real. Readable by every user.
class FakeSystem {
public:
    FakeSystem();

    const std::filesystem::path& Root() const { return root_.Path(); }
    std::string Environment() const { return "OSTREL_SYSTEM_ROOT=" + Root().string(); }

    // A port of a USB adapter (ttyUSB or, with the driver cdc_acm, ttyACM).
    void AddUsb(const FakeUsbPort& port, const std::string& device);
    // A built-in UART port: "4" a 16550A, "0" a port that found no chip.
    void AddUart(const std::string& tty, const std::string& type, const std::string& device);
    // A terminal with no device behind it: a virtual console, /dev/console.
    void AddVirtual(const std::string& tty);
    // /dev/pts/NUMBER.
    void AddPseudoTerminal(const std::string& number, const std::string& device);
    // The kernel's console is the terminal tty (added before), whose device
    // numbers are those of device.
    void MakeConsole(const std::string& tty, const std::string& device);

private:
    void Make(const std::filesystem::path& folder) const;
    void Write(const std::filesystem::path& file, const std::string& text) const;
    void Link(const std::filesystem::path& link, const std::filesystem::path& target) const;
    void AddAdapter(const FakeUsbPort& port);
    // The terminal's own folder in sysfs, its class link and its node.
    void AddTty(const std::filesystem::path& deviceFolder, const std::string& tty, const std::string& device);

    TempFolder root_;
};

}  // namespace ostrel::testing

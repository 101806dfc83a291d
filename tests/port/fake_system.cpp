// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_system.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace ostrel::testing {

namespace {

// Builds a miniature sysfs and /dev tree in a temporary folder, out of plain folders, text files
// and symbolic links. The constructor lays the empty class, driver and link folders; an Add call
// then writes a device's own folder and the links that lead to it. USB ports pass through
// AddAdapter for the identity files, and both they and UARTs through AddTty for the terminal
// entry. MakeConsole comes last, as it writes into an entry made before. Links from one place in
// the tree to another are relative, so they resolve wherever the root lies.
constexpr const char* UsbHost = "sys/devices/pci0000:00/0000:00:14.0/usb1";

}  // namespace

FakeSystem::FakeSystem()
{
    // Mode 0755 lets a process of another user walk the tree, which the permission test needs when
    // it runs the tool as nobody.
    fs::permissions(Root(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                        | fs::perms::others_exec);
    for (const char* folder : {"sys/class/tty", "sys/bus/usb-serial/drivers", "sys/bus/usb/drivers",
                               "sys/bus/platform/drivers", "dev/serial/by-id", "dev/serial/by-path", "dev/pts"})
        Make(Root() / folder);
}

void FakeSystem::Make(const fs::path& folder) const { fs::create_directories(folder); }

void FakeSystem::Write(const fs::path& file, const std::string& text) const
{
    Make(file.parent_path());
    std::ofstream out(file);
    out << text << "\n";
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// The target is stored as given and not checked. A link name that exists already makes
// create_symlink throw, so one terminal cannot be added twice.
void FakeSystem::Link(const fs::path& link, const fs::path& target) const
{
    Make(link.parent_path());
    fs::create_symlink(target, link);
}

void FakeSystem::AddTty(const fs::path& deviceFolder, const std::string& tty, const std::string& device)
{
    const fs::path ttyFolder = deviceFolder / "tty" / tty;
    Write(ttyFolder / "uevent", "MAJOR=188\nMINOR=0\nDEVNAME=" + tty);
    // Two levels up from tty/ttyUSB0 is deviceFolder, where the driver link lies.
    Link(ttyFolder / "device", "../..");
    Link(Root() / "sys/class/tty" / tty, fs::relative(ttyFolder, Root() / "sys/class/tty"));
    Link(Root() / "dev" / tty, device);
}

// What the adapter tells of itself, once for all its ports.
void FakeSystem::AddAdapter(const FakeUsbPort& port)
{
    const fs::path adapter = Root() / UsbHost / port.Adapter;
    // idVendor marks an adapter as written: a second port on the same Adapter keeps the texts of
    // the first.
    if (fs::exists(adapter / "idVendor"))
        return;
    Write(adapter / "idVendor", port.Vendor);
    Write(adapter / "idProduct", port.Product);
    for (const auto& [file, text] :
         {std::pair{"manufacturer", port.Maker}, {"product", port.Name}, {"serial", port.Serial}})
        if (!text.empty())
            Write(adapter / file, text);
}

void FakeSystem::AddUsb(const FakeUsbPort& port, const std::string& device)
{
    AddAdapter(port);
    // stoi drops the leading zero: interface "01" of adapter 1-6 gets the folder 1-6:1.1, while
    // bInterfaceNumber keeps "01".
    const fs::path interface =
        Root() / UsbHost / port.Adapter / (port.Adapter + ":1." + std::to_string(std::stoi(port.Interface)));
    Write(interface / "bInterfaceNumber", port.Interface);
    // A CDC ACM port is its interface; a USB serial converter's has a folder of its own.
    const bool acm = port.Driver == "cdc_acm";
    const fs::path portFolder = acm ? interface : interface / port.Tty;
    const fs::path drivers = Root() / (acm ? "sys/bus/usb/drivers" : "sys/bus/usb-serial/drivers") / port.Driver;
    Make(drivers);
    Link(portFolder / "driver", fs::relative(drivers, portFolder));
    AddTty(portFolder, port.Tty, device);
    for (const auto& [folder, name] : {std::pair{"dev/serial/by-id", port.ById}, {"dev/serial/by-path", port.ByPath}})
        if (!name.empty())
            Link(Root() / folder / name, "../../" + port.Tty);
}

void FakeSystem::AddUart(const std::string& tty, const std::string& type, const std::string& device)
{
    const fs::path uart = Root() / "sys/devices/platform/serial8250";
    const fs::path drivers = Root() / "sys/bus/platform/drivers/serial8250";
    Make(drivers);
    // The UARTs share one platform folder, so the second one finds the driver link there; making
    // it again would throw.
    if (!fs::exists(uart / "driver"))
        Link(uart / "driver", fs::relative(drivers, uart));
    AddTty(uart, tty, device);
    Write(uart / "tty" / tty / "type", type);
}

void FakeSystem::AddVirtual(const std::string& tty)
{
    // Unlike AddTty, this makes neither a device link nor a node under dev.
    const fs::path folder = Root() / "sys/devices/virtual/tty" / tty;
    Write(folder / "uevent", "DEVNAME=" + tty);
    Link(Root() / "sys/class/tty" / tty, fs::relative(folder, Root() / "sys/class/tty"));
}

void FakeSystem::MakeConsole(const std::string& tty, const std::string& device)
{
    struct stat info { };
    if (::stat(device.c_str(), &info) != 0)
        throw std::runtime_error("no device " + device);
    // The path runs through the class link, so the file lands in the terminal's own folder. Had
    // the terminal not been added, a plain folder would appear under sys/class/tty instead.
    Write(Root() / "sys/class/tty" / tty / "dev",
          std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)) + "\n");
    Write(Root() / "sys/class/tty/console/active", tty + "\n");
}

void FakeSystem::AddPseudoTerminal(const std::string& number, const std::string& device)
{
    Link(Root() / "dev/pts" / number, device);
}

}  // namespace ostrel::testing

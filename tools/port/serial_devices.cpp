// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_devices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <tuple>

#include "lock_file.h"
#include "options.h"
#include "port_refusal.h"
#include "port_target.h"
#include "system_root.h"
#include "usb_selector.h"

namespace fs = std::filesystem;

namespace ostrel::port {

namespace {

// Far beyond any attribute a serial device's sysfs folder holds.
constexpr std::streamsize LongestAttribute = 4096;

// Parents looked through for the USB device a port belongs to.
constexpr int DeepestPort = 16;

// The first line of the file, at most LongestAttribute bytes, without trailing blanks. A file that
// is missing or cannot be read gives empty text, which the fields of UsbIdentity use for "tells
// none".
std::string Attribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string text(static_cast<std::size_t>(LongestAttribute), '\0');
    in.read(text.data(), LongestAttribute);
    // The buffer starts out full of NUL characters; those past the bytes read have to go, or they
    // would count as part of the value.
    text.resize(static_cast<std::size_t>(in.gcount()));
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// Where the path cannot be resolved, such as a node that does not exist, it comes back as it was,
// so callers have no error to handle.
fs::path Resolved(const fs::path& path)
{
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved;
}

// udev's links, by the device each leads to.
std::map<std::string, std::vector<std::string>> LinksIn(const std::string& folder)
{
    std::map<std::string, std::vector<std::string>> links;
    std::error_code error;
    // The key is resolved the way SerialDevices resolves a Device, so the two match as plain text.
    // The name is built from folder, without the system root. If the folder cannot be opened the
    // loop does not run and the map is empty.
    for (const fs::directory_entry& link : fs::directory_iterator(SystemPath(folder), error))
        links[Resolved(link.path()).string()].push_back(folder + "/" + link.path().filename().string());
    // A directory is read in no fixed order, and StableName takes the first name; sorting makes
    // that the same one on every run.
    for (auto& [device, names] : links)
        std::sort(names.begin(), names.end());
    return links;
}

// ttyS1 to ttyS31 exist on most PCs whether or not a UART is there; the
// driver says "type 0" for the ports that found none.
bool NoUart(const fs::path& tty)
{
    std::error_code error;
    // A terminal without a type file is kept: this test is for the ports that have one.
    return fs::exists(tty / "type", error) && Attribute(tty / "type") == "0";
}

// The node's name under /dev, as the kernel tells udev.
std::string NodeName(const fs::path& tty)
{
    // "DEVNAME=ttyUSB0" gives "ttyUSB0", as the prefix is 8 characters long. Without such a line,
    // or without the file, the sysfs folder's name serves.
    std::ifstream uevent(tty / "uevent");
    for (std::string line; std::getline(uevent, line);)
        if (line.starts_with("DEVNAME="))
            return line.substr(8);
    return tty.filename().string();
}

std::string SubsystemOf(const fs::path& device)
{
    std::error_code error;
    return fs::read_symlink(device / "subsystem", error).filename().string();
}

// The driver of the port; on kernels that put a serial-base port between
// a UART and its terminal, that of the UART.
std::string DriverOf(fs::path device)
{
    // Stops at the first folder of another subsystem, which may be the device itself; the count
    // keeps the climb finite.
    for (int up = 0; up < DeepestPort && SubsystemOf(device) == "serial-base"; ++up)
        device = device.parent_path();
    std::error_code error;
    return fs::read_symlink(device / "driver", error).filename().string();
}

std::optional<UsbIdentity> UsbIdentityOf(fs::path device)
{
    UsbIdentity usb;
    std::error_code error;
    // Climbs from the port towards the root of the file system, where has_relative_path turns
    // false. A port that meets no idVendor on the way, such as a built-in one, has no USB
    // identity.
    for (int up = 0; up < DeepestPort && device.has_relative_path(); ++up, device = device.parent_path()) {
        // The interface's folder lies below the adapter's, so it is met first on the way up, and
        // its number has to be kept until idVendor turns up. The test for empty keeps the nearest
        // one.
        if (usb.Interface.empty() && fs::exists(device / "bInterfaceNumber", error))
            usb.Interface = Attribute(device / "bInterfaceNumber");
        // The nearest folder with an idVendor is the adapter. Climbing on would reach the hubs it
        // is plugged into, which have ids of their own.
        if (!fs::exists(device / "idVendor", error))
            continue;
        usb.Vendor = Attribute(device / "idVendor");
        usb.Product = Attribute(device / "idProduct");
        usb.Maker = Attribute(device / "manufacturer");
        usb.Name = Attribute(device / "product");
        usb.Serial = Attribute(device / "serial");
        usb.Adapter = device.string();
        return usb;
    }
    return std::nullopt;
}

SerialDevice FromSysfs(const fs::path& tty)
{
    // Resolved first because parent_path works on the text of a path: the parent of
    // /sys/class/tty/ttyUSB0/device would be the terminal's folder, not the hardware above it.
    const fs::path device = Resolved(tty / "device");
    SerialDevice found;
    found.Name = tty.filename().string();
    found.Node = "/dev/" + NodeName(tty);
    found.Usb = UsbIdentityOf(device);
    found.Driver = DriverOf(device);
    return found;
}

// Names in the order of their numbers: ttyUSB2 before ttyUSB10.
auto OrderKey(const std::string& name)
{
    // For a name of digits alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole name is the number.
    const std::size_t digits = name.find_last_not_of("0123456789") + 1;
    const std::string number = name.substr(digits);
    // The count of digits is compared before the digits: "ttyUSB2" gives ("ttyUSB", 1, "2") and
    // "ttyUSB10" gives ("ttyUSB", 2, "10"). Nothing is converted, so a long number cannot
    // overflow.
    return std::make_tuple(name.substr(0, digits), number.size(), number);
}

std::vector<SerialDevice> FromClassTty()
{
    std::vector<SerialDevice> devices;
    std::error_code error;
    for (const fs::directory_entry& tty : fs::directory_iterator(SystemPath("/sys/class/tty"), error)) {
        std::error_code missing;
        if (fs::exists(tty.path() / "device", missing) && !NoUart(tty.path()))
            devices.push_back(FromSysfs(tty.path()));
    }
    return devices;
}

std::vector<SerialDevice> PseudoTerminals()
{
    std::vector<SerialDevice> devices;
    std::error_code error;
    for (const fs::directory_entry& pts : fs::directory_iterator(SystemPath("/dev/pts"), error)) {
        const std::string number = pts.path().filename().string();
        // /dev/pts also holds ptmx, which is no terminal of its own.
        if (number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        SerialDevice found;
        found.Name = "pts/" + number;
        found.Node = "/dev/pts/" + number;
        found.PseudoTerminal = true;
        devices.push_back(found);
    }
    return devices;
}

}  // namespace

std::string StableName(const SerialDevice& device)
{
    if (!device.ById.empty())
        return device.ById.front();
    if (!device.ByPath.empty())
        return device.ByPath.front();
    return device.Node;
}

// Needs Device filled in. Each of the three fields is overwritten, with empty text where there is
// nothing to tell.
void LookAt(SerialDevice& device, const std::string& ruleCommand)
{
    device.Access = AccessFault(device.Device, ruleCommand).value_or(Failure{}).Message;
    device.Holder = HolderText(device.Device);
    // The lock file is asked only when HolderText names nobody, so HolderText's answer wins.
    if (device.Holder.empty())
        device.Holder = HeldByLockFile(device.Device);
    device.Refusal = PortRefusal(device.Device, device.Device).value_or(Failure{}).Message;
}

std::vector<SerialDevice> SerialDevices(bool pseudoTerminals)
{
    const auto byName = [](const SerialDevice& a, const SerialDevice& b) {
        return OrderKey(a.Name) < OrderKey(b.Name);
    };
    std::vector<SerialDevice> devices = FromClassTty();
    std::sort(devices.begin(), devices.end(), byName);
    if (pseudoTerminals) {
        std::vector<SerialDevice> ptys = PseudoTerminals();
        std::sort(ptys.begin(), ptys.end(), byName);
        // Sorted apart and put at the end, so they follow the hardware ports; in one sort "pts/3"
        // would come before "ttyS0".
        devices.insert(devices.end(), ptys.begin(), ptys.end());
    }
    const auto byId = LinksIn("/dev/serial/by-id");
    const auto byPath = LinksIn("/dev/serial/by-path");
    const std::string command = ThisCommand();
    for (SerialDevice& d : devices) {
        // Has to come first in the loop: the link maps are searched by Device, and LookAt reads
        // it. Node keeps the plain /dev name for the user, without the system root.
        d.Device = Resolved(SystemPath(d.Node)).string();
        if (const auto id = byId.find(d.Device); id != byId.end())
            d.ById = id->second;
        if (const auto path = byPath.find(d.Device); path != byPath.end())
            d.ByPath = path->second;
        // A rule matches by USB identity, so a device without one gets an empty command.
        LookAt(d, d.Usb ? UdevRuleCommand(*d.Usb, command) : std::string());
    }
    return devices;
}

}  // namespace ostrel::port

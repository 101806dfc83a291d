// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "choice.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli.h"
#include "port_target.h"
#include "text.h"

namespace fs = std::filesystem;

namespace ostrel::port {

namespace {

Pick Found(const SerialDevice& device) { return {Chosen{device, StableName(device)}, {}, cli::Done}; }

Pick Refused(std::string why, int status = cli::Failed) { return {std::nullopt, std::move(why), status}; }

// "  /dev/serial/by-id/usb-...  (/dev/ttyUSB0, USB 0403:6001:A12345)"
std::string OneLine(const SerialDevice& d)
{
    return "\n  " + StableName(d) + "  (" + d.Node + (d.Usb ? ", USB " + Printable(UsbText(*d.Usb)) : "") + ")";
}

std::vector<SerialDevice> Adapters(const std::vector<SerialDevice>& devices, const std::optional<UsbSelector>& usb)
{
    std::vector<SerialDevice> adapters;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(adapters),
                 [&](const SerialDevice& d) { return d.Usb && (!usb || Matches(*usb, *d.Usb)); });
    return adapters;
}

Pick ByPath(const std::string& path, const std::vector<SerialDevice>& devices)
{
    const PortTarget target = ResolveDevicePath(path);
    if (target.Device.empty())
        return Refused(target.Route + ": " + target.Fault);
    const auto listed =
        std::find_if(devices.begin(), devices.end(), [&](const SerialDevice& d) { return d.Device == target.Device; });
    if (listed != devices.end())
        return Found(*listed);
    SerialDevice device;
    device.Name = fs::path(target.Device).filename().string();
    device.Node = target.Device;
    device.Device = target.Device;
    device.PseudoTerminal = IsPseudoTerminal(target.Device);
    LookAt(device);
    std::error_code error;
    const bool link = fs::is_symlink(path, error);
    return {
        Chosen{device, link ? fs::absolute(path, error).lexically_normal().string() : target.Device}, {}, cli::Done};
}

Pick ByUsb(const UsbSelector& usb, const std::vector<SerialDevice>& devices)
{
    const auto adapters = Adapters(devices, usb);
    const std::string identity = usb.Vendor + ":" + usb.Product + (usb.Serial ? ":" + *usb.Serial : "");
    if (adapters.empty())
        return Refused("no adapter with the USB identity " + Printable(identity)
                       + " is plugged in; ostrel-port list shows those there are");
    if (adapters.size() == 1)
        return Found(adapters.front());
    std::string why = std::to_string(adapters.size()) + " devices have the USB identity " + Printable(identity)
        + "; name one by its path:";
    for (const SerialDevice& d : adapters)
        why += OneLine(d);
    return Refused(why, cli::BadUsage);
}

Pick TheOneAdapter(const std::vector<SerialDevice>& devices, const std::string& command)
{
    const auto adapters = Adapters(devices, std::nullopt);
    if (adapters.empty())
        return Refused("no USB serial adapter is plugged in; plug it in, or name the device: " + command + " DEVICE");
    if (adapters.size() == 1)
        return Found(adapters.front());
    std::string why = std::to_string(adapters.size()) + " USB serial adapters are plugged in; name one: " + command
        + " DEVICE, or --usb VID:PID:SERIAL";
    for (const SerialDevice& d : adapters)
        why += OneLine(d);
    return Refused(why, cli::BadUsage);
}

}  // namespace

Pick PickDevice(const DeviceChoice& choice, const std::string& command)
{
    const std::vector<SerialDevice> devices = SerialDevices(false);
    if (choice.Path)
        return ByPath(*choice.Path, devices);
    if (choice.Usb)
        return ByUsb(*choice.Usb, devices);
    return TheOneAdapter(devices, command);
}

}  // namespace ostrel::port

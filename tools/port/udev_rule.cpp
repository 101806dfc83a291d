// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "udev_rule.h"

#include <grp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "choice.h"
#include "cli.h"
#include "text.h"

namespace ostrel::port {

namespace {

// Refuses empty text too, which is what a missing attribute gives. An id that passes can go into
// the rule without Pattern.
bool HexId(const std::string& id)
{
    return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c); });
}

// A value between a rule's quotes, as a pattern: a character that could
// end the value or be read as a pattern of its own matches any one
// character instead ("?").
std::string Pattern(const std::string& value)
{
    std::string pattern = value;
    std::replace_if(
        pattern.begin(), pattern.end(),
        [](char c) {
            // Replaces character for character, so the length stays: A"1* becomes A?1?.
            return !std::isalnum(static_cast<unsigned char>(c))
                && std::string_view(" ._:-").find(c) == std::string_view::npos;
        },
        '?');
    return pattern;
}

// A name under /dev: letters, digits, ".", "_" and "-".
std::string LinkName(const UsbIdentity& usb, bool several)
{
    // Port 00 of an adapter with several gives "ostrel-0403-6001-A1-if00". The replacement runs
    // over the finished name, so a "/" in a serial number becomes "_" and makes no subfolder.
    std::string name = "ostrel-" + usb.Vendor + "-" + usb.Product + (usb.Serial.empty() ? "" : "-" + usb.Serial)
        + (several ? "-if" + usb.Interface : "");
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-'; }, '_');
    return name;
}

std::string Described(const UsbIdentity& usb)
{
    std::string text = usb.Maker.empty() ? std::string() : usb.Maker + " ";
    text += usb.Name.empty() ? "USB adapter" : usb.Name;
    // The text goes into a comment line of the rule; a line break in a device's strings would end
    // the comment, and what follows would be read as a rule.
    return Printable(text);
}

}  // namespace

Result<std::string> UdevRule(const SerialDevice& device, const std::string& group, bool several)
{
    if (!device.Usb || !HexId(device.Usb->Vendor) || !HexId(device.Usb->Product))
        return Failure{device.Node
                       + " is no USB adapter; a rule by USB identity is for adapters, which "
                         "ostrel-port list shows with their USB line"};
    const UsbIdentity& usb = *device.Usb;
    const std::string link = LinkName(usb, several);
    std::string rule = "# " + Described(usb) + " (USB " + usb.Vendor + ":" + usb.Product
        + (usb.Serial.empty() ? "; it tells no serial number, so this rule is for every adapter of its kind"
                              : ", serial number " + Printable(usb.Serial))
        + "):\n# read and write for the group " + group + ", and the link /dev/" + link + ".\n"
        + "# Put it into /etc/udev/rules.d/70-ostrel.rules, then: sudo udevadm control --reload\n"
        + "# and plug the adapter in again.\n";
    // udev wants all ATTRS of one rule to match at the same parent device. Vendor, product and
    // serial number all belong to the adapter; the interface number lies in a folder below it, so
    // it is matched through ENV instead.
    rule += "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + usb.Vendor + "\", ATTRS{idProduct}==\"" + usb.Product + "\"";
    if (!usb.Serial.empty())
        rule += ", ATTRS{serial}==\"" + Pattern(usb.Serial) + "\"";
    if (several)
        rule += ", ENV{ID_USB_INTERFACE_NUM}==\"" + Pattern(usb.Interface) + "\"";
    // += adds the link to those udev makes already, such as by-id, where = would replace them.
    // 0660 gives owner and group read and write and others nothing.
    return rule + ", GROUP=\"" + group + "\", MODE=\"0660\", SYMLINK+=\"" + link + "\"\n";
}

int PrintUdevRule(const Options& o)
{
    const Pick pick = PickDevice(o.Device, ThisCommand() + " udev-rule");
    if (!pick.Found)
        return cli::Complain(Program, pick.Why, pick.Status);
    const SerialDevice& device = pick.Found->Device;
    // The pick holds one port, so the whole list is read again to count its adapter's ports. The
    // count includes the port itself: 1 means it is alone, and from 2 on the rule and its link
    // need the interface number.
    const auto devices = SerialDevices(false);
    const bool several = device.Usb
        && std::count_if(devices.begin(), devices.end(),
                         [&](const SerialDevice& d) { return d.Usb && d.Usb->Adapter == device.Usb->Adapter; })
            > 1;
    const auto rule = UdevRule(device, o.Group, several);
    if (!rule)
        return cli::Complain(Program, rule.Error());
    std::fputs(rule.Value().c_str(), stdout);
    // Asked after the rule is printed, and the status stays Done: the rule is complete, and the
    // group can still be added.
    if (::getgrnam(o.Group.c_str()) == nullptr)
        cli::Tell(Program, "there is no group " + o.Group + " on this machine yet: sudo addgroup " + o.Group);
    return cli::Done;
}

}  // namespace ostrel::port

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

#include <nlohmann/json.hpp>

#include "text.h"
#include "usb_selector.h"

namespace ostrel::port {

namespace {

using Json = nlohmann::ordered_json;

std::string UsbLine(const UsbIdentity& usb)
{
    std::string line = usb.Vendor + ":" + usb.Product;
    for (const std::string* part : {&usb.Maker, &usb.Name})
        if (!part->empty())
            line += ", " + *part;
    line += usb.Serial.empty() ? ", no serial number: another adapter of its kind would get the same by-id name"
                               : ", serial number " + usb.Serial;
    return Printable(line);
}

// The links to the device beside its stable name.
std::string OtherLinks(const SerialDevice& d, const std::string& stable)
{
    std::string lines;
    for (const auto& [label, links] : {std::pair{"by id", &d.ById}, {"by path", &d.ByPath}})
        for (const std::string& link : *links)
            if (link != stable)
                lines += Labelled(label, link) + "\n";
    return lines;
}

std::string Block(const SerialDevice& d)
{
    const std::string stable = StableName(d);
    std::string block = stable + "\n";
    block += Labelled("device", d.Node + (d.Driver.empty() ? "" : ", driver " + d.Driver)) + "\n";
    if (d.Usb)
        block += Labelled("USB", UsbLine(*d.Usb)) + "\n";
    block += OtherLinks(d, stable);
    block += Labelled("access", d.Access.empty() ? "you may open it" : d.Access) + "\n";
    block += Labelled("in use", d.Holder.empty() ? "no program holds it" : d.Holder) + "\n";
    if (!d.Refusal.empty())
        block += Labelled("refused", "by the console: " + d.Refusal) + "\n";
    return block;
}

Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json UsbJson(const UsbIdentity& usb)
{
    return Json{{"vendor_id", usb.Vendor},          {"product_id", usb.Product},
                {"maker", TextOrNull(usb.Maker)},   {"product", TextOrNull(usb.Name)},
                {"serial", TextOrNull(usb.Serial)}, {"interface", TextOrNull(usb.Interface)}};
}

Json DeviceJson(const SerialDevice& d)
{
    return Json{
        {"name", d.Name},
        {"device", d.Node},
        {"stable_name", StableName(d)},
        {"by_id", d.ById},
        {"by_path", d.ByPath},
        {"usb", d.Usb ? UsbJson(*d.Usb) : Json(nullptr)},
        {"driver", TextOrNull(d.Driver)},
        {"pseudo_terminal", d.PseudoTerminal},
        {"may_open", d.Access.empty()},
        {"access", TextOrNull(d.Access)},
        {"held", !d.Holder.empty()},
        {"holder", TextOrNull(d.Holder)},
        {"refused", TextOrNull(d.Refusal)},
    };
}

}  // namespace

std::string ListingText(const std::vector<SerialDevice>& devices, bool pseudoTerminals)
{
    if (devices.empty())
        return pseudoTerminals ? "No serial devices found, and no pseudo-terminals.\n"
                               : "No serial devices found; ostrel-port list --pty shows the pseudo-terminals too.\n";
    std::string text;
    for (const SerialDevice& d : devices)
        text += (text.empty() ? "" : "\n") + Block(d);
    return text;
}

std::string ListingJson(const std::vector<SerialDevice>& devices)
{
    Json list = Json::array();
    for (const SerialDevice& d : devices)
        list.push_back(DeviceJson(d));
    // What a device says of itself need not be UTF-8.
    return list.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace ostrel::port

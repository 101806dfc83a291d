// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ostrel-port: the serial devices of this machine, and a bus folder for one.

#include <cstdio>

#include "bus_folder.h"
#include "cli.h"
#include "listing.h"
#include "options.h"
#include "serial_devices.h"
#include "udev_rule.h"

namespace {

using namespace ostrel;
using namespace ostrel::port;

int List(const Options& o)
{
    const auto devices = SerialDevices(o.PseudoTerminals);
    const std::string text = o.Json ? ListingJson(devices) : ListingText(devices, o.PseudoTerminals);
    std::fputs(text.c_str(), stdout);
    // An empty list ends in Done too, so a script learns from the output, not from the status,
    // that there is no device.
    return cli::Done;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto args = cli::Arguments(argc, argv);
    const auto options = ParseOptions(args);
    // Refused arguments have to end here, since the switch reads options.Value(). So do --help and
    // --version: Parse returns for them before it sets What, which would still say List.
    if (const auto answered = cli::Answer(Program, options, HelpText))
        return *answered;
    switch (options.Value().What) {
    case Command::List: return List(options.Value());
    case Command::Folder: return Folder(options.Value());
    case Command::UdevRule: return PrintUdevRule(options.Value());
    }
    // Reached only when What is none of the three enumerators.
    return cli::BadUsage;
}

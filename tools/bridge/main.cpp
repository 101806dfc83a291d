// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ostrel-bridge: a bus on MQTT. The gateway owns the line of its bus
// folder; an operator end makes a pseudo-terminal whose far end is that
// bus, through the broker.

#include <mosquitto.h>

#include <QCoreApplication>

#include "cli.h"
#include "close_on_signal.h"
#include "gateway.h"
#include "operator_end.h"
#include "options.h"

namespace {

using namespace ostrel;
using namespace ostrel::bridge;

// The library's own initialisation, once for the whole run.
class MosquittoLibrary {
public:
    MosquittoLibrary() { mosquitto_lib_init(); }
    MosquittoLibrary(const MosquittoLibrary&) = delete;
    MosquittoLibrary& operator=(const MosquittoLibrary&) = delete;
    ~MosquittoLibrary() { mosquitto_lib_cleanup(); }
};

int Run(const Options& o, const bool& ended)
{
    auto bus = BusName(o);
    if (!bus)
        return cli::ComplainAboutUsage(Program, bus.Error());
    const MosquittoLibrary library;
    if (o.As() == Role::Gateway)
        return Gateway(o, bus.Value(), ended).Run();
    return OperatorEnd(o, bus.Value(), ended).Run();
}

}  // namespace

int main(int argc, char** argv)
{
    const auto args = cli::Arguments(argc, argv);
    const auto options = LoadOptions(args);
    if (const auto answered = cli::Answer(Program, options, HelpText))
        return *answered;
    // An ending signal closes the port and its lock file, and tells the
    // broker the gateway is offline, before the program ends.
    ostrel::HoldEndingSignals();
    // Qt's own event loop, not GLib's: the bridge has no window to share
    // one with, and each of its many turns a second costs less.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    bool ended = false;
    ostrel::EndOnSignals([&ended] { ended = true; });
    return Run(options.Value(), ended);
}

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Telegrams from the command line or a script, on the bus of the current
// folder.

#include <string>
#include <vector>

#include "bus_link.h"
#include "cli.h"
#include "ending_signals.h"
#include "options.h"
#include "runner.h"
#include "script.h"
#include "script_input.h"

namespace {

using namespace ostrel;
using namespace ostrel::send;

Result<std::vector<Step>> LoadScript(const Options& o)
{
    auto text = ReadScript(*o.Script);
    if (!text)
        return Failure{text.Error()};
    auto steps = ParseScript(text.Value(), o.Send);
    if (!steps)
        return Failure{"script \"" + *o.Script + "\": " + steps.Error()};
    return steps;
}

// A script or a configuration refused is refused as the arguments are;
// a port that cannot be used fails as in every tool.
int Run(const Options& o)
{
    std::vector<Step> steps;
    if (o.Script) {
        auto loaded = LoadScript(o);
        if (!loaded)
            return cli::Complain(Program, loaded.Error(), EndRequested() ? cli::Failed : cli::BadUsage);
        steps = std::move(loaded.Value());
    }
    const auto chosen = bus::ChosenPort({o.Port, o.Settings});
    if (!chosen)
        return cli::Complain(Program, chosen.Error(), cli::BadUsage);
    auto bus = BusLink::Open(chosen.Value());
    if (!bus)
        return cli::Complain(Program, bus.Error());
    return o.Script ? RunScript(*bus.Value(), steps, o.Json) : SendOne(*bus.Value(), o);
}

}  // namespace

int main(int argc, char** argv)
{
    const auto args = cli::Arguments(argc, argv);
    const auto options = ParseOptions(args);
    if (const auto answered = cli::Answer(Program, options, HelpText))
        return *answered;
    // An ending signal ends the program at its next wait, which closes the
    // port first; one that comes while the script is read ends the reading,
    // and nothing is sent.
    CatchEndSignals();
    HoldEndSignalsBack();
    return Run(options.Value());
}

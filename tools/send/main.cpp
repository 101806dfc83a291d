// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Telegrams from the command line or a script, on the bus of the current
// folder.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>

#include "bus_link.h"
#include "cli.h"
#include "close_on_signal.h"
#include "options.h"
#include "runner.h"
#include "script.h"

namespace {

using namespace ostrel;
using namespace ostrel::send;

// At most one byte past the limit, so that an endless input is refused.
Result<std::string> ReadScript(const std::string& name)
{
    std::ifstream file;
    if (name != "-") {
        file.open(name, std::ios::binary);
        if (!file)
            return Failure{"cannot read the script \"" + name + "\""};
    }
    std::istream& in = name == "-" ? std::cin : file;
    std::string text(MaximumScriptSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return Failure{"cannot read the script \"" + name + "\""};
    if (text.size() > MaximumScriptSize)
        return Failure{"the script \"" + name + "\" is longer than " + std::to_string(MaximumScriptSize)
                       + " bytes (1 MiB)"};
    return text;
}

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

int Run(const Options& o, const bool& ended)
{
    std::vector<Step> steps;
    if (o.Script) {
        auto loaded = LoadScript(o);
        if (!loaded)
            return cli::Complain(Program, loaded.Error(), Refused);
        steps = std::move(loaded.Value());
    }
    auto bus = BusLink::Open({o.Port, o.Settings}, ended);
    if (!bus)
        return cli::Complain(Program, bus.Error(), Refused);
    return o.Script ? RunScript(*bus.Value(), steps, o.Json) : SendOne(*bus.Value(), o);
}

}  // namespace

int main(int argc, char** argv)
{
    const auto args = cli::Arguments(argc, argv);
    const auto options = ParseOptions(args);
    if (const auto answered = cli::Answer(Program, options, HelpText))
        return *answered;
    // An ending signal closes the port, and with it QSerialPort's lock file,
    // before the program ends. Standard input stays open to Ctrl-C until
    // here, while a script is read from it.
    ostrel::HoldEndingSignals();
    QCoreApplication application(argc, argv);
    bool ended = false;
    ostrel::EndOnSignals([&ended] { ended = true; });
    return Run(options.Value(), ended);
}

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The node on a pseudo-terminal. What a node does lives in the core
// library; the port and its clock in the runner.

#include <cstdio>
#include <string_view>
#include <vector>

#include "cli.h"
#include "ending_signals.h"
#include "options.h"
#include "output.h"
#include "pcapng_reader.h"
#include "pty.h"
#include "runner.h"

int main(int argc, char** argv)
{
    using namespace ostrel;
    using namespace ostrel::node;

    const auto args = cli::Arguments(argc, argv);
    const auto options = ParseOptions(args);
    if (const auto answered = cli::Answer(Program, options, HelpText))
        return *answered;

    // A capture that cannot be played is refused before a link appears.
    if (const auto& replay = options.Value().Replay)
        if (const auto checked = capture::CheckCapture(*replay); !checked)
            return cli::Complain(Program, checked.Error());

    setvbuf(stdout, nullptr, _IOLBF, 0);
    CatchEndSignals();
    HoldEndSignalsBack();
    auto pty = Pty::Open();
    if (!pty)
        return cli::Complain(Program, pty.Error());
    if (auto link = pty.Value().Publish(options.Value().Link); !link)
        return cli::Complain(Program, link.Error());
    return Runner(options.Value()).Run(std::move(pty.Value()));
}

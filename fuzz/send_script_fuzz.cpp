// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ostrel-send's script reader on arbitrary text: an answer always, the same
// twice; a refusal names a line of the text, and the steps of an accepted
// script stand on its lines, in order, with what each kind of step needs.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "cli.h"
#include "fuzz_check.h"
#include "script.h"

namespace {

using namespace ostrel;
using namespace ostrel::send;

void Require(bool holds, const char* what) { fuzz::Require(holds, "send_script", what); }

bool Time(double seconds) { return std::isfinite(seconds) && seconds > 0 && seconds <= cli::MaximumSeconds; }

int Lines(std::string_view text)
{
    const auto breaks = std::count(text.begin(), text.end(), '\n');
    return static_cast<int>(breaks) + (text.empty() || text.back() == '\n' ? 0 : 1);
}

// "line N: ..." with N one of the text's lines.
void CheckRefusal(const std::string& why, int lines)
{
    Require(why.rfind("line ", 0) == 0, "a refusal names no line");
    const std::size_t colon = why.find(':');
    Require(colon != std::string::npos && colon > 5, "a refusal's line has no number");
    const int line = std::stoi(why.substr(5, colon - 5));
    Require(line >= 1 && line <= lines, "a refusal names a line the text lacks");
}

void CheckSteps(const std::vector<Step>& steps, int lines, const Outgoing& start)
{
    int previous = 0;
    std::uint8_t source = start.From;
    for (const Step& step : steps) {
        Require(step.Line > previous && step.Line <= lines, "steps out of their lines' order");
        Require(!step.Text.empty() && step.Text.find('#') != 0, "a step without its words");
        previous = step.Line;
        if (const auto* out = std::get_if<Outgoing>(&step.What)) {
            Require(out->To.has_value(), "a send without a destination");
            source = out->From;
        } else if (const auto* e = std::get_if<Expectation>(&step.What)) {
            Require(Time(e->Within), "an expect without a time");
            Require(e->To == source, "an expect waits elsewhere than at the last send's source");
        } else {
            Require(Time(std::get<Pause>(step.What).Seconds), "a sleep without a time");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Outgoing start{size % 2 ? std::optional<std::uint8_t>(4) : std::nullopt, 1, {}};
    const auto r = ParseScript(text, start);
    const auto again = ParseScript(text, start);
    Require(r.Ok() == again.Ok() && (r.Ok() || r.Error() == again.Error()), "the same text reads otherwise");
    if (!r)
        CheckRefusal(r.Error(), Lines(text));
    else
        CheckSteps(r.Value(), Lines(text), start);
    return 0;
}

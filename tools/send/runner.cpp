// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cli.h"
#include "printing.h"

namespace ostrel::send {

namespace {

// Carries out one telegram from the command line or a list of script steps on an open bus, and
// turns the outcome into an exit status. Waiting is left to the bus: a callback judges each
// telegram, printing those of interest, and its return value decides whether the wait ends.
// Failures are reported with one line, a port failure as Refused and an unmet wait as NoAnswer.
Clock::duration Length(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", seconds);
    return text;
}

std::string LineText(const Step& step) { return "line " + std::to_string(step.Line) + ": "; }

void Print(const wire::Bytes& t, bool json)
{
    const std::string line = json ? TelegramJson(t) : TelegramText(t);
    std::printf("%s\n", line.c_str());
    // Output to a pipe is buffered in blocks; without the flush a reader would see the telegram
    // late.
    std::fflush(stdout);
}

// Sends once what came before is printed: it answers nothing sent from now
// on. After an ending signal nothing is sent. where goes before a complaint.
int Send(BusLink& bus, const Outgoing& out, bool json, const std::string& where)
{
    for (const wire::Bytes& t : bus.TakeArrived())
        Print(t, json);
    if (bus.Ended())
        return cli::Complain(Program, where + "ended by a signal; nothing sent", cli::Failed);
    if (auto sent = bus.Send(out); !sent)
        return cli::Complain(Program, where + sent.Error(), cli::Failed);
    return cli::Done;
}

// What came while a wait went on, besides the answer.
struct Passed {
    std::optional<wire::Bytes> Last;
    int Wrong = 0;  // from the node waited for, with a wrong checksum
};

// Prints every telegram to the station as it comes, until one meets e;
// whether one did.
Result<bool> Await(BusLink& bus, const Expectation& e, bool json, Passed& passed)
{
    return bus.Receive(e.To, Clock::now() + Length(e.Within), [&](const wire::Bytes& t) {
        Print(t, json);
        if (Meets(e, t))
            return true;
        passed.Last = t;
        const bool fromTheNode = !e.From || t[wire::SourceOffset] == *e.From;
        passed.Wrong += fromTheNode && !wire::ChecksumHolds(t) ? 1 : 0;
        return false;
    });
}

int WaitForAnswer(BusLink& bus, const Options& o)
{
    const Expectation answer = AnswerTo(o.Send, o.Answer, *o.Wait);
    Passed passed;
    const auto received = Await(bus, answer, o.Json, passed);
    if (!received)
        return cli::Complain(Program, received.Error(), cli::Failed);
    if (received.Value())
        return cli::Done;
    std::string why = std::string(bus.Ended() ? "ended by a signal; " : "") + "no answer from "
        + std::to_string(*answer.From) + " to " + std::to_string(answer.To) + " within " + SecondsText(answer.Within)
        + " s";
    if (passed.Wrong > 0)
        why += "; " + std::to_string(passed.Wrong) + " with a wrong checksum";
    return cli::Complain(Program, why, cli::Failed);
}

// The last telegram that did not meet the line is named when the time is up.
int Expect(BusLink& bus, const Step& step, const Expectation& e, bool json)
{
    Passed passed;
    const auto met = Await(bus, e, json, passed);
    if (!met)
        return cli::Complain(Program, LineText(step) + met.Error(), cli::Failed);
    if (met.Value())
        return cli::Done;
    std::string why =
        LineText(step) + step.Text + (bus.Ended() ? ": ended by a signal before it was met" : ": not met");
    why += passed.Last ? "; the last telegram to " + std::to_string(e.To) + " was " + TelegramText(*passed.Last)
                       : "; nothing came to " + std::to_string(e.To);
    return cli::Complain(Program, why, cli::Failed);
}

int Run(BusLink& bus, const Step& step, bool json)
{
    if (const auto* out = std::get_if<Outgoing>(&step.What))
        return Send(bus, *out, json, LineText(step));
    if (const auto* e = std::get_if<Expectation>(&step.What))
        return Expect(bus, step, *e, json);
    if (auto paused = bus.Pause(Length(std::get<Pause>(step.What).Seconds)); !paused)
        return cli::Complain(Program, LineText(step) + paused.Error(), cli::Failed);
    return cli::Done;
}

}  // namespace

int SendOne(BusLink& bus, const Options& o)
{
    if (const int status = Send(bus, o.Send, o.Json, ""); status != cli::Done)
        return status;
    return o.Wait ? WaitForAnswer(bus, o) : cli::Done;
}

int RunScript(BusLink& bus, const std::vector<Step>& steps, bool json)
{
    for (const Step& step : steps) {
        if (const int status = Run(bus, step, json); status != cli::Done)
            return status;
        if (bus.Ended())
            return cli::Complain(Program, LineText(step) + "ended by a signal", cli::Failed);
    }
    return cli::Done;
}

}  // namespace ostrel::send

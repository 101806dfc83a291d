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
    // %g drops trailing zeros, so 1.0 reads "1" and 0.25 reads "0.25".
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

void Print(const wire::Bytes& t, bool json)
{
    const std::string line = json ? TelegramJson(t) : TelegramText(t);
    std::printf("%s\n", line.c_str());
    // Output to a pipe is buffered in blocks; without the flush a reader would see the telegram
    // late.
    std::fflush(stdout);
}

// The first telegram from the destination with a right checksum; those
// with a wrong one are printed and counted as they come.
int WaitForAnswer(BusLink& bus, const Options& o)
{
    // The addresses swap roles: after a send from 1 to 5 the answer is one from 5 to 1. To must be
    // set, which ParseOptions ensures when there is no script.
    const std::uint8_t to = o.Send.From;
    const std::uint8_t from = *o.Send.To;
    int wrong = 0;
    const auto received = bus.Receive(to, Clock::now() + Length(*o.Wait), [&](const wire::Bytes& t) {
        if (t[wire::SourceOffset] != from)
            return false;
        Print(t, o.Json);
        wrong += wire::ChecksumHolds(t) ? 0 : 1;
        return wire::ChecksumHolds(t);
    });
    if (!received)
        return cli::Complain(Program, received.Error(), Refused);
    if (received.Value())
        return Answered;
    // Reads, for example, "no answer from 5 to 1 within 1 s; 2 with a wrong checksum".
    std::string why = std::string(bus.Ended() ? "ended by a signal; " : "") + "no answer from " + std::to_string(from)
        + " to " + std::to_string(to) + " within " + SecondsText(*o.Wait) + " s";
    if (wrong > 0)
        why += "; " + std::to_string(wrong) + " with a wrong checksum";
    return cli::Complain(Program, why, NoAnswer);
}

// A telegram that does not meet the line is passed over; the last one is
// named when the time is up.
int Expect(BusLink& bus, const Step& step, const Expectation& e, bool json)
{
    std::optional<wire::Bytes> missed;
    const auto met = bus.Receive(e.To, Clock::now() + Length(e.Within), [&](const wire::Bytes& t) {
        if (Meets(e, t)) {
            Print(t, json);
            return true;
        }
        // Overwritten each time, so the last one remains. It may be one whose checksum is wrong,
        // since Meets turns those down too.
        missed = t;
        return false;
    });
    if (!met)
        return cli::Complain(Program, "line " + std::to_string(step.Line) + ": " + met.Error(), Refused);
    if (met.Value())
        return Answered;
    std::string why = "line " + std::to_string(step.Line) + ": " + step.Text
        + (bus.Ended() ? ": ended by a signal before it was met" : ": not met");
    why += missed ? "; the last telegram to " + std::to_string(e.To) + " was " + TelegramText(*missed)
                  : "; nothing came to " + std::to_string(e.To);
    return cli::Complain(Program, why, NoAnswer);
}

// Carries out one step according to the kind it holds; anything but Answered stops the script.
int Run(BusLink& bus, const Step& step, bool json)
{
    if (const auto* out = std::get_if<Outgoing>(&step.What)) {
        if (auto sent = bus.Send(*out); !sent)
            return cli::Complain(Program, "line " + std::to_string(step.Line) + ": " + sent.Error(), Refused);
        return Answered;
    }
    if (const auto* e = std::get_if<Expectation>(&step.What))
        return Expect(bus, step, *e, json);
    // Pause is the kind left over. std::get throws on any other, so a new kind of step needs its
    // own branch above.
    if (auto paused = bus.Pause(Length(std::get<Pause>(step.What).Seconds)); !paused)
        return cli::Complain(Program, "line " + std::to_string(step.Line) + ": " + paused.Error(), Refused);
    return Answered;
}

}  // namespace

int SendOne(BusLink& bus, const Options& o)
{
    if (auto sent = bus.Send(o.Send); !sent)
        return cli::Complain(Program, sent.Error(), Refused);
    return o.Wait ? WaitForAnswer(bus, o) : Answered;
}

// An empty list of steps counts as success.
int RunScript(BusLink& bus, const std::vector<Step>& steps, bool json)
{
    for (const Step& step : steps) {
        if (const int status = Run(bus, step, json); status != Answered)
            return status;
        // A signal cuts a sleep short without an error, so the step alone would look completed.
        // The check also follows the last step.
        if (bus.Ended())
            return cli::Complain(Program, "line " + std::to_string(step.Line) + ": ended by a signal", NoAnswer);
    }
    return Answered;
}

}  // namespace ostrel::send

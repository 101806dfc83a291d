// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ostrel-tap: the console's line passed through and recorded.

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "any_speed.h"
#include "cli.h"
#include "ending_signals.h"
#include "line_capture.h"
#include "options.h"
#include "serial_line.h"
#include "stand_in.h"
#include "tap.h"

namespace {

using namespace ostrel;
using namespace ostrel::tap;

// The line's settings until the console sets its own: those asked for, or
// those of ostrel.INT beside the link, or 9600,N,8,1.
Result<LineSettings> StartFormat(const Options& o)
{
    if (o.Settings)
        return SettableSettings(*o.Settings);
    const auto configured = ConfiguredSettings(std::filesystem::path(o.Link).parent_path());
    if (!configured)
        return LineSettings{};
    auto format = SettableSettings(*configured);
    if (format)
        return format;
    cli::Complain(Program, "ostrel.INT: " + format.Error() + "; the line starts at 9600,N,8,1", 0);
    return LineSettings{};
}

// The console's end, at the line's speed and stop bits, so that a console
// that sets neither leaves the line as it is. Its settings changes are told
// to the master side in packet mode once the line asks for that (EXTPROC).
Result<Pty> ConsoleEnd(const LineSettings& format)
{
    auto pty = Pty::Open();
    if (!pty)
        return pty;
    termios line{};
    int packetMode = 1;
    if (::tcgetattr(pty.Value().Slave(), &line) != 0)
        return Failure{std::string("cannot read the pseudo-terminal's settings: ") + std::strerror(errno)};
    line.c_lflag |= EXTPROC;
    line.c_cflag = format.StopBits == StopBits::Two ? line.c_cflag | CSTOPB : line.c_cflag & ~tcflag_t{CSTOPB};
    if (::tcsetattr(pty.Value().Slave(), TCSANOW, &line) != 0 || !SetAnySpeed(pty.Value().Slave(), format.BaudRate)
        || ::ioctl(pty.Value().Master(), TIOCPKT, &packetMode) != 0)
        return Failure{std::string("cannot put the pseudo-terminal in packet mode: ") + std::strerror(errno)};
    return pty;
}

std::optional<capture::PcapngWriter> CaptureFile(const Options& o, const SerialLine& device, Result<>& failure)
{
    if (!o.Pcapng)
        return std::nullopt;
    using Existing = capture::PcapngWriter::Existing;
    auto writer = capture::PcapngWriter::Create(*o.Pcapng, o.Force ? Existing::Replace : Existing::Refuse,
                                                capture::Application(Program), device.Route());
    if (!writer) {
        failure = Failure{writer.Error()};
        return std::nullopt;
    }
    return std::move(writer.Value());
}

// The console's end published in the place of the link that was there,
// the tap run, and that link put back: in a bus folder `ostrel-tap COM1`
// stands in for the link to the adapter for as long as it runs.
int Serve(const Options& o, SerialLine device, std::optional<capture::PcapngWriter> file, const LineSettings& format)
{
    std::optional<Pty> pty;
    std::optional<StandIn> link;
    if (!o.Listen) {
        auto console = ConsoleEnd(format);
        if (!console)
            return cli::Complain(Program, console.Error());
        auto taken = StandIn::Take(o.Link, console.Value().SlaveName());
        if (!taken)
            return cli::Complain(Program, taken.Error());
        pty.emplace(std::move(console.Value()));
        link.emplace(std::move(taken.Value()));
    }
    const std::string ready =
        o.Listen ? "listening to " + device.Route() : device.Route() + " on " + o.Link + " (" + pty->SlaveName() + ")";
    cli::Tell(Program, ready + ", line at " + SettingsText(format));
    int status = cli::Done;
    {
        Tap tap(o, std::move(device), std::move(pty),
                Outputs(std::move(file), o.Text ? std::optional<TextOutput>(STDOUT_FILENO) : std::nullopt), format);
        status = tap.Run();
    }
    if (link)
        link->PutBack();
    return status;
}

// What a tap that did not end left at the link is mended first: in a bus
// folder its dead link stands where `ostrel-tap COM1` finds the adapter.
int Start(const Options& o)
{
    const auto format = StartFormat(o);
    if (!format)
        return cli::ComplainAboutUsage(Program, format.Error());
    if (!o.Listen) {
        const auto recovered = StandIn::Recover(o.Link);
        if (!recovered)
            return cli::Complain(Program, recovered.Error());
        if (!recovered.Value().empty())
            cli::Tell(Program, recovered.Value());
    }
    auto device = SerialLine::Open(o.Device, o.Listen);
    if (!device)
        return cli::Complain(Program, device.Error());
    if (auto applied = device.Value().Apply(format.Value()); !applied)
        return cli::Complain(Program, applied.Error());
    Result<> failure;
    auto file = CaptureFile(o, device.Value(), failure);
    if (!failure)
        return cli::ComplainAboutUsage(Program, failure.Error());
    return Serve(o, std::move(device.Value()), std::move(file), format.Value());
}

}  // namespace

int main(int argc, char** argv)
{
    CatchEndSignals();
    HoldEndSignalsBack();
    const auto args = cli::Arguments(argc, argv);
    const auto options = ParseOptions(args);
    if (const auto answered = cli::Answer(Program, options, HelpText))
        return *answered;
    return Start(options.Value());
}

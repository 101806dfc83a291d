// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// One or more node firmwares in simavr on one simulated bus, published on a
// pseudo-terminal: the port, the clocks, the printing and the signals. The
// wires live in line.cpp, the AVRs in avr_node.cpp, both in simulation.cpp.

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "avr_node.h"
#include "cli.h"
#include "ending_signals.h"
#include "firmware_path.h"
#include "line.h"
#include "line_capture.h"
#include "options.h"
#include "pty.h"
#include "simulation.h"

namespace {

using namespace ostrel::avrbus;

constexpr std::string_view Program = "ostrel-avrbus";

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Simulated time may run this far ahead of real time before the program
// waits for the clock; the wait also listens to the console.
constexpr double Slack = 0.002;
// What the console does not read is lost past this, as with a UART overrun.
constexpr std::size_t Backlog = 65536;
// Console bytes taken from the pseudo-terminal ahead of the wire.
constexpr std::size_t ConsoleRoom = 64;

// The simulation held to real time and published on a pseudo-terminal.
class Bus {
public:
    explicit Bus(Options options) : o_(std::move(options)) { }

    int Run();

private:
    std::optional<int> Start();
    ostrel::Result<> Simulate();
    ostrel::Result<> Publish();
    bool Step();
    void Listen();
    void Pace();
    bool Flush();
    void Summary(double elapsed) const;
    ostrel::Result<> StartCapture();
    void Capture(ostrel::capture::Direction way, std::span<const std::uint8_t> bytes, bool garbled);

    Options o_;
    std::unique_ptr<Firmware> firmware_;
    std::unique_ptr<Simulation> sim_;
    std::optional<ostrel::Pty> pty_;
    std::vector<std::uint8_t> toConsole_;
    Cycle nextListen_ = 0;
    double start_ = 0;
    double waited_ = 0;
    std::uint64_t fromConsole_ = 0;
    std::uint64_t collisionsSeen_ = 0;
    std::optional<ostrel::capture::LineCapture> capture_;
    ostrel::capture::Timestamp captureStart_{};
};

// The status to end with when the bus cannot start; nothing when it can.
std::optional<int> Bus::Start()
{
    if (auto simulated = Simulate(); !simulated)
        return ostrel::cli::Complain(Program, simulated.Error());
    if (auto capture = StartCapture(); !capture)
        return ostrel::cli::ComplainAboutUsage(Program, capture.Error());
    if (auto published = Publish(); !published)
        return ostrel::cli::Complain(Program, published.Error());
    return std::nullopt;
}

ostrel::Result<> Bus::Simulate()
{
    auto firmware = Firmware::Read(o_.Firmware, o_.Mcu, o_.Clock);
    if (!firmware)
        return ostrel::Failure{firmware.Error()};
    firmware_ = std::move(firmware.Value());
    auto sim = Simulation::Create(*firmware_, o_.Addresses, o_.Baud);
    if (!sim)
        return ostrel::Failure{sim.Error()};
    sim_ = std::move(sim.Value());
    sim_->ToConsole = [this](const Heard& heard) {
        Capture(ostrel::capture::Direction::Inbound, std::span(&heard.Byte, 1), heard.Garbled);
        if (toConsole_.size() < Backlog)
            toConsole_.push_back(heard.Byte);
    };
    return {};
}

ostrel::Result<> Bus::Publish()
{
    auto pty = ostrel::Pty::Open();
    if (!pty)
        return ostrel::Failure{pty.Error()};
    if (auto link = pty.Value().Publish(o_.Link); !link)
        return link;
    pty_.emplace(std::move(pty.Value()));
    return {};
}

// The bus as the console sees it, at simulated time: what it sent is
// outbound, what it heard inbound, garbled where a collision hit it.
ostrel::Result<> Bus::StartCapture()
{
    if (!o_.Pcapng)
        return {};
    using Existing = ostrel::capture::PcapngWriter::Existing;
    auto capture = ostrel::capture::LineCapture::Open(*o_.Pcapng, o_.Force ? Existing::Replace : Existing::Refuse,
                                                      Program, "simulated bus");
    if (!capture)
        return ostrel::Failure{capture.Error()};
    capture_.emplace(std::move(capture.Value()));
    return {};
}

void Bus::Capture(ostrel::capture::Direction way, std::span<const std::uint8_t> bytes, bool garbled)
{
    if (!capture_)
        return;
    const auto at = captureStart_ + std::chrono::microseconds(static_cast<std::int64_t>(sim_->Seconds() * 1e6));
    capture_->Take(way, bytes, at, garbled);
}

int Bus::Run()
{
    if (const auto failed = Start())
        return *failed;
    std::printf("%s\n", ostrel::cli::ReadyLine(Program, o_.Addresses, o_.Link, pty_->SlaveName()).c_str());
    start_ = Now();
    captureStart_ = ostrel::capture::Now();
    bool ok = true;
    while (ok && !ostrel::EndRequested() && !(o_.Seconds && Now() - start_ >= *o_.Seconds))
        ok = Step();
    const double elapsed = Now() - start_;
    pty_->Close();
    if (capture_)
        capture_->Close();
    Summary(elapsed);
    return ok ? ostrel::cli::Done : ostrel::cli::Failed;
}

bool Bus::Step()
{
    if (auto stepped = sim_->Step(); !stepped) {
        ostrel::cli::Complain(Program, stepped.Error());
        return false;
    }
    if (sim_->Collisions() > collisionsSeen_) {
        collisionsSeen_ = sim_->Collisions();
        if (!o_.Quiet)
            std::printf("ostrel-avrbus: collision at %.6f s\n", sim_->Seconds());
    }
    Pace();
    if (sim_->Now() >= nextListen_)
        Listen();
    return Flush();
}

// What the console wrote goes on the wire in order, a byte time each; the
// rest stays in the pseudo-terminal until the wire has room.
void Bus::Listen()
{
    nextListen_ = sim_->Now() + sim_->Clock() / 2000;
    if (sim_->ConsoleWaiting() >= ConsoleRoom)
        return;
    std::array<std::uint8_t, ConsoleRoom> buf;
    const auto n = pty_->Read(buf);
    if (!n)
        return;
    Capture(ostrel::capture::Direction::Outbound, std::span(buf.data(), n.Value()), false);
    for (std::size_t i = 0; i < n.Value(); ++i)
        sim_->FromConsole(buf[i]);
    fromConsole_ += n.Value();
}

// Waits while simulated time is ahead of real time, taking in what the
// console sends meanwhile as long as the wire has room for it.
void Bus::Pace()
{
    const double before = Now();
    for (double ahead = sim_->Seconds() - (before - start_); ahead > Slack && !ostrel::EndRequested();
         ahead = sim_->Seconds() - (Now() - start_)) {
        pollfd fd{pty_->Master(), static_cast<short>(sim_->ConsoleWaiting() < ConsoleRoom ? POLLIN : 0), 0};
        poll(&fd, 1, static_cast<int>(ahead * 1000) + 1);
        if (fd.revents & POLLIN)
            Listen();
    }
    waited_ += Now() - before;
}

bool Bus::Flush()
{
    if (toConsole_.empty())
        return true;
    const auto written = pty_->Write(toConsole_);
    if (!written) {
        ostrel::cli::Complain(Program, written.Error());
        return false;
    }
    toConsole_.erase(toConsole_.begin(), toConsole_.begin() + static_cast<std::ptrdiff_t>(written.Value()));
    return true;
}

void Bus::Summary(double elapsed) const
{
    const double busy = std::max(1e-9, elapsed - waited_);
    const double simulated = sim_ ? sim_->Seconds() : 0;
    std::printf("ostrel-avrbus: bytes from the console %llu, from the nodes %llu, collisions %llu\n",
                static_cast<unsigned long long>(fromConsole_),
                static_cast<unsigned long long>(sim_ ? sim_->FromNodes() : 0),
                static_cast<unsigned long long>(sim_ ? sim_->Collisions() : 0));
    std::printf("ostrel-avrbus: simulated %.3f s in %.3f s, busy %.3f s: %.1f times real time\n", simulated, elapsed,
                busy, simulated / busy);
}

}  // namespace

int main(int argc, char** argv)
{
    const Built built{DefaultFirmware().string(), OSTREL_AVRBUS_MCU, OSTREL_AVRBUS_CLOCK, OSTREL_AVRBUS_BAUD};
    const auto args = ostrel::cli::Arguments(argc, argv);
    const auto options = ParseOptions(args, built);
    if (const auto answered = ostrel::cli::Answer(Program, options, [&built] { return HelpText(built); }))
        return *answered;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    ostrel::CatchEndSignals();
    return Bus(options.Value()).Run();
}

// One or more node firmwares in simavr on one simulated bus, published on a
// pseudo-terminal: the port, the clocks, the printing and the signals. The
// wires live in line.cpp, the AVRs in avr_node.cpp, both in simulation.cpp.

#include <poll.h>
#include <signal.h>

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
#include "line.h"
#include "options.h"
#include "pty.h"
#include "simulation.h"

namespace {

using namespace ostrel::avrbus;

volatile sig_atomic_t gSignal = 0;

void OnSignal(int number) { gSignal = number; }

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void Complain(const std::string& what) { std::fprintf(stderr, "ostrel-avrbus: %s\n", what.c_str()); }

// Simulated time may run this far ahead of real time before the program
// waits for the clock; the wait also listens to the console.
constexpr double Slack = 0.002;
// What the console does not read is lost past this, as with a UART overrun.
constexpr std::size_t Backlog = 65536;
// Console bytes taken from the pseudo-terminal ahead of the wire.
constexpr std::size_t ConsoleRoom = 64;

std::string ReadyLine(const Options& o, const std::string& device)
{
    std::string list;
    for (const auto a : o.Addresses)
        list += (list.empty() ? "" : ",") + std::to_string(a);
    return std::string("ostrel-avrbus: node") + (o.Addresses.size() > 1 ? "s " : " ") + list + " on " + o.Link + " ("
        + device + ")";
}

// The simulation held to real time and published on a pseudo-terminal.
class Bus {
public:
    explicit Bus(Options options) : o_(std::move(options)) { }

    int Run();

private:
    std::string Start();
    bool Step();
    void Listen();
    void Pace();
    bool Flush();
    void Summary(double elapsed) const;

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
};

std::string Bus::Start()
{
    std::string error;
    firmware_ = Firmware::Read(o_.Firmware, o_.Mcu, o_.Clock, error);
    if (firmware_)
        sim_ = Simulation::Create(*firmware_, o_.Addresses, o_.Baud, error);
    if (!sim_)
        return error;
    sim_->ToConsole = [this](const Heard& heard) {
        if (toConsole_.size() < Backlog)
            toConsole_.push_back(heard.Byte);
    };
    auto pty = ostrel::Pty::Open();
    if (!pty)
        return pty.Error();
    if (auto link = pty.Value().Publish(o_.Link); !link)
        return link.Error();
    pty_.emplace(std::move(pty.Value()));
    return {};
}

int Bus::Run()
{
    if (const std::string error = Start(); !error.empty()) {
        Complain(error);
        return 1;
    }
    std::printf("%s\n", ReadyLine(o_, pty_->SlaveName()).c_str());
    start_ = Now();
    bool ok = true;
    while (ok && !gSignal && !(o_.Seconds && Now() - start_ >= *o_.Seconds))
        ok = Step();
    const double elapsed = Now() - start_;
    pty_->Close();
    Summary(elapsed);
    return ok ? 0 : 1;
}

bool Bus::Step()
{
    std::string error;
    if (!sim_->Step(error)) {
        Complain(error);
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
    for (std::size_t i = 0; i < n.Value(); ++i)
        sim_->FromConsole(buf[i]);
    fromConsole_ += n.Value();
}

// Waits while simulated time is ahead of real time, taking in what the
// console sends meanwhile as long as the wire has room for it.
void Bus::Pace()
{
    const double before = Now();
    for (double ahead = sim_->Seconds() - (before - start_); ahead > Slack && !gSignal;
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
        Complain(written.Error());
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

std::vector<std::string_view> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace

int main(int argc, char** argv)
{
    const Built built{OSTREL_AVRBUS_FIRMWARE, OSTREL_AVRBUS_MCU, OSTREL_AVRBUS_CLOCK, OSTREL_AVRBUS_BAUD};
    const auto args = Arguments(argc, argv);
    const auto parsed = ParseOptions(args, built);
    if (!parsed.Error.empty()) {
        Complain(parsed.Error + " (see --help)");
        return 2;
    }
    if (parsed.Parsed.Help) {
        std::fputs(HelpText(built).c_str(), stdout);
        return 0;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return Bus(parsed.Parsed).Run();
}

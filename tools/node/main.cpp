// The node on a pseudo-terminal: the port, the clock, the printing and the
// signals. What a node does lives in the core library.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framer.h"
#include "node.h"
#include "options.h"
#include "pacing.h"
#include "report.h"
#include "traffic.h"

namespace {

using namespace ostrel;
using namespace ostrel::node;

volatile sig_atomic_t gSignal = 0;

void OnSignal(int number) { gSignal = number; }

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void Say(const std::string& line) { std::printf("%s\n", line.c_str()); }

void Complain(const std::string& what) { std::fprintf(stderr, "ostrel-node: %s\n", what.c_str()); }

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// The master side stays with the node. So does one descriptor of the slave
// side: while it is open the master never sees a hang-up, and a console may
// close and reopen the port as often as it likes.
struct Pty {
    int Master = -1;
    int Slave = -1;
    std::string Device;

    std::string Open()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        if (Master < 0)
            return Errno("cannot open a pseudo-terminal");
        char name[128];
        if (grantpt(Master) != 0 || unlockpt(Master) != 0 || ptsname_r(Master, name, sizeof name) != 0)
            return Errno("cannot unlock the pseudo-terminal");
        Device = name;
        Slave = open(name, O_RDWR | O_NOCTTY);
        if (Slave < 0)
            return Errno("cannot open " + Device);
        termios raw{};
        if (tcgetattr(Slave, &raw) != 0)
            return Errno("cannot read the settings of " + Device);
        cfmakeraw(&raw);
        if (tcsetattr(Slave, TCSANOW, &raw) != 0)
            return Errno("cannot set " + Device + " raw");
        if (fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK) != 0)
            return Errno("cannot make the pseudo-terminal non-blocking");
        return {};
    }

    void Close()
    {
        if (Slave >= 0)
            close(Slave);
        if (Master >= 0)
            close(Master);
        Slave = Master = -1;
    }
};

struct Link {
    std::string Path;
    std::string Target;
    bool Published = false;

    std::string Publish(const std::string& device)
    {
        struct stat st { };
        if (lstat(Path.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                return Path + " exists and is not a symbolic link; it is left alone";
            if (unlink(Path.c_str()) != 0)
                return Errno("cannot remove the old link " + Path);
        }
        if (symlink(device.c_str(), Path.c_str()) != 0)
            return Errno("cannot create the link " + Path);
        Target = device;
        Published = true;
        return {};
    }

    // Someone may have put their own link there meanwhile; that one stays.
    void Remove()
    {
        if (!Published)
            return;
        Published = false;
        std::array<char, 256> buf{};
        const auto n = readlink(Path.c_str(), buf.data(), buf.size() - 1);
        if (n >= 0 && std::string_view(buf.data(), static_cast<std::size_t>(n)) == Target)
            unlink(Path.c_str());
    }
};

// Bytes waiting for the port, and which telegram ends where, so that a
// telegram is reported "out" once the port took its last byte.
struct Outbox {
    std::vector<std::uint8_t> Bytes;
    std::size_t Head = 0;
    std::uint64_t Written = 0;
    std::uint64_t Queued = 0;
    std::deque<std::pair<std::uint64_t, wire::Bytes>> Telegrams;

    std::size_t Waiting() const { return Bytes.size() - Head; }

    void Consume(std::size_t n)
    {
        Head += n;
        Written += n;
        if (Head == Bytes.size()) {
            Bytes.clear();
            Head = 0;
        } else if (Head > 65536) {
            Bytes.erase(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Head));
            Head = 0;
        }
    }
};

// Flood and scan stop producing while this much waits for the port, so a
// port nobody reads neither eats memory nor builds up an hour of backlog.
constexpr std::size_t Backlog = 4096;

class Runner {
public:
    explicit Runner(Options options)
        : o_(std::move(options)), station_(o_.Addresses), scans_(o_.Addresses.size()), line_(o_.Faults)
    {
        link_.Path = o_.Link;
    }

    int Run();

private:
    enum class End { Signal, Time, Unplug, Failure };

    End Loop();
    void Read(double now);
    void Dispatch(const Frame& frame, double now);
    void Queue(const wire::Bytes& telegram);
    void Produce(double now);
    bool Write(double now);
    void ReportWritten(double now);
    std::optional<double> Wake(double now) const;
    void Print(double now, Way way, const wire::Bytes& t)
    {
        if (!o_.Quiet)
            Say(TelegramLine(now - start_, way, t));
    }

    Options o_;
    Pty pty_;
    Link link_;
    Framer framer_;
    Station station_;
    std::vector<std::optional<RateClock>> scans_;  // one a node, while it scans
    std::optional<RateClock> flood_;
    std::uint64_t floodQueued_ = 0;
    std::optional<std::uint64_t> floodEndsAt_;
    LineWriter line_;
    std::optional<TokenBucket> bucket_;
    Outbox out_;
    Tally tally_;
    double start_ = 0;
    bool portFull_ = false;
};

int Runner::Run()
{
    if (auto e = pty_.Open(); !e.empty()) {
        Complain(e);
        return 1;
    }
    if (auto e = link_.Publish(pty_.Device); !e.empty()) {
        Complain(e);
        pty_.Close();
        return 1;
    }
    start_ = Now();
    if (o_.Flood)
        flood_.emplace(start_, *o_.Flood);
    if (o_.Baud)
        bucket_ = TokenBucket::ForBaud(start_, *o_.Baud);
    Say(ReadyLine(o_.Addresses, o_.Link, pty_.Device));

    const End end = Loop();
    pty_.Close();
    link_.Remove();
    if (end == End::Unplug)
        Say("ostrel-node: unplugged");
    tally_.Noise = framer_.Counts().Noise;
    Say(SummaryLine(tally_));
    return end == End::Failure ? 1 : 0;
}

Runner::End Runner::Loop()
{
    sigset_t waiting;
    sigprocmask(SIG_SETMASK, nullptr, &waiting);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);

    while (true) {
        const double now = Now();
        if (gSignal)
            return End::Signal;
        if (o_.Seconds && now >= start_ + *o_.Seconds)
            return End::Time;
        if (o_.UnplugAfter && now >= start_ + *o_.UnplugAfter)
            return End::Unplug;

        Produce(now);
        if (!Write(now))
            return End::Failure;

        pollfd fd{pty_.Master, POLLIN, 0};
        if (portFull_)
            fd.events |= POLLOUT;
        timespec timeout{};
        const auto wake = Wake(now);
        if (wake) {
            const double s = std::max(0.0, *wake - Now());
            timeout.tv_sec = static_cast<time_t>(s);
            timeout.tv_nsec = static_cast<long>((s - std::floor(s)) * 1e9);
        }
        const int ready = ppoll(&fd, 1, wake ? &timeout : nullptr, &waiting);
        if (ready < 0 && errno != EINTR) {
            Complain(Errno("cannot wait for the port"));
            return End::Failure;
        }
        if (ready > 0 && (fd.revents & POLLIN))
            Read(Now());
        if (ready > 0 && (fd.revents & POLLOUT))
            portFull_ = false;
    }
}

void Runner::Read(double now)
{
    std::array<std::uint8_t, 4096> buf;
    while (true) {
        const auto n = read(pty_.Master, buf.data(), buf.size());
        if (n <= 0)
            return;
        for (const Frame& f : framer_.Feed(std::span(buf.data(), static_cast<std::size_t>(n))))
            Dispatch(f, now);
    }
}

void Runner::Dispatch(const Frame& frame, double now)
{
    if (!frame.Good) {
        ++tally_.Bad;
        Print(now, Way::Bad, frame.Bytes);
        return;
    }
    ++tally_.In;
    Print(now, Way::In, frame.Bytes);
    Node* node = station_.Find(frame.Bytes[1]);
    if (!node) {
        ++tally_.Foreign;
        return;
    }
    for (const auto& answer : node->Handle(frame.Bytes))
        Queue(answer);

    auto& scan = scans_[static_cast<std::size_t>(node - station_.Nodes().data())];
    if (node->State().Scanning && !scan)
        scan.emplace(now, o_.ScanRate);
    else if (!node->State().Scanning)
        scan.reset();
}

void Runner::Queue(const wire::Bytes& telegram)
{
    const auto before = out_.Bytes.size();
    line_.Append(telegram, out_.Bytes);
    out_.Queued += out_.Bytes.size() - before;
    out_.Telegrams.emplace_back(out_.Queued, telegram);
}

void Runner::Produce(double now)
{
    auto& nodes = station_.Nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!scans_[i])
            continue;
        for (auto due = scans_[i]->Due(now); due > 0 && out_.Waiting() < Backlog; --due) {
            Queue(nodes[i].NextScan());
            scans_[i]->Sent(1);
        }
    }
    if (!flood_)
        return;
    for (auto due = flood_->Due(now); due > 0 && out_.Waiting() < Backlog; --due) {
        Queue(FloodTelegram(static_cast<std::uint32_t>(floodQueued_), o_.To, o_.Addresses.front(), o_.FloodCmd));
        flood_->Sent(1);
        if (++floodQueued_ == o_.Count) {
            floodEndsAt_ = out_.Queued;
            flood_.reset();
            return;
        }
    }
}

bool Runner::Write(double now)
{
    while (out_.Waiting() > 0 && !portFull_) {
        std::size_t n = out_.Waiting();
        if (bucket_)
            n = std::min<std::size_t>(n, bucket_->Available(now));
        if (n == 0)
            break;
        const auto w = write(pty_.Master, out_.Bytes.data() + out_.Head, n);
        if (w < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                portFull_ = true;
                break;
            }
            if (errno == EINTR)
                continue;
            Complain(Errno("cannot write to the port"));
            return false;
        }
        if (bucket_)
            bucket_->Spend(static_cast<std::uint64_t>(w));
        out_.Consume(static_cast<std::size_t>(w));
    }
    ReportWritten(now);
    return true;
}

void Runner::ReportWritten(double now)
{
    while (!out_.Telegrams.empty() && out_.Telegrams.front().first <= out_.Written) {
        ++tally_.Out;
        Print(now, Way::Out, out_.Telegrams.front().second);
        out_.Telegrams.pop_front();
    }
    if (floodEndsAt_ && *floodEndsAt_ <= out_.Written) {
        Say("ostrel-node: flood done, " + std::to_string(floodQueued_) + " telegrams");
        floodEndsAt_.reset();
    }
}

// The earliest moment something is due without the port saying a word.
std::optional<double> Runner::Wake(double now) const
{
    std::optional<double> wake;
    auto at = [&](double t) { wake = wake ? std::min(*wake, t) : t; };
    if (o_.Seconds)
        at(start_ + *o_.Seconds);
    if (o_.UnplugAfter)
        at(start_ + *o_.UnplugAfter);
    if (out_.Waiting() < Backlog) {
        for (const auto& scan : scans_)
            if (scan)
                at(now + scan->SecondsUntilNext(now));
        if (flood_)
            at(now + flood_->SecondsUntilNext(now));
    }
    if (bucket_ && out_.Waiting() > 0 && !portFull_) {
        auto bucket = *bucket_;
        at(now + bucket.SecondsUntil(now, out_.Waiting()));
    }
    return wake;
}

std::vector<std::string_view> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace

int main(int argc, char** argv)
{
    const auto args = Arguments(argc, argv);
    const auto parsed = ParseOptions(args);
    if (!parsed.Error.empty()) {
        Complain(parsed.Error + " (see --help)");
        return 2;
    }
    if (parsed.Parsed.Help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }

    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGPIPE, SIG_IGN);
    sigset_t ends;
    sigemptyset(&ends);
    sigaddset(&ends, SIGINT);
    sigaddset(&ends, SIGTERM);
    sigprocmask(SIG_BLOCK, &ends, nullptr);
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    return Runner(parsed.Parsed).Run();
}

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tap.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "cli.h"
#include "end_signals.h"
#include "line_capture.h"

namespace ostrel::tap {

namespace {

using namespace std::chrono_literals;

// A side that takes nothing for this long has a backlog this large at most
// before the tap stops reading from the other: the console's side then
// waits, as it would for a slow line.
constexpr std::size_t LongestBacklog = 65536;
// A direction quiet this long ends its run of noise; what is buffered is
// handed to the system at least this often.
constexpr auto QuietAfter = 50ms;
constexpr auto FlushEvery = 100ms;

void Say(const std::string& what) { cli::Complain(Program, what, 0); }

}  // namespace

void Outputs::Write(const std::vector<capture::Record>& records)
{
    for (const capture::Record& r : records) {
        if (file_)
            if (auto written = file_->Write(r); !written)
                StopFile(written.Error());
        if (text_)
            text_->Add(capture::RecordText(r));
    }
}

void Outputs::Flush()
{
    if (file_)
        if (auto flushed = file_->Flush(); !flushed)
            StopFile(flushed.Error());
    if (text_)
        text_->Flush();
}

void Outputs::Close()
{
    if (file_)
        if (auto closed = file_->Close(); !closed)
            Say("capture stopped: " + closed.Error());
    file_.reset();
    if (text_)
        text_->Close();
}

void Outputs::StopFile(const std::string& why)
{
    Say("capture stopped: " + why + "; the bytes go on");
    file_.reset();
}

Tap::Tap(const Options& options, Device device, std::optional<Pty> pty, Outputs outputs, LineFormat format)
    : options_(options), device_(std::move(device)), pty_(std::move(pty)), outputs_(std::move(outputs)), format_(format)
{
}

int Tap::Run()
{
    while (!cli::EndRequested() && lost_.empty() && Turn()) { }
    in_.Framing.Finish(records_);
    out_.Framing.Finish(records_);
    outputs_.Write(records_);
    outputs_.Close();
    if (!lost_.empty())
        return cli::Complain(Program, lost_);
    return cli::Done;
}

// One wait and what came of it; false once the device failed.
bool Tap::Turn()
{
    if (!Wait())
        return false;
    if (deviceWritable_ && !Drain(device_.Fd(), out_))
        return false;
    if (consoleWritable_)
        Drain(pty_->Master(), in_);
    if (deviceReadable_ && !FromDevice())
        return false;
    if (consoleReadable_)
        FromConsole();
    Tidy();
    return true;
}

// What to wait for on a side: reading only while the other side has room
// for what it sends on, writing while its own backlog waits.
short Tap::Events(const Way& from, const Way& to)
{
    short events = to.Backlog.size() < LongestBacklog ? POLLIN : 0;
    if (!from.Backlog.empty())
        events |= POLLOUT;
    return events;
}

bool Tap::Wait()
{
    std::array<pollfd, 2> fds{};
    fds[0] = {device_.Fd(), Events(out_, in_), 0};
    const nfds_t count = pty_ ? 2 : 1;
    if (pty_)
        fds[1] = {pty_->Master(), Events(in_, out_), 0};
    const auto until = UntilTidy();
    timespec timeout{};
    if (until) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*until).count();
        timeout = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    }
    const sigset_t waiting = cli::MaskWhileWaiting();
    const int ready = ::ppoll(fds.data(), count, until ? &timeout : nullptr, &waiting);
    if (ready < 0 && errno != EINTR) {
        lost_ = std::string("cannot wait for the line: ") + std::strerror(errno);
        return false;
    }
    const auto has = [&](std::size_t i, short e) { return ready > 0 && i < count && (fds[i].revents & e) != 0; };
    deviceReadable_ = has(0, POLLIN | POLLHUP | POLLERR);
    deviceWritable_ = has(0, POLLOUT);
    consoleReadable_ = has(1, POLLIN);
    consoleWritable_ = has(1, POLLOUT);
    return true;
}

bool Tap::FromDevice()
{
    std::array<std::uint8_t, 4096> chunk{};
    const ssize_t n = ::read(device_.Fd(), chunk.data(), chunk.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    if (n <= 0) {
        lost_ = device_.Route() + " lost: " + (n == 0 ? std::string("end of file") : std::strerror(errno));
        return false;
    }
    if (pty_)
        Pass(pty_->Master(), in_, chunk.data(), static_cast<std::size_t>(n));
    Record(in_, chunk.data(), static_cast<std::size_t>(n));
    return true;
}

// In packet mode every read is one packet: data after a zero byte, or a
// byte of flags alone, of which TIOCPKT_IOCTL says the settings changed.
void Tap::FromConsole()
{
    std::array<std::uint8_t, 4097> packet{};
    const auto n = pty_->Read(packet);
    if (!n || n.Value() == 0)
        return;
    if (packet[0] != TIOCPKT_DATA) {
        if ((packet[0] & TIOCPKT_IOCTL) != 0)
            ConsoleChangedSettings();
        return;
    }
    const std::size_t count = n.Value() - 1;
    if (!Pass(device_.Fd(), out_, packet.data() + 1, count))
        return;
    Record(out_, packet.data() + 1, count);
}

void Tap::ConsoleChangedSettings()
{
    termios line{};
    if (::tcgetattr(pty_->Slave(), &line) != 0)
        return;
    LineFormat others = format_;
    if (const auto configured = ConfiguredSettings(std::filesystem::path(options_.Link).parent_path()))
        if (auto f = FormatOf(*configured))
            others = f.Value();
    const LineFormat format = SpeedAndStopBits(line, others);
    if (format == format_)
        return;
    if (auto applied = device_.Apply(format); !applied) {
        Say(applied.Error());
        return;
    }
    format_ = format;
    Say("line set to " + FormatText(format_));
}

// Writes what the side takes now: how many bytes it took, or nothing when
// the write failed; a failed device is lost.
std::optional<std::size_t> Tap::WriteNow(int to, const std::uint8_t* bytes, std::size_t count)
{
    const ssize_t n = ::write(to, bytes, count);
    if (n >= 0 || errno == EAGAIN || errno == EINTR)
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    if (to == device_.Fd())
        lost_ = device_.Route() + " lost: " + std::strerror(errno);
    return std::nullopt;
}

// Writes what the side takes now and keeps the rest, behind what waits
// already; false once the device failed.
bool Tap::Pass(int to, Way& way, const std::uint8_t* bytes, std::size_t count)
{
    if (!way.Backlog.empty()) {
        way.Backlog.insert(way.Backlog.end(), bytes, bytes + count);
        return true;
    }
    const std::optional<std::size_t> taken = WriteNow(to, bytes, count);
    if (!taken)
        return to != device_.Fd();
    way.Backlog.insert(way.Backlog.end(), bytes + *taken, bytes + count);
    return true;
}

bool Tap::Drain(int to, Way& way)
{
    const std::optional<std::size_t> taken = WriteNow(to, way.Backlog.data(), way.Backlog.size());
    if (!taken)
        return to != device_.Fd();
    way.Backlog.erase(way.Backlog.begin(), way.Backlog.begin() + static_cast<std::ptrdiff_t>(*taken));
    return true;
}

void Tap::Record(Way& way, const std::uint8_t* bytes, std::size_t count)
{
    way.Framing.Take({bytes, count}, capture::Now(), records_);
    way.LastByte = Clock::now();
    way.Quiet = false;
    unflushed_ = true;
}

// Ends the noise runs of quiet directions, writes the records, and hands
// the outputs to the system now and then.
void Tap::Tidy()
{
    const auto now = Clock::now();
    for (Way* way : {&in_, &out_}) {
        if (!way->Quiet && now - way->LastByte >= QuietAfter) {
            way->Framing.Pause(records_);
            way->Quiet = true;
        }
    }
    outputs_.Write(records_);
    records_.clear();
    const bool quiet = in_.Quiet && out_.Quiet;
    if (unflushed_ && (quiet || now - lastFlush_ >= FlushEvery)) {
        outputs_.Flush();
        lastFlush_ = now;
        unflushed_ = false;
    }
}

// The next moment Tidy has something to do; none while all is quiet.
std::optional<Tap::Clock::duration> Tap::UntilTidy() const
{
    std::optional<Clock::time_point> due;
    const auto earliest = [&due](Clock::time_point at) { due = due ? std::min(*due, at) : at; };
    for (const Way* way : {&in_, &out_})
        if (!way->Quiet)
            earliest(way->LastByte + QuietAfter);
    if (unflushed_)
        earliest(lastFlush_ + FlushEvery);
    if (!due)
        return std::nullopt;
    return std::max(Clock::duration::zero(), *due - Clock::now());
}

}  // namespace ostrel::tap

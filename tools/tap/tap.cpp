// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tap.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "cli.h"
#include "ending_signals.h"
#include "line_capture.h"

namespace ostrel::tap {

namespace {

using namespace std::chrono_literals;

// A side that takes nothing for this long has a backlog this large at most
// before the tap stops reading from the other: the console's side then
// waits, as it would for a slow line.
constexpr std::size_t LongestBacklog = 65536;
// A direction quiet this long ends its run of noise; what is buffered is
// handed to the system at least every capture::FlushEvery.
constexpr auto QuietAfter = 50ms;
// A pseudo-terminal holds some KiB, a few tens at most: of what was passed
// to the console, all but this much has surely been read. While the rest
// may wait there, it is looked at this often.
constexpr std::size_t MostUnread = std::size_t{256} << 10;
constexpr auto LookAgainAfter = 10ms;

void Say(const std::string& what) { cli::Tell(Program, what); }

}  // namespace

Outputs::Outputs(std::optional<capture::PcapngWriter> file, std::optional<TextOutput> text) : text_(std::move(text))
{
    if (file)
        file_.emplace(std::move(*file), std::string(Program), "the bytes go on");
}

void Outputs::Write(const std::vector<capture::Record>& records)
{
    for (const capture::Record& r : records) {
        if (file_)
            file_->Write(r);
        if (text_)
            text_->Add(capture::RecordText(r));
    }
}

void Outputs::Flush()
{
    if (file_)
        file_->Flush();
    if (text_)
        text_->Flush();
}

void Outputs::Close()
{
    if (file_)
        file_->Close();
    if (text_)
        text_->Close();
}

Tap::Tap(const Options& options, SerialLine device, std::optional<Pty> pty, Outputs outputs, LineSettings format)
    : options_(options), device_(std::move(device)), pty_(std::move(pty)), outputs_(std::move(outputs)), format_(format)
{
}

int Tap::Run()
{
    while (!EndRequested() && lost_.empty() && Turn()) { }
    const std::string undelivered = Undelivered();
    in_.Framing.Finish(records_);
    out_.Framing.Finish(records_);
    outputs_.Write(records_);
    outputs_.Close();
    if (!undelivered.empty())
        Say(undelivered);
    if (!lost_.empty())
        return cli::Complain(Program, lost_);
    return cli::Done;
}

// One wait and what came of it; false once the device failed. What the
// console has read is recorded before what it sends after it.
bool Tap::Turn()
{
    if (!Wait())
        return false;
    if (pty_)
        RecordWhatWasRead();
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
    short events = to.Backlog.Size() < LongestBacklog ? POLLIN : 0;
    if (!from.Backlog.Empty())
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
    const sigset_t waiting = MaskWhileWaiting();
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
    const std::span bytes(chunk.data(), static_cast<std::size_t>(n));
    if (pty_)
        Pass(pty_->Master(), in_, bytes, capture::Now());
    else
        Record(in_, bytes, capture::Now());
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
    Pass(device_.Fd(), out_, std::span(packet).subspan(1, n.Value() - 1), capture::Now());
}

void Tap::ConsoleChangedSettings()
{
    termios line{};
    if (::tcgetattr(pty_->Slave(), &line) != 0)
        return;
    LineSettings others = format_;
    if (const auto configured = ConfiguredSettings(std::filesystem::path(options_.Link).parent_path()))
        if (auto f = SettableSettings(*configured))
            others = f.Value();
    const LineSettings format = SpeedAndStopBits(pty_->Slave(), line, others);
    if (format == format_)
        return;
    if (auto applied = device_.Apply(format); !applied) {
        Say(applied.Error());
        return;
    }
    format_ = format;
    Say("line set to " + SettingsText(format_));
}

// Writes what the side takes now: how many bytes it took, or nothing when
// the write failed; a failed device is lost.
std::optional<std::size_t> Tap::WriteNow(int to, std::span<const std::uint8_t> bytes)
{
    const ssize_t n = ::write(to, bytes.data(), bytes.size());
    if (n >= 0 || errno == EAGAIN || errno == EINTR)
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    if (to == device_.Fd())
        lost_ = device_.Route() + " lost: " + std::strerror(errno);
    return std::nullopt;
}

// Writes what the side takes now and keeps the rest, behind what waits
// already.
void Tap::Pass(int to, Way& way, std::span<const std::uint8_t> bytes, capture::Timestamp time)
{
    std::size_t taken = 0;
    if (way.Backlog.Empty())
        taken = WriteNow(to, bytes).value_or(0);
    Delivered(way, bytes.first(taken), time);
    way.Backlog.Append(bytes.subspan(taken), time);
}

bool Tap::Drain(int to, Way& way)
{
    const std::optional<std::size_t> taken = WriteNow(to, way.Backlog.Bytes());
    if (!taken)
        return to != device_.Fd();
    way.Backlog.TakeFront(*taken, [&](auto bytes, auto time) { Delivered(way, bytes, time); });
    return true;
}

// What the device took has reached it; what the pseudo-terminal took
// reaches the console once the console reads it.
void Tap::Delivered(Way& way, std::span<const std::uint8_t> bytes, capture::Timestamp time)
{
    if (&way == &in_)
        way.Unread.Append(bytes, time);
    else
        Record(way, bytes, time);
}

void Tap::Record(Way& way, std::span<const std::uint8_t> bytes, capture::Timestamp time)
{
    if (bytes.empty())
        return;
    way.Framing.Take(bytes, time, records_);
    way.LastByte = Clock::now();
    way.Quiet = false;
    unflushed_ = true;
}

// The bytes the console has read are recorded: all of them once nothing
// waits in the pseudo-terminal, else all but what it can hold.
void Tap::RecordWhatWasRead()
{
    if (in_.Unread.Empty())
        return;
    pollfd waiting{pty_->Slave(), POLLIN, 0};
    const bool allRead = ::poll(&waiting, 1, 0) == 0;
    const std::size_t read = allRead ? in_.Unread.Size() : in_.Unread.Size() - std::min(in_.Unread.Size(), MostUnread);
    in_.Unread.TakeFront(read, [this](auto bytes, auto time) { Record(in_, bytes, time); });
}

// What the console has not read when the tap ends is read here, so that it
// never gets it; how many bytes that was. The tap's own descriptor of the
// pseudo-terminal is made non-blocking, not the console's.
std::size_t Tap::TakeBackUnread()
{
    const int slave = pty_->Slave();
    ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
    std::array<std::uint8_t, 4096> chunk{};
    std::size_t taken = 0;
    while (true) {
        const ssize_t n = ::read(slave, chunk.data(), chunk.size());
        if (n > 0)
            taken += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            return taken;
    }
}

// At the end: what the console read of what was passed to it is recorded,
// and what it did not read, or what the far side never took, is not. The
// line that says how much, or nothing when every byte read was delivered.
std::string Tap::Undelivered()
{
    std::size_t toConsole = in_.Backlog.Size();
    if (pty_) {
        const std::size_t takenBack = TakeBackUnread();
        in_.Unread.TakeFront(in_.Unread.Size() - std::min(takenBack, in_.Unread.Size()),
                             [this](auto bytes, auto time) { Record(in_, bytes, time); });
        toConsole += takenBack;
    }
    const std::size_t toDevice = out_.Backlog.Size();
    std::string parts;
    if (toConsole > 0)
        parts = std::to_string(toConsole) + " bytes read from the device had not reached the console";
    if (toDevice > 0)
        parts += (parts.empty() ? "" : ", and ") + std::to_string(toDevice)
            + " bytes read from the console had not reached the device";
    return parts.empty() ? parts : "at the end, " + parts + "; they are not recorded";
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
    if (unflushed_ && (quiet || now - lastFlush_ >= capture::FlushEvery)) {
        outputs_.Flush();
        lastFlush_ = now;
        unflushed_ = false;
    }
}

// The next moment Tidy has something to do; none while all is quiet and
// the console has read all that was passed to it.
std::optional<Tap::Clock::duration> Tap::UntilTidy() const
{
    std::optional<Clock::time_point> due;
    const auto earliest = [&due](Clock::time_point at) { due = due ? std::min(*due, at) : at; };
    for (const Way* way : {&in_, &out_})
        if (!way->Quiet)
            earliest(way->LastByte + QuietAfter);
    if (unflushed_)
        earliest(lastFlush_ + capture::FlushEvery);
    if (!in_.Unread.Empty())
        earliest(Clock::now() + LookAgainAfter);
    if (!due)
        return std::nullopt;
    return std::max(Clock::duration::zero(), *due - Clock::now());
}

}  // namespace ostrel::tap

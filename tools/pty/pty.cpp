// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace ostrel {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so call it directly after the failed call, before another one can change it.
Failure Errno(const std::string& what) { return {what + ": " + std::strerror(errno)}; }

int MillisecondsUntil(Clock::time_point deadline)
{
    // A passed deadline gives 0, never a negative number, which poll would take as waiting without
    // end.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// True also on a hang-up or an error, which poll reports unasked; false on timeout and when a
// signal interrupts the wait.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    pollfd waiting{fd, events, 0};
    return ::poll(&waiting, 1, MillisecondsUntil(deadline)) > 0;
}

// One read or write on the non-blocking master, again when a signal cut
// into it: the bytes moved, 0 when the line would block.
template <typename Call>
Result<std::size_t> Transfer(Call call, const char* failure)
{
    while (true) {
        const ssize_t n = call();
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return std::size_t{0};
        if (errno != EINTR)
            return Errno(failure);
    }
}

// Children the tests start must not hold the line open behind their back.
void CloseOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// Raw mode turns off echo, line editing and newline translation, so binary bytes such as 0x0D pass
// unchanged. The device name serves the messages only.
Result<> MakeRaw(int fd, const std::string& device)
{
    termios raw{};
    if (::tcgetattr(fd, &raw) != 0)
        return Errno("cannot read the settings of " + device);
    ::cfmakeraw(&raw);
    if (::tcsetattr(fd, TCSANOW, &raw) != 0)
        return Errno("cannot set " + device + " raw");
    return {};
}

}  // namespace

Result<Pty> Pty::Open()
{
    // Each early return below destroys this object, which closes whatever was opened so far.
    Pty pty;
    pty.master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master_ < 0)
        return Errno("cannot open a pseudo-terminal");
    CloseOnExec(pty.master_);
    std::array<char, 128> name{};
    if (::grantpt(pty.master_) != 0 || ::unlockpt(pty.master_) != 0
        || ::ptsname_r(pty.master_, name.data(), name.size()) != 0)
        return Errno("cannot unlock the pseudo-terminal");
    pty.slaveName_ = name.data();
    // The slave stays open here too, so the master does not see a hang-up whenever the program at
    // the other end closes its side.
    pty.slave_ = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slave_ < 0)
        return Errno("cannot open " + pty.slaveName_);
    if (auto raw = MakeRaw(pty.slave_, pty.slaveName_); !raw)
        return Failure{raw.Error()};
    // Transfer depends on this: a blocking master would stall in read or write instead of
    // reporting 0 bytes.
    if (::fcntl(pty.master_, F_SETFL, ::fcntl(pty.master_, F_GETFL) | O_NONBLOCK) != 0)
        return Errno("cannot make the pseudo-terminal non-blocking");
    return pty;
}

// The source is left with -1 and an empty link, so its destructor neither closes the descriptors
// nor removes the link.
Pty::Pty(Pty&& other) noexcept
    : master_(std::exchange(other.master_, -1)), slave_(std::exchange(other.slave_, -1)),
      slaveName_(std::move(other.slaveName_)), link_(std::exchange(other.link_, {}))
{
}

Pty& Pty::operator=(Pty&& other) noexcept
{
    if (this != &other) {
        // Releases the old descriptors and link before they are overwritten; the check above keeps
        // a self-assignment from closing its own port.
        Close();
        master_ = std::exchange(other.master_, -1);
        slave_ = std::exchange(other.slave_, -1);
        slaveName_ = std::move(other.slaveName_);
        link_ = std::exchange(other.link_, {});
    }
    return *this;
}

Pty::~Pty() { Close(); }

Result<> Pty::Publish(const std::filesystem::path& path)
{
    struct stat st { };
    // lstat looks at the link itself, so a leftover link is found and replaced even if its target
    // is gone.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return Failure{path.string() + " exists and is not a symbolic link; it is left alone"};
        if (::unlink(path.c_str()) != 0)
            return Errno("cannot remove the old link " + path.string());
    }
    if (::symlink(slaveName_.c_str(), path.c_str()) != 0)
        return Errno("cannot create the link " + path.string());
    // Remembered only once the link exists, so RemoveLink has nothing to do after a failed
    // attempt.
    link_ = path;
    return {};
}

Result<std::size_t> Pty::Write(std::span<const std::uint8_t> bytes) const
{
    return Transfer([&] { return ::write(master_, bytes.data(), bytes.size()); }, "cannot write to the port");
}

Result<std::size_t> Pty::Read(std::span<std::uint8_t> into) const
{
    return Transfer([&] { return ::read(master_, into.data(), into.size()); }, "cannot read from the port");
}

// One deadline covers all the waiting, not each write. On false, part of the bytes may already
// have gone out.
bool Pty::WriteAll(std::string_view bytes, std::chrono::milliseconds within) const
{
    const auto deadline = Clock::now() + within;
    auto rest = std::as_bytes(std::span(bytes.data(), bytes.size()));
    while (!rest.empty()) {
        const auto n = Write({reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()});
        if (!n)
            return false;
        rest = rest.subspan(n.Value());
        // Waits only when the port took nothing; after a partial write the rest is tried at once.
        if (!rest.empty() && n.Value() == 0 && !WaitFor(master_, POLLOUT, deadline))
            return false;
    }
    return true;
}

std::string Pty::ReadFor(std::size_t count, std::chrono::milliseconds within) const
{
    const auto deadline = Clock::now() + within;
    std::string received;
    std::array<std::uint8_t, 4096> chunk{};
    while (received.size() < count && WaitFor(master_, POLLIN, deadline)) {
        // Never asks for more than is missing, so later bytes stay for the next read: for 5,000
        // the chunks are at most 4,096, then 904.
        const auto n = Read(std::span(chunk).first(std::min(chunk.size(), count - received.size())));
        if (!n || n.Value() == 0)
            break;
        received.append(reinterpret_cast<const char*>(chunk.data()), n.Value());
    }
    return received;
}

// Closes the master alone; the slave and the link stay until Close. The -1 makes a repeated call
// do nothing.
void Pty::HangUp()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

// May run twice, as when the destructor follows an explicit call: each step resets what it
// released.
void Pty::Close()
{
    if (slave_ >= 0)
        ::close(slave_);
    slave_ = -1;
    HangUp();
    RemoveLink();
}

// Someone may have put their own link there meanwhile; that one stays.
void Pty::RemoveLink()
{
    if (link_.empty())
        return;
    std::array<char, 256> target{};
    const auto n = ::readlink(link_.c_str(), target.data(), target.size() - 1);
    // readlink adds no terminating zero, so its returned length bounds the comparison. The link
    // goes only if it still names this slave.
    if (n >= 0 && std::string_view(target.data(), static_cast<std::size_t>(n)) == slaveName_)
        ::unlink(link_.c_str());
    link_.clear();
}

}  // namespace ostrel

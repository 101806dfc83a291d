// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "any_speed.h"
#include "port_refusal.h"
#include "port_target.h"

namespace ostrel {

namespace {

// Opens, locks and sets up serial devices through termios, and writes to them against a deadline.
// SerialLine::Open hands out a line only after the refusal check, the terminal check and both lock
// checks have passed; framing comes later, through Apply, so a device held by another program
// keeps its settings. SerialLine owns its descriptor, while ApplyRawLine, DeadDeviceReason and
// HandOver borrow one and never close it. HandOver needs a non-blocking descriptor, as Open makes,
// or a write could wait past the deadline.
struct Speed {
    std::int32_t Baud;
    speed_t Code;
};

constexpr std::array Speeds{
    Speed{50, B50},           Speed{75, B75},           Speed{110, B110},         Speed{134, B134},
    Speed{150, B150},         Speed{200, B200},         Speed{300, B300},         Speed{600, B600},
    Speed{1200, B1200},       Speed{1800, B1800},       Speed{2400, B2400},       Speed{4800, B4800},
    Speed{9600, B9600},       Speed{19200, B19200},     Speed{38400, B38400},     Speed{57600, B57600},
    Speed{115200, B115200},   Speed{230400, B230400},   Speed{460800, B460800},   Speed{500000, B500000},
    Speed{576000, B576000},   Speed{921600, B921600},   Speed{1000000, B1000000}, Speed{1152000, B1152000},
    Speed{1500000, B1500000}, Speed{2000000, B2000000}, Speed{2500000, B2500000}, Speed{3000000, B3000000},
    Speed{3500000, B3500000}, Speed{4000000, B4000000},
};

// CMSPAR makes the parity bit constant instead of computed, and PARODD then picks its value: set
// for mark (1), clear for space (0).
tcflag_t ParityFlags(Parity parity)
{
    switch (parity) {
    case Parity::Even: return PARENB;
    case Parity::Odd: return PARENB | PARODD;
    case Parity::Mark: return PARENB | CMSPAR | PARODD;
    case Parity::Space: return PARENB | CMSPAR;
    default: return 0;
    }
}

tcflag_t SizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

}  // namespace

Result<LineSettings> SettableSettings(std::string_view settings)
{
    auto parsed = ParseSettingsText(settings);
    if (!parsed)
        return parsed;
    // ParseSettingsText accepts 1.5, but termios has only the CSTOPB flag, which chooses between
    // one and two stop bits.
    if (parsed.Value().StopBits == StopBits::OneAndHalf)
        return Failure{"settings \"" + std::string(settings) + "\": 1.5 stop bits are not supported on this system"};
    return parsed;
}

std::optional<speed_t> SpeedCode(std::int32_t baud)
{
    const auto found = std::ranges::find(Speeds, baud, &Speed::Baud);
    return found == Speeds.end() ? std::nullopt : std::optional(found->Code);
}

Result<SerialLine> SerialLine::Open(const std::string& path, bool listen)
{
    std::error_code error;
    // With every link resolved, the refusal check, the open and the lock checks below all speak of
    // the same device file.
    const std::filesystem::path device = std::filesystem::canonical(path, error);
    if (error)
        return Failure{path + ": " + std::strerror(ENOENT)};
    const std::string route = device == path ? path : path + " → " + device.string();
    // Before an open, which could already change what a terminal's owner
    // sees.
    if (const auto refusal = PortRefusal(path, device))
        return Failure{route + ": " + refusal->Message};
    // O_NOCTTY keeps the device from becoming this process's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier. O_CLOEXEC matters for the lock as well: a
    // descriptor inherited by a started program would keep it held.
    const int fd = ::open(device.c_str(), (listen ? O_RDONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failure{route + ": " + RefusalText(errno, device)};
    // From here on opened owns the descriptor, so each failure return below closes it and thereby
    // gives up the lock.
    SerialLine opened(fd, route);
    if (!::isatty(fd))
        return Failure{route + ": not a serial port"};
    if (!LockDevice(fd))
        return Failure{route + ": " + HeldText(device)};
    if (const std::string held = LockFileHeldText(device); !held.empty())
        return Failure{route + ": " + held};
    ::ioctl(fd, TIOCEXCL);
    return opened;
}

// The source is left with -1, which its destructor skips; otherwise the descriptor would be closed
// twice.
SerialLine::SerialLine(SerialLine&& other) noexcept : fd_(std::exchange(other.fd_, -1)), route_(std::move(other.route_))
{
}

SerialLine::~SerialLine()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Result<> SerialLine::Apply(const LineSettings& settings) const
{
    if (auto applied = ApplyRawLine(fd_, settings); !applied)
        return Failure{route_ + ": " + applied.Error()};
    return {};
}

Result<> ApplyRawLine(int fd, const LineSettings& settings)
{
    termios line{};
    if (::tcgetattr(fd, &line) != 0)
        return Failure{std::string("cannot read the line's settings: ") + std::strerror(errno)};
    ::cfmakeraw(&line);
    // The size is a field of several bits, not one flag, and cfmakeraw has just set it to CS8.
    // Without clearing it, adding CS7 would still leave CS8.
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a device that never raises it still works; CREAD turns
    // the receiver on.
    line.c_cflag |= CLOCAL | CREAD | SizeFlag(settings.DataBits) | ParityFlags(settings.Parity);
    if (settings.StopBits == StopBits::Two)
        line.c_cflag |= CSTOPB;
    // With both at 0 a read returns at once with whatever has arrived, and an idle line may read
    // as 0 bytes.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    // A rate without a B constant is set after the rest, by its number.
    const auto speed = SpeedCode(settings.BaudRate);
    // The order of the tests is the order of the work. 9600 has a code, which goes into the
    // structure before tcsetattr; 250000 has none, so tcsetattr sets the framing with the old
    // speed and SetAnySpeed follows.
    if ((speed && ::cfsetspeed(&line, *speed) != 0) || ::tcsetattr(fd, TCSANOW, &line) != 0
        || (!speed && !SetAnySpeed(fd, settings.BaudRate)))
        return Failure{"cannot set " + SettingsText(settings) + ": " + std::strerror(errno)};
    return {};
}

std::optional<std::string> DeadDeviceReason(int fd)
{
    char byte;
    errno = 0;
    // A negative descriptor counts as a byte read, so it yields no reason. Since 0 bytes is taken
    // for a hang-up, ask only after poll has reported a failure.
    const ssize_t got = fd >= 0 ? ::read(fd, &byte, 1) : 1;
    if (got == 0)
        return "Hang-up: end of file on the device";
    if (got < 0 && errno != EAGAIN)
        return std::strerror(errno);
    return std::nullopt;
}

namespace {

// How many bytes the system took before the time was up, and why not all.
std::size_t HandedOver(int fd, std::string_view bytes, std::string& reason)
{
    // The deadline is fixed once for the whole text, so slow progress does not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HandOverTimeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        // EAGAIN means the system's buffer is full and EINTR that a signal came; both go on to the
        // wait below and then try again.
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            reason = std::strerror(errno);
            break;
        }
        // Rounded up, so that 0.4 ms left waits 1 ms instead of counting as no time at all.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd writable{fd, POLLOUT, 0};
        // Only a result of 0 is a timeout. After an interrupted wait or an error event the loop
        // writes again, and that write reports the device's own error.
        if (left.count() <= 0 || ::poll(&writable, 1, static_cast<int>(left.count())) == 0) {
            reason = "Operation timed out";
            break;
        }
    }
    return done;
}

}  // namespace

SerialStatus HandOver(int fd, std::string_view bytes, const std::string& route)
{
    std::string reason;
    const std::size_t done = HandedOver(fd, bytes, reason);
    // An empty text ends here as a success, so a count of 0 below does mean a failure.
    if (done == bytes.size())
        return {};
    const std::string detail = route + ": " + reason;
    if (done == 0)
        return {WriteFailed, reason, detail};
    const std::string part = std::to_string(done) + " of " + std::to_string(bytes.size()) + " bytes";
    return {PartlySent, reason + "; " + part + " had gone out", detail};
}

}  // namespace ostrel

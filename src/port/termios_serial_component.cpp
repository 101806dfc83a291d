// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "termios_serial_component.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "kept_link.h"
#include "port_refusal.h"
#include "port_target.h"
#include "serial_line.h"

namespace ostrel {

namespace {

SerialStatus SystemFailure(int number, const std::string& route, const std::string& reason)
{
    return {number, FailureDescription(number), route + ": " + reason};
}

}  // namespace

TermiosSerialComponent::~TermiosSerialComponent() { Close(); }

SerialStatus TermiosSerialComponent::SetCommPort(std::int16_t port)
{
    if (PortOpen())
        return AlreadyOpen();
    commPort_ = port;
    return port < 1 ? Unavailable("port " + std::to_string(port) + " names no device") : SerialStatus{};
}

std::int16_t TermiosSerialComponent::CommPort() const { return commPort_; }

SerialStatus TermiosSerialComponent::SetSettings(std::string_view settings)
{
    const auto parsed = ParseSettingsText(settings);
    if (!parsed)
        return InvalidValue(parsed.Error());
    if (PortOpen()) {
        SerialStatus status = ApplyLine(parsed.Value());
        if (!status.Ok()) {
            ApplyLine(settings_);
            return status;
        }
    }
    settings_ = parsed.Value();
    return {};
}

// The line never has flow control: the console's bus has none.
SerialStatus TermiosSerialComponent::SetHandshaking(int mode) { return mode != 0 ? InvalidValue() : SerialStatus{}; }

SerialStatus TermiosSerialComponent::SetInputLen(int length)
{
    if (length < 0)
        return InvalidValue();
    inputLen_ = length;
    return {};
}

// The tool asks for bytes when it wants them, so a threshold has nothing to
// trigger.
SerialStatus TermiosSerialComponent::SetRThreshold(int threshold)
{
    return threshold < 0 ? InvalidValue() : SerialStatus{};
}

SerialStatus TermiosSerialComponent::SetDTREnable(bool enable)
{
    dtr_ = enable;
    return PortOpen() ? ApplyModemLines() : SerialStatus{};
}

SerialStatus TermiosSerialComponent::SetRTSEnable(bool enable)
{
    rts_ = enable;
    return PortOpen() ? ApplyModemLines() : SerialStatus{};
}

SerialStatus TermiosSerialComponent::SetPortOpen(bool open)
{
    if (!open) {
        Close();
        return {};
    }
    if (PortOpen())
        return AlreadyOpen();
    SerialStatus opened = OpenDevice();
    if (opened.Number == DeviceUnavailable && !entry_.empty())
        opened.Detail += KeptLinkNote(entry_);
    return opened;
}

bool TermiosSerialComponent::PortOpen() const { return fd_ >= 0; }

std::optional<PortLoss> TermiosSerialComponent::TakeLoss() { return std::exchange(loss_, std::nullopt); }

int TermiosSerialComponent::InBufferCount()
{
    if (!PortOpen())
        return 0;
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting <= 0) {
        LoseIfHungUp();
        return 0;
    }
    return waiting;
}

std::string TermiosSerialComponent::Input()
{
    const int waiting = InBufferCount();
    if (waiting == 0)
        return {};
    std::string bytes(static_cast<std::size_t>(inputLen_ > 0 && inputLen_ < waiting ? inputLen_ : waiting), '\0');
    const ssize_t got = ::read(fd_, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

SerialStatus TermiosSerialComponent::SetOutput(std::string_view bytes)
{
    if (!PortOpen())
        return {PortNotOpen, "Port is not open"};
    return HandOver(fd_, bytes, route_);
}

void TermiosSerialComponent::DiscardInput()
{
    if (PortOpen())
        ::tcflush(fd_, TCIFLUSH);
}

// The device is locked before its line is set: under a terminal program
// that holds it, setting it would change the line that program uses. The
// resolved device is opened, not the link, so that two programs that reach
// one adapter through different links see each other's lock.
SerialStatus TermiosSerialComponent::OpenDevice()
{
    const PortTarget target = ResolvePortTarget(commPort_);
    route_ = target.Route;
    entry_ = target.Entry;
    if (SerialStatus refused = TargetRefusal(target); !refused.Ok())
        return refused;
    fd_ = ::open(target.Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return Unavailable(route_ + ": " + RefusalText(errno, target.Device));
    if (!LockDevice(fd_)) {
        Close();
        return Unavailable(route_ + ": " + HeldText(target.Device));
    }
    if (const std::string held = LockFileHeldText(target.Device); !held.empty()) {
        Close();
        return Unavailable(route_ + ": " + held);
    }
    if (!::isatty(fd_)) {
        Close();
        return Unavailable(route_ + ": " + OpenFault(target.Device));
    }
    // No other program opens the device meanwhile, unless it runs as root.
    ::ioctl(fd_, TIOCEXCL);
    pseudoTerminal_ = IsPseudoTerminal(target.Device);
    int lines = 0;
    noModemLines_ = ::ioctl(fd_, TIOCMGET, &lines) != 0;
    SerialStatus status = ApplyLine(settings_);
    if (status.Ok())
        status = ApplyModemLines();
    if (!status.Ok())
        Close();
    return status;
}

// A pseudo-terminal keeps 8 data bits without parity whatever it is told;
// without a line the framing changes nothing: bytes pass whole.
SerialStatus TermiosSerialComponent::ApplyLine(const LineSettings& settings)
{
    LineSettings line = settings;
    if (pseudoTerminal_) {
        line.DataBits = 8;
        line.Parity = Parity::None;
    }
    if (settings.StopBits == StopBits::OneAndHalf)
        return SystemFailure(CommStateFailed, route_, "1.5 stop bits are not supported on this system");
    if (auto applied = ApplyRawLine(fd_, line); !applied)
        return SystemFailure(CommStateFailed, route_, applied.Error());
    return {};
}

// Without modem lines there is no DTR or RTS to set; the port works
// without them.
SerialStatus TermiosSerialComponent::ApplyModemLines()
{
    if (noModemLines_)
        return {};
    const int dtr = TIOCM_DTR;
    const int rts = TIOCM_RTS;
    if (::ioctl(fd_, dtr_ ? TIOCMBIS : TIOCMBIC, &dtr) == 0 && ::ioctl(fd_, rts_ ? TIOCMBIS : TIOCMBIC, &rts) == 0)
        return {};
    // A driver may tell the lines' state and still have none to set.
    if (errno == ENOTTY || errno == EINVAL) {
        noModemLines_ = true;
        return {};
    }
    return SystemFailure(ModemLinesFailed, route_, std::strerror(errno));
}

void TermiosSerialComponent::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// A terminal whose far end hung up, or a device that failed, polls as such
// once nothing is left to read; its loss is told once, and the port closes.
void TermiosSerialComponent::LoseIfHungUp()
{
    pollfd device{fd_, POLLIN, 0};
    if (::poll(&device, 1, 0) <= 0 || (device.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0)
        return;
    loss_ = PortLoss{route_, DeadDeviceReason(fd_).value_or("the device failed"), entry_};
    Close();
}

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt_serial_component.h"

#include "kept_link.h"
#include "lock_file.h"
#include "port_refusal.h"
#include "serial_line.h"

#include <string>
#include <utility>

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ostrel {

namespace {

// Why QSerialPort::open can fail when the device cannot be had: missing,
// denied, locked by another program (reported as a permission error), or a
// device that is no terminal at all (its line settings cannot be read).
bool MeansDeviceUnavailable(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
    case QSerialPort::UnsupportedOperationError: return true;
    default: return false;
    }
}

QSerialPort::Parity QtParity(Parity parity)
{
    switch (parity) {
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Mark: return QSerialPort::MarkParity;
    case Parity::Space: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

// 1.5 stop bits are refused before a port is asked for them.
QSerialPort::StopBits QtStopBits(StopBits stopBits)
{
    return stopBits == StopBits::Two ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

// Other terminal programs take an advisory lock on the device they use,
// and see this one's in turn. QSerialPort's own lock file is seen only by
// programs that use QSerialPort.
bool LockDevice(QSerialPort& port) { return ostrel::LockDevice(static_cast<int>(port.handle())); }

// The lock asked for before QSerialPort opens the device: its open sets
// the line's speed and mode at once, and under a terminal program that
// holds the device that would change the line it is using. The probe keeps
// the lock until the port's own descriptor has taken it over. A device the
// probe cannot open is left to QSerialPort's open, which says why.
class LockProbe {
public:
    explicit LockProbe(const std::string& device)
    {
        fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0)
            heldElsewhere_ = !ostrel::LockDevice(fd_);
    }
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;
    ~LockProbe()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool HeldElsewhere() const { return heldElsewhere_; }

    bool HandTo(QSerialPort& port)
    {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_UN);
        return LockDevice(port);
    }

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
};

// The lock file QSerialPort found in its way is the one thing that OpenFault
// cannot see from outside.
std::string WhyNotOpened(const std::string& device)
{
    const std::string lock = HeldByLockFile(device);
    return lock.empty() ? OpenFault(device) : lock;
}

}  // namespace

QtSerialComponent::QtSerialComponent(QObject* parent, DeviceTest isPseudoTerminal)
    : QObject(parent), isPseudoTerminal_(std::move(isPseudoTerminal))
{
    // A full buffer stops QSerialPort reading from the device until the
    // program takes bytes, so a sender faster than the console is held back
    // by the pseudo-terminal's flow control, or on a real line loses bytes
    // in the driver, instead of growing this process's memory.
    port_.setReadBufferSize(ReadBufferBytes);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialComponent::OnError);
}

SerialStatus QtSerialComponent::SetCommPort(std::int16_t port)
{
    if (port_.isOpen())
        return AlreadyOpen();
    commPort_ = port;
    return port < 1 ? Unavailable("port " + std::to_string(port) + " names no device") : SerialStatus{};
}

std::int16_t QtSerialComponent::CommPort() const { return commPort_; }

SerialStatus QtSerialComponent::SetSettings(std::string_view settings)
{
    const auto parsed = ParseSettingsText(settings);
    if (!parsed)
        return InvalidValue(parsed.Error());
    if (port_.isOpen()) {
        SerialStatus status = ApplyLineSettings(parsed.Value());
        if (!status.Ok()) {
            // Part of the new settings may have reached the line; the old
            // ones stay in force, so the line goes back to them.
            ApplyLineSettings(settings_);
            return status;
        }
    }
    settings_ = parsed.Value();
    return {};
}

SerialStatus QtSerialComponent::SetHandshaking(int mode)
{
    if (mode != 0)
        return InvalidValue();
    return port_.isOpen() ? ApplyFlowControl() : SerialStatus{};
}

SerialStatus QtSerialComponent::SetInputLen(int length)
{
    if (length < 0)
        return InvalidValue();
    inputLen_ = length;
    return {};
}

// The program polls InBufferCount, so a threshold has nothing to trigger.
SerialStatus QtSerialComponent::SetRThreshold(int threshold) { return threshold < 0 ? InvalidValue() : SerialStatus{}; }

SerialStatus QtSerialComponent::SetDTREnable(bool enable)
{
    dtr_ = enable;
    return port_.isOpen() ? ApplyModemLines() : SerialStatus{};
}

SerialStatus QtSerialComponent::SetRTSEnable(bool enable)
{
    rts_ = enable;
    return port_.isOpen() ? ApplyModemLines() : SerialStatus{};
}

SerialStatus QtSerialComponent::SetPortOpen(bool open)
{
    if (!open) {
        port_.close();
        return {};
    }
    if (port_.isOpen())
        return AlreadyOpen();
    SerialStatus opened = OpenDevice();
    if (opened.Number == DeviceUnavailable && !entry_.empty())
        opened.Detail += KeptLinkNote(entry_);
    return opened;
}

bool QtSerialComponent::PortOpen() const { return port_.isOpen(); }

std::optional<PortLoss> QtSerialComponent::TakeLoss() { return std::exchange(loss_, std::nullopt); }

int QtSerialComponent::InBufferCount() { return port_.isOpen() ? static_cast<int>(port_.bytesAvailable()) : 0; }

std::string QtSerialComponent::Input()
{
    if (!port_.isOpen())
        return {};
    return (inputLen_ > 0 ? port_.read(inputLen_) : port_.readAll()).toStdString();
}

// QSerialPort takes bytes through a read notifier of its own, a child of
// the port, whenever the event loop runs; held, the notifiers that take
// them are off, and the bytes wait in the system as during a sleep.
void QtSerialComponent::HoldReception(bool held)
{
    if (!held) {
        ReleaseReception();
        return;
    }
    for (QSocketNotifier* notifier : port_.findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled()) {
            notifier->setEnabled(false);
            held_.emplace_back(notifier);
        }
    }
}

void QtSerialComponent::ReleaseReception()
{
    for (const QPointer<QSocketNotifier>& notifier : std::exchange(held_, {})) {
        if (notifier)
            notifier->setEnabled(true);
    }
}

void QtSerialComponent::DiscardInput()
{
    if (port_.isOpen())
        port_.clear(QSerialPort::Input);
}

SerialStatus QtSerialComponent::SetOutput(std::string_view bytes)
{
    if (!port_.isOpen())
        return {PortNotOpen, "Port is not open"};
    // Straight to the device: bytes the system does not take in time are
    // then never queued. QSerialPort would keep them and send them whenever
    // the line drained, and clearing its queue flushes the system's as well,
    // telegrams already reported as sent included.
    return HandOver(static_cast<int>(port_.handle()), bytes, route_);
}

// The device is opened with the line settings QSerialPort already holds and
// only then given the stored ones, so a failure of the open itself always
// means the device, and a refused setting is told apart from it. The
// resolved device is opened, not the link: QSerialPort names its lock file
// after the path it opens, and two programs that reach one adapter through
// different links must see each other.
SerialStatus QtSerialComponent::OpenDevice()
{
    const PortTarget target = ResolvePortTarget(commPort_);
    route_ = target.Route;
    entry_ = target.Entry;
    // QSerialPort's open reads the lock path.
    if (SerialStatus refused = TargetRefusal(target); !refused.Ok())
        return refused;
    LockProbe lock(target.Device);
    if (lock.HeldElsewhere())
        return Unavailable(route_ + ": " + HeldText(target.Device));
    port_.setPortName(QFile::decodeName(QByteArray::fromStdString(target.Device)));
    port_.clearError();
    if (!port_.open(QIODevice::ReadWrite)) {
        if (MeansDeviceUnavailable(port_.error()))
            return Unavailable(route_ + ": " + WhyNotOpened(target.Device));
        return PlatformFailure(PortOpenFailed);
    }
    if (!lock.HandTo(port_)) {
        port_.close();
        return Unavailable(route_ + ": " + HeldText(target.Device));
    }
    pseudoTerminal_ = isPseudoTerminal_(target.Device);
    noModemLines_ = HasNoModemLines();
    return ApplyStoredSettings();
}

// The stored settings, given to the device just opened; it is closed again
// when it refuses one.
SerialStatus QtSerialComponent::ApplyStoredSettings()
{
    SerialStatus status = ApplyLineSettings(settings_);
    if (status.Ok())
        status = ApplyFlowControl();
    if (status.Ok())
        status = ApplyModemLines();
    if (!status.Ok())
        port_.close();
    return status;
}

// A serial device always has modem lines to ask for; a pseudo-terminal has
// none, and some adapters' drivers do not answer the question either.
bool QtSerialComponent::HasNoModemLines()
{
    port_.clearError();
    port_.pinoutSignals();
    return port_.error() == QSerialPort::UnsupportedOperationError;
}

SerialStatus QtSerialComponent::ApplyLineSettings(const LineSettings& settings)
{
    // Terminals here know one or two stop bits only, and QSerialPort would
    // quietly send one where 1.5 was asked for.
    if (settings.StopBits == StopBits::OneAndHalf) {
        return {CommStateFailed, FailureDescription(CommStateFailed),
                route_ + ": 1.5 stop bits are not supported on this system"};
    }
    port_.clearError();
    if (!port_.setBaudRate(settings.BaudRate) || !port_.setStopBits(QtStopBits(settings.StopBits)))
        return PlatformFailure(CommStateFailed);
    // A pseudo-terminal stays at 8 data bits without parity whatever it is
    // told, and the C library reports that as a refusal. Without a line the
    // framing changes nothing: bytes pass whole.
    const bool dataBitsSet = port_.setDataBits(static_cast<QSerialPort::DataBits>(settings.DataBits));
    const bool paritySet = port_.setParity(QtParity(settings.Parity));
    if (!pseudoTerminal_ && !(dataBitsSet && paritySet))
        return PlatformFailure(CommStateFailed);
    return {};
}

SerialStatus QtSerialComponent::ApplyFlowControl()
{
    port_.clearError();
    if (!port_.setFlowControl(QSerialPort::NoFlowControl))
        return PlatformFailure(CommStateFailed);
    return {};
}

// Without modem lines there is no DTR or RTS to set; the port works
// without them.
SerialStatus QtSerialComponent::ApplyModemLines()
{
    if (noModemLines_)
        return {};
    port_.clearError();
    if (port_.setDataTerminalReady(dtr_) && port_.setRequestToSend(rts_))
        return {};
    // A driver may tell the lines' state and still have none to set.
    if (port_.error() == QSerialPort::UnsupportedOperationError) {
        noModemLines_ = true;
        return {};
    }
    return PlatformFailure(ModemLinesFailed);
}

SerialStatus QtSerialComponent::PlatformFailure(int number)
{
    const std::string reason = port_.errorString().toStdString();
    return {number, FailureDescription(number), route_.empty() ? reason : route_ + ": " + reason};
}

// QSerialPort's error text may stem from a later call than the failed read
// (a stale "No such file or directory"); a read of the dead device itself
// gives the system's own answer: an error, or the end of file of a terminal
// whose far end hung up. The port closes next, so no byte is lost by asking.
std::string QtSerialComponent::LossReason()
{
    return DeadDeviceReason(static_cast<int>(port_.handle())).value_or(port_.errorString().toStdString());
}

// Once the device is gone QSerialPort reports a read error on every turn of
// the event loop until the port is closed, which would keep a core busy.
void QtSerialComponent::OnError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!port_.isOpen())
        return;
    loss_ = PortLoss{route_, LossReason(), entry_};
    port_.close();
}

}  // namespace ostrel

#include "qt_serial_component.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <QDeadlineTimer>
#include <QFile>

#include "port_device.h"

namespace ostrel {

namespace {

// Bytes the operating system has not taken by then count as not sent.
constexpr int HandOverTimeoutMs = 2000;

// Failure numbers of this component beyond those the program relies on.
constexpr int PortOpenFailed = 8010;    // the device was there but could not be opened
constexpr int ModemLinesFailed = 8012;  // DTR or RTS could not be set

SerialStatus Unavailable() { return {DeviceUnavailable, "Device unavailable"}; }
SerialStatus InvalidValue() { return {InvalidPropertyValue, "Invalid property value"}; }
SerialStatus AlreadyOpen() { return {PortAlreadyOpen, "Port already open"}; }

// The real device behind the port's path. QSerialPort names its lock file
// after the path it opens, so only the resolved device makes two programs
// that reach one adapter through different links see each other.
std::optional<QString> SerialDevice(std::int16_t port)
{
    const std::string path = PortDevicePath(port);
    if (path.empty())
        return std::nullopt;
#ifdef _WIN32
    return QString::fromStdString(path);
#else
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_character_file(device, error))
        return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(device.string()));
#endif
}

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

}  // namespace

QtSerialComponent::QtSerialComponent(QObject* parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialComponent::OnError);
}

SerialStatus QtSerialComponent::SetCommPort(std::int16_t port)
{
    if (port_.isOpen())
        return AlreadyOpen();
    commPort_ = port;
    return port < 1 ? Unavailable() : SerialStatus{};
}

std::int16_t QtSerialComponent::CommPort() const { return commPort_; }

SerialStatus QtSerialComponent::SetSettings(std::string_view settings)
{
    const auto parsed = ParseSettingsText(settings);
    if (!parsed)
        return InvalidValue();
    if (port_.isOpen()) {
        SerialStatus status = ApplyLineSettings(*parsed);
        if (!status.Ok()) {
            // Part of the new settings may have reached the line; the old
            // ones stay in force, so the line goes back to them.
            ApplyLineSettings(settings_);
            return status;
        }
    }
    settings_ = *parsed;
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
    return OpenDevice();
}

bool QtSerialComponent::PortOpen() const { return port_.isOpen(); }

int QtSerialComponent::InBufferCount() { return port_.isOpen() ? static_cast<int>(port_.bytesAvailable()) : 0; }

std::string QtSerialComponent::Input()
{
    if (!port_.isOpen())
        return {};
    return (inputLen_ > 0 ? port_.read(inputLen_) : port_.readAll()).toStdString();
}

SerialStatus QtSerialComponent::SetOutput(std::string_view bytes)
{
    if (!port_.isOpen())
        return {PortNotOpen, "Port is not open"};
    port_.clearError();
    const auto size = static_cast<qint64>(bytes.size());
    if (port_.write(bytes.data(), size) != size)
        return PlatformFailure(WriteFailed);
    port_.flush();
    const QDeadlineTimer deadline(HandOverTimeoutMs);
    while (port_.isOpen() && port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            break;
    }
    if (!port_.isOpen() || port_.bytesToWrite() > 0)
        return PlatformFailure(WriteFailed);
    return {};
}

// The device is opened with the line settings QSerialPort already holds and
// only then given the stored ones, so a failure of the open itself always
// means the device, and a refused setting is told apart from it.
SerialStatus QtSerialComponent::OpenDevice()
{
    const auto device = SerialDevice(commPort_);
    if (!device)
        return Unavailable();
    port_.setPortName(*device);
    port_.clearError();
    if (!port_.open(QIODevice::ReadWrite))
        return MeansDeviceUnavailable(port_.error()) ? Unavailable() : PlatformFailure(PortOpenFailed);
    pseudoTerminal_ = HasNoModemLines();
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
// none, and no line either.
bool QtSerialComponent::HasNoModemLines()
{
    port_.clearError();
    port_.pinoutSignals();
    return port_.error() == QSerialPort::UnsupportedOperationError;
}

SerialStatus QtSerialComponent::ApplyLineSettings(const LineSettings& settings)
{
#ifndef _WIN32
    // Terminals here know one or two stop bits only, and QSerialPort would
    // quietly send one where 1.5 was asked for.
    if (settings.StopBits == QSerialPort::OneAndHalfStop)
        return {CommStateFailed, "1.5 stop bits are not supported on this system"};
#endif
    port_.clearError();
    if (!port_.setBaudRate(settings.BaudRate) || !port_.setStopBits(settings.StopBits))
        return PlatformFailure(CommStateFailed);
    // A pseudo-terminal stays at 8 data bits without parity whatever it is
    // told, and the C library reports that as a refusal. Without a line the
    // framing changes nothing: bytes pass whole.
    const bool dataBitsSet = port_.setDataBits(settings.DataBits);
    const bool paritySet = port_.setParity(settings.Parity);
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

// A pseudo-terminal has no DTR or RTS to set; the port works without them.
SerialStatus QtSerialComponent::ApplyModemLines()
{
    if (pseudoTerminal_)
        return {};
    port_.clearError();
    if (!port_.setDataTerminalReady(dtr_) || !port_.setRequestToSend(rts_))
        return PlatformFailure(ModemLinesFailed);
    return {};
}

SerialStatus QtSerialComponent::PlatformFailure(int number) { return {number, port_.errorString().toStdString()}; }

// Once the device is gone QSerialPort reports a read error on every turn of
// the event loop until the port is closed, which would keep a core busy.
void QtSerialComponent::OnError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
        port_.close();
}

}  // namespace ostrel

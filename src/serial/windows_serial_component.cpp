// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windows_serial_component.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <utility>

#include <QMetaObject>
#include <QString>

#include "windows_failures.h"

namespace ostrel {

namespace {

// How long the reader waits before it looks again at a port that had
// nothing: a telegram at 9,600 baud takes 9 ms; Windows' timer rounds a
// wait up to its tick (15.6 ms unless a program asked for finer), and the
// driver's input buffer below holds more than a tick of 3 Mbaud.
constexpr DWORD IdleLookMs = 5;
constexpr DWORD DriverInputBytes = 65536;
constexpr DWORD DriverOutputBytes = 4096;
constexpr std::size_t ReadChunkBytes = 4096;

std::string LastErrorText(DWORD error)
{
    std::array<wchar_t, 512> text{};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                          text.data(), static_cast<DWORD>(text.size()), nullptr);
    return windows::ReasonText(error,
                               QString::fromWCharArray(text.data(), static_cast<qsizetype>(length)).toStdString());
}

std::string LastErrorText() { return LastErrorText(::GetLastError()); }

BYTE ParityOf(Parity parity)
{
    switch (parity) {
    case Parity::Even: return EVENPARITY;
    case Parity::Odd: return ODDPARITY;
    case Parity::Mark: return MARKPARITY;
    case Parity::Space: return SPACEPARITY;
    default: return NOPARITY;
    }
}

BYTE StopBitsOf(StopBits stopBits)
{
    switch (stopBits) {
    case StopBits::OneAndHalf: return ONE5STOPBITS;
    case StopBits::Two: return TWOSTOPBITS;
    default: return ONESTOPBIT;
    }
}

// Binary bytes, no flow control of either kind, no character replaced or
// dropped, errors not stopping the line; DTR and RTS as the program set
// them.
void Describe(DCB& dcb, const LineSettings& settings, bool dtr, bool rts)
{
    dcb.BaudRate = static_cast<DWORD>(settings.BaudRate);
    dcb.ByteSize = static_cast<BYTE>(settings.DataBits);
    dcb.Parity = ParityOf(settings.Parity);
    dcb.StopBits = StopBitsOf(settings.StopBits);
    dcb.fBinary = TRUE;
    dcb.fParity = settings.Parity != Parity::None;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
}

// A read returns at once with what has arrived; a write that the line has
// not taken within the send's time ends there, with what went out.
COMMTIMEOUTS Timeouts()
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = HandOverTimeoutMs;
    return timeouts;
}

}  // namespace

WindowsSerialComponent::WindowsSerialComponent(QObject* parent)
    : QObject(parent), handle_(INVALID_HANDLE_VALUE), stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

WindowsSerialComponent::~WindowsSerialComponent()
{
    Close();
    if (stop_)
        ::CloseHandle(stop_);
}

SerialStatus WindowsSerialComponent::SetCommPort(std::int16_t port)
{
    if (PortOpen())
        return AlreadyOpen();
    commPort_ = port;
    return port < 1 ? Unavailable("port " + std::to_string(port) + " names no device") : SerialStatus{};
}

std::int16_t WindowsSerialComponent::CommPort() const { return commPort_; }

SerialStatus WindowsSerialComponent::SetSettings(std::string_view settings)
{
    const auto parsed = ParseSettingsText(settings);
    if (!parsed)
        return InvalidValue(parsed.Error());
    if (PortOpen()) {
        SerialStatus status = ApplyLineSettings(parsed.Value());
        if (!status.Ok())
            return status;
    }
    settings_ = parsed.Value();
    return {};
}

// The line runs without flow control always; the DCB says so at each open.
SerialStatus WindowsSerialComponent::SetHandshaking(int mode) { return mode != 0 ? InvalidValue() : SerialStatus{}; }

SerialStatus WindowsSerialComponent::SetInputLen(int length)
{
    if (length < 0)
        return InvalidValue();
    inputLen_ = length;
    return {};
}

SerialStatus WindowsSerialComponent::SetRThreshold(int threshold)
{
    return threshold < 0 ? InvalidValue() : SerialStatus{};
}

SerialStatus WindowsSerialComponent::SetDTREnable(bool enable)
{
    dtr_ = enable;
    return PortOpen() ? ApplyModemLines() : SerialStatus{};
}

SerialStatus WindowsSerialComponent::SetRTSEnable(bool enable)
{
    rts_ = enable;
    return PortOpen() ? ApplyModemLines() : SerialStatus{};
}

SerialStatus WindowsSerialComponent::SetPortOpen(bool open)
{
    if (!open) {
        Close();
        return {};
    }
    if (PortOpen())
        return AlreadyOpen();
    return OpenDevice();
}

bool WindowsSerialComponent::PortOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

std::optional<PortLoss> WindowsSerialComponent::TakeLoss()
{
    NoticeFailure();
    return std::exchange(loss_, std::nullopt);
}

int WindowsSerialComponent::InBufferCount()
{
    NoticeFailure();
    const std::lock_guard lock(mutex_);
    return static_cast<int>(received_.size());
}

std::string WindowsSerialComponent::Input()
{
    std::string taken;
    {
        const std::lock_guard lock(mutex_);
        const std::size_t count =
            inputLen_ > 0 ? std::min(received_.size(), static_cast<std::size_t>(inputLen_)) : received_.size();
        taken = received_.substr(0, count);
        received_.erase(0, count);
    }
    room_.notify_one();
    return taken;
}

// The write ends when the line has taken every byte, or at the send's time
// with those it took; the driver then drops the rest, so nothing goes out
// later.
SerialStatus WindowsSerialComponent::SetOutput(std::string_view bytes)
{
    if (!PortOpen())
        return {PortNotOpen, "Port is not open"};
    DWORD written = 0;
    if (!::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        const std::string reason = LastErrorText();
        ::PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
        return {WriteFailed, reason, route_ + ": " + reason};
    }
    if (written == bytes.size())
        return {};
    ::PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
    const std::string reason = "Operation timed out";
    if (written == 0)
        return {WriteFailed, reason, route_ + ": " + reason};
    const std::string part = std::to_string(written) + " of " + std::to_string(bytes.size()) + " bytes";
    return {PartlySent, reason + "; " + part + " had gone out", route_ + ": " + reason};
}

SerialStatus WindowsSerialComponent::OpenDevice()
{
    const PortTarget target = ResolvePortTarget(commPort_);
    route_ = target.Route;
    entry_ = target.Entry;
    if (target.Device.empty())
        return Unavailable(route_ + ": " + target.Fault);
    const std::wstring device = QString::fromStdString(target.Device).toStdWString();
    // No sharing: Windows then refuses the port to every other program, and
    // this one the port that another program has.
    HANDLE handle = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return windows::OpenFailure(error, LastErrorText(error), route_);
    }
    DCB state{};
    state.DCBlength = sizeof state;
    if (!::GetCommState(handle, &state)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        return windows::LineStateFailure(error, LastErrorText(error), route_);
    }
    handle_ = handle;
    SerialStatus status = Configure();
    if (!status.Ok()) {
        Close();
        return status;
    }
    {
        const std::lock_guard lock(mutex_);
        received_.clear();
        readFailure_.reset();
        closing_ = false;
    }
    ::ResetEvent(stop_);
    reader_ = std::thread(&WindowsSerialComponent::Read, this);
    return {};
}

SerialStatus WindowsSerialComponent::Configure()
{
    ::SetupComm(handle_, DriverInputBytes, DriverOutputBytes);
    SerialStatus status = ApplyLineSettings(settings_);
    if (status.Ok())
        status = ApplyModemLines();
    COMMTIMEOUTS timeouts = Timeouts();
    if (status.Ok() && !::SetCommTimeouts(handle_, &timeouts))
        status = SystemFailure(CommStateFailed);
    // What waited in the driver from before this open is not this run's.
    ::PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return status;
}

SerialStatus WindowsSerialComponent::ApplyLineSettings(const LineSettings& settings)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handle_, &dcb))
        return SystemFailure(CommStateFailed);
    Describe(dcb, settings, dtr_, rts_);
    if (!::SetCommState(handle_, &dcb))
        return SystemFailure(CommStateFailed);
    return {};
}

// The DCB already asked for the lines' state; a port without them says so
// here, where the state is set directly, and is taken as having none.
SerialStatus WindowsSerialComponent::ApplyModemLines()
{
    if (noModemLines_
        || (::EscapeCommFunction(handle_, dtr_ ? SETDTR : CLRDTR)
            && ::EscapeCommFunction(handle_, rts_ ? SETRTS : CLRRTS)))
        return {};
    noModemLines_ = windows::MeansNoModemLines(::GetLastError());
    return noModemLines_ ? SerialStatus{} : SystemFailure(ModemLinesFailed);
}

SerialStatus WindowsSerialComponent::SystemFailure(int number) const
{
    return {number, FailureDescription(number), route_ + ": " + LastErrorText()};
}

void WindowsSerialComponent::Close()
{
    if (!PortOpen())
        return;
    if (reader_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        room_.notify_one();
        ::SetEvent(stop_);
        reader_.join();
    }
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    noModemLines_ = false;
}

// Runs on the reader thread until the port closes or fails. A full buffer
// stops it until the program takes bytes: the driver's buffer then fills,
// and a faster sender is held back or loses bytes there, not in this
// process's memory.
void WindowsSerialComponent::Read()
{
    std::array<char, ReadChunkBytes> buffer{};
    for (;;) {
        std::size_t room = 0;
        {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [&] { return closing_ || received_.size() < static_cast<std::size_t>(ReadBufferBytes); });
            if (closing_)
                return;
            room = std::min(buffer.size(), static_cast<std::size_t>(ReadBufferBytes) - received_.size());
        }
        if (!TakeArrived(buffer.data(), static_cast<DWORD>(room)))
            return;
    }
}

// One read of what has arrived. False once the port failed or closes.
bool WindowsSerialComponent::TakeArrived(char* buffer, unsigned long size)
{
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, size, &got, nullptr)) {
        const std::string reason = LastErrorText();
        {
            const std::lock_guard lock(mutex_);
            readFailure_ = reason;
        }
        QMetaObject::invokeMethod(
            this, [this] { NoticeFailure(); }, Qt::QueuedConnection);
        return false;
    }
    if (got == 0)
        return ::WaitForSingleObject(stop_, IdleLookMs) == WAIT_TIMEOUT;
    bool first = false;
    {
        const std::lock_guard lock(mutex_);
        first = received_.empty();
        received_.append(buffer, got);
    }
    // The loop may be asleep waiting for an event; bytes that arrive
    // while earlier ones still wait find it awake.
    if (first)
        QMetaObject::invokeMethod(
            this, [] {}, Qt::QueuedConnection);
    return true;
}

// A port whose reads failed is closed and its loss kept, once.
void WindowsSerialComponent::NoticeFailure()
{
    std::optional<std::string> reason;
    {
        const std::lock_guard lock(mutex_);
        reason = std::exchange(readFailure_, std::nullopt);
    }
    if (!reason || !PortOpen())
        return;
    loss_ = PortLoss{route_, *reason, entry_};
    Close();
}

}  // namespace ostrel

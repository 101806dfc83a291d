// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel {

// Why an operation of the serial component failed. Number 0 means success.
struct SerialStatus {
    SerialStatus() = default;
    SerialStatus(int number, std::string description, std::string detail = {})
        : Number(number), Description(std::move(description)), Detail(std::move(detail))
    {
    }

    int Number = 0;
    std::string Description;
    // What the operator can act on: the device the port number led to, the
    // system's reason and the fix where one is known. May be empty.
    std::string Detail;
    // The device is there but is never opened (the system console, another
    // program's terminal, a lock path that would hold the program up), and
    // was left as it was: worth telling where a device still missing is
    // not.
    bool Refused = false;
    // Nothing is where the port number leads: the way to a device that is
    // there is worth telling.
    bool Missing = false;

    bool Ok() const { return Number == 0; }
};

// Received bytes a component holds at most: at 3 Mbaud, about 50 ms of the
// line, many passes of the 255-byte receive ring.
inline constexpr std::int64_t ReadBufferBytes = 16384;

// Bytes the operating system has not taken by then count as not sent.
inline constexpr int HandOverTimeoutMs = 2000;

// Failure numbers the program relies on; the rest are the component's own.
inline constexpr int DeviceUnavailable = 68;      // "Device unavailable"
inline constexpr int InvalidPropertyValue = 380;  // "Invalid property value"
inline constexpr int PortAlreadyOpen = 8005;      // "Port already open"
inline constexpr int PortOpenFailed = 8010;       // the device was there but could not be opened
inline constexpr int ModemLinesFailed = 8012;     // DTR or RTS could not be set
inline constexpr int CommStateFailed = 8015;      // the line settings could not be applied
inline constexpr int PortNotOpen = 8018;          // "Operation valid only when the port is open"
inline constexpr int WriteFailed = 8020;          // the platform refused the bytes; none of them went out
inline constexpr int PartlySent = 8021;           // only the start of the bytes went out

inline SerialStatus Unavailable(std::string detail)
{
    return {DeviceUnavailable, "Device unavailable", std::move(detail)};
}

// The box says what failed; the system's reason goes with the device into
// the details, so it is told once.
inline std::string FailureDescription(int number)
{
    switch (number) {
    case PortOpenFailed: return "Could not open the device";
    case ModemLinesFailed: return "Could not set the modem lines";
    default: return "Could not set comm state";
    }
}

inline SerialStatus InvalidValue(std::string detail = {})
{
    return {InvalidPropertyValue, "Invalid property value", std::move(detail)};
}

inline SerialStatus AlreadyOpen() { return {PortAlreadyOpen, "Port already open"}; }

// The port closed itself: its device went away or failed while open.
struct PortLoss {
    std::string Device;  // the path the port was opened through, and the device it led to
    std::string Reason;  // the system's words
    std::string Entry;   // what the port number named: a COMn entry, or /dev/ttySn
};

// The serial port as the program drives it: a handful of properties, read
// and written by name. Text carries one byte per character.
class SerialComponent {
public:
    virtual ~SerialComponent() = default;

    virtual SerialStatus SetCommPort(std::int16_t port) = 0;
    virtual std::int16_t CommPort() const = 0;
    virtual SerialStatus SetSettings(std::string_view settings) = 0;
    virtual SerialStatus SetHandshaking(int mode) = 0;
    // At most this many bytes per read of Input; 0 reads everything waiting.
    virtual SerialStatus SetInputLen(int length) = 0;
    virtual SerialStatus SetRThreshold(int threshold) = 0;
    virtual SerialStatus SetDTREnable(bool enable) = 0;
    virtual SerialStatus SetRTSEnable(bool enable) = 0;
    virtual SerialStatus SetPortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;
    // The loss of an open port, once: later calls give nothing until the
    // port is opened and lost again. Closing it by SetPortOpen is no loss.
    virtual std::optional<PortLoss> TakeLoss() = 0;

    // Bytes received and waiting; 0 while the port is not open.
    virtual int InBufferCount() = 0;
    // Waiting bytes, oldest first, at most InputLen of them; they are removed.
    virtual std::string Input() = 0;
    // Sends every byte, in order, and hands them to the operating system
    // before it returns. When it cannot, nothing of them stays queued to go
    // out later.
    virtual SerialStatus SetOutput(std::string_view bytes) = 0;

    // While held, received bytes wait in the operating system and wake no
    // event loop: the loop can answer window events while it lets a
    // stream gather. Released, they are taken as before. A component that
    // takes bytes only when asked has nothing to hold.
    virtual void HoldReception(bool /*held*/) { }
};

}  // namespace ostrel

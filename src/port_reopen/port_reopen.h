// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <QTimer>

#include "serial_component.h"

namespace ostrel {

// A port whose device goes away during the run (an adapter pulled, a
// pseudo-terminal's far end gone) is opened again about once a second,
// through the component's own open with the number and settings it already
// holds, until the device is back. It is opened again only through the
// entry it was lost from: while a COMn link is away, the port number would
// lead to a ttyS port instead, another device. A device that is there but
// another program's terminal is left untouched; the retries go on. A port
// that never opened, or that the program closed, is left as it is.
//
// The console and ostrel-bridge follow this one rule and tell what it
// finds each in their own way: the listener hears of a loss, of the
// first refusal after it, and of the port's return, each once, with the
// time of day and the line standard error gets.
class PortReopen {
public:
    static constexpr int RetryIntervalMs = 1000;
    static constexpr int LookIntervalMs = 200;

    struct Listener {
        // Lost: the loss; its line reads "14:02:17 COM-Port 1 lost: ./COM1 →
        // /dev/ttyUSB0: Input/output error; trying to open it again every
        // second".
        std::function<void(const PortLoss& loss, const std::string& time, const std::string& line)> Lost;
        // Back: where the port led when it opened again; the line "14:02:25
        // COM-Port 1 open again: ./COM1 → /dev/ttyUSB1". Bytes framed from
        // before the loss are the listener's to forget.
        std::function<void(const std::string& route, const std::string& time, const std::string& line)> Back;
        // Refused: why the device that came back is not taken; the line
        // "... COM-Port 1 not opened again: WHY; trying again every second".
        std::function<void(const std::string& why, const std::string& time, const std::string& line)> Refused;
    };

    // Retry: how long between two attempts to open a lost port again. A
    // loss is looked for on a timer of its own in any event loop, as well
    // as at each Check().
    PortReopen(SerialComponent& serial, Listener listener,
               std::chrono::milliseconds retry = std::chrono::milliseconds(RetryIntervalMs));

    // Notices a loss the component reported.
    void Check();
    bool Lost() const { return retry_.isActive(); }
    int Attempts() const { return attempts_; }

private:
    void TryAgain();
    SerialStatus OpenThroughLostEntry();
    void TellRefusal(const SerialStatus& status);
    std::string PortName() const;

    SerialComponent& serial_;
    Listener listener_;
    QTimer look_;
    QTimer retry_;
    std::string lostEntry_;
    bool refusalTold_ = false;
    int attempts_ = 0;
};

}  // namespace ostrel

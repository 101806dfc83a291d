// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <string>

#include <QTimer>

#include "declarations.h"
#include "message_boxes.h"
#include "serial_component.h"

namespace ostrel {

// A port whose device goes away during the run (an adapter pulled, a
// pseudo-terminal's far end gone) is told once and opened again about once
// a second, through the component's own open with the number and settings
// it already holds, until the device is back; that is told once too. It is
// opened again only through the entry it was lost from: while a COMn link
// is away, the port number would lead to a ttyS port instead, another
// device. A device that is there but another program's terminal is left
// untouched and told once; the watch goes on trying. A port that
// never opened at start-up is left as it is.
//
// A loss is noticed within a fraction of a second whatever runs: the loop,
// or a box that waits for the operator in an event loop of its own, where
// the retry runs as well, so a device that comes back meanwhile is taken
// back at once and not only once the box is closed.
class PortWatch {
public:
    static constexpr int RetryIntervalMs = 1000;
    static constexpr int LookIntervalMs = 200;

    // Retry: how long between two attempts to open a lost port again.
    PortWatch(Declarations& state, SerialComponent& serial, MessageBoxes& boxes,
              std::chrono::milliseconds retry = std::chrono::milliseconds(RetryIntervalMs));

    // Notices a loss the component reported: once a loop pass, and on a
    // timer of its own in any event loop.
    void Check();
    bool Lost() const { return retry_.isActive(); }
    int Attempts() const { return attempts_; }

private:
    void TryAgain();
    SerialStatus OpenThroughLostEntry();
    void TellRefusal(const SerialStatus& status);
    QString PortName() const;

    Declarations& state_;
    SerialComponent& serial_;
    MessageBoxes& boxes_;
    QTimer look_;
    QTimer retry_;
    std::string lostEntry_;
    bool refusalTold_ = false;
    int attempts_ = 0;
};

}  // namespace ostrel

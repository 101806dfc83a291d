// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>

#include "declarations.h"
#include "message_boxes.h"
#include "port_reopen.h"
#include "serial_component.h"

namespace ostrel {

// The console's watch over its port: a loss, a refusal and the return are
// found by the rule the bridge shares (PortReopen), and told in a box that
// does not wait for the operator and on standard error. Bytes framed from
// before a loss are forgotten when the port is back.
//
// A loss is noticed within a fraction of a second whatever runs: the loop,
// or a box that waits for the operator in an event loop of its own, where
// the retry runs as well, so a device that comes back meanwhile is taken
// back at once and not only once the box is closed.
class PortWatch {
public:
    static constexpr int RetryIntervalMs = PortReopen::RetryIntervalMs;
    static constexpr int LookIntervalMs = PortReopen::LookIntervalMs;

    // Retry: how long between two attempts to open a lost port again.
    PortWatch(Declarations& state, SerialComponent& serial, MessageBoxes& boxes,
              std::chrono::milliseconds retry = std::chrono::milliseconds(RetryIntervalMs));

    // Notices a loss the component reported: once a loop pass, and on a
    // timer of its own in any event loop.
    void Check() { reopen_.Check(); }
    bool Lost() const { return reopen_.Lost(); }
    int Attempts() const { return reopen_.Attempts(); }

private:
    PortReopen::Listener Telling();
    QString PortName() const;

    Declarations& state_;
    SerialComponent& serial_;
    MessageBoxes& boxes_;
    PortReopen reopen_;
};

}  // namespace ostrel

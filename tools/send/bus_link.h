// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>

#include "bus_port.h"
#include "declarations.h"
#include "options.h"
#include "qt_serial_component.h"
#include "result.h"
#include "telegram.h"

namespace ostrel::send {

using Clock = std::chrono::steady_clock;

// The bus of the current folder, reached as the console reaches it: the
// same configuration file, port number rules, lock and set-up, the same
// sending, receive ring, framing and decoding. Received bytes arrive while
// Qt's event loop runs, which the calls below do.
class BusLink {
public:
    // Opens the port the state names; why not, in one line, if it cannot. What the device
    // had received before it was opened is dropped: it answers nothing
    // this program sends. Once ended is set (by an ending signal, in the
    // event loop) every wait returns at once, as if its time were up.
    static Result<std::unique_ptr<BusLink>> Open(const Declarations& state, const bool& ended);

    bool Ended() const { return ended_; }

    // Everything that came to the station since the last Receive and was
    // not offered to it, in order; events are run first, so that an ending
    // signal that came is seen too. Taken before a send: what came before
    // it answers nothing sent from then on.
    std::vector<wire::Bytes> TakeArrived();

    // Sends from out.From, which is the station from then on.
    Result<> Send(const Outgoing& out);

    // Offers take every telegram to `to`, in the order they came, until it
    // takes one or the deadline passes; whether it took one. What came
    // after the one it took waits for the next call.
    using Taker = std::function<bool(const wire::Bytes& telegram)>;
    Result<bool> Receive(std::uint8_t to, Clock::time_point deadline, const Taker& take);

    // Lets the time pass; what arrives meanwhile waits for the next Receive.
    Result<> Pause(Clock::duration length);

private:
    BusLink(const Declarations& state, const bool& ended);

    // Offers what was collected before; whether take took one.
    bool OfferWaiting(std::uint8_t to, const Taker& take);
    void Collect(std::uint8_t to);
    void WaitForEvents(Clock::time_point deadline);
    Result<> Lost();

    const bool& ended_;
    Declarations state_;
    QtSerialComponent serial_;
    QTimer wake_;
    std::deque<wire::Bytes> waiting_;
};

}  // namespace ostrel::send

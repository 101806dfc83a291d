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

#include "bus_port.h"
#include "declarations.h"
#include "options.h"
#include "result.h"
#include "telegram.h"
#include "termios_serial_component.h"

namespace ostrel::send {

using Clock = std::chrono::steady_clock;

// The bus of the current folder, reached as the console reaches it: the
// same configuration file, port number rules, lock and set-up, the same
// sending, receive ring, framing and decoding. The ending signals are let
// in only while it waits (ending_signals.h): once one came every wait
// returns at once, as if its time were up.
class BusLink {
public:
    // Opens the port the state names; why not, in one line, if it cannot.
    // What the device had received before it was opened is dropped: it
    // answers nothing this program sends.
    static Result<std::unique_ptr<BusLink>> Open(const Declarations& state);

    // Whether an ending signal came.
    bool Ended() const;

    // Everything that came to the station since the last Receive and was
    // not offered to it, in order; an ending signal that waits is let in
    // first, so that it is seen too. Taken before a send: what came before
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
    explicit BusLink(const Declarations& state) : state_(state) { }

    // Offers what was collected before; whether take took one.
    bool OfferWaiting(std::uint8_t to, const Taker& take);
    void Collect(std::uint8_t to);
    void WaitForEvents(Clock::time_point deadline);
    Result<> Lost();

    Declarations state_;
    TermiosSerialComponent serial_;
    std::deque<wire::Bytes> waiting_;
};

}  // namespace ostrel::send

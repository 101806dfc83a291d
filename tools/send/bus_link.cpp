// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_link.h"

#include <poll.h>

#include <algorithm>

#include "decode.h"
#include "ending_signals.h"
#include "receive.h"
#include "telegram_bytes.h"

namespace ostrel::send {

namespace {

// Until the descriptor has bytes or news of its end, an ending signal
// comes, or the time is up; no time: at once, after any ending signal that
// waits was let in.
void WaitOn(int fd, Clock::duration time)
{
    pollfd device{fd, POLLIN, 0};
    const auto left = std::max(std::chrono::ceil<std::chrono::nanoseconds>(time), std::chrono::nanoseconds(0));
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>((left - seconds).count())};
    const sigset_t mask = MaskWhileWaiting();
    ::ppoll(&device, fd >= 0 ? 1 : 0, &timeout, &mask);
}

// The console's receiving asks the component again for what came while it
// framed; the termios component asks the system each time.
void NothingToPump() { }

}  // namespace

Result<std::unique_ptr<BusLink>> BusLink::Open(const Declarations& state)
{
    std::unique_ptr<BusLink> link(new BusLink(state));
    if (auto opened = bus::Open(link->serial_, link->state_); !opened)
        return Failure{opened.Error()};
    return link;
}

bool BusLink::Ended() const { return EndRequested(); }

std::vector<wire::Bytes> BusLink::TakeArrived()
{
    WaitOn(-1, Clock::duration::zero());
    // What the component holds now, in passes that each frame at least one
    // telegram while one waits; what comes meanwhile may pass for later.
    for (int passes = serial_.InBufferCount() / wire::TelegramLength + 2;
         passes > 0 && (serial_.InBufferCount() > 0 || state_.RxAvail >= wire::TelegramLength); --passes)
        Collect(static_cast<std::uint8_t>(state_.OwnAddress));
    std::vector<wire::Bytes> arrived(waiting_.begin(), waiting_.end());
    waiting_.clear();
    return arrived;
}

Result<> BusLink::Send(const Outgoing& out)
{
    if (auto lost = Lost(); !lost)
        return lost;
    return bus::Send(state_, serial_, out.To.value_or(0), out.From, out.Telegram.Cmd, out.Telegram.Data);
}

Result<bool> BusLink::Receive(std::uint8_t to, Clock::time_point deadline, const Taker& take)
{
    for (;;) {
        if (OfferWaiting(to, take))
            return true;
        if (auto lost = Lost(); !lost)
            return Failure{lost.Error()};
        if (Ended() || Clock::now() >= deadline)
            return false;
        WaitForEvents(deadline);
        Collect(to);
    }
}

bool BusLink::OfferWaiting(std::uint8_t to, const Taker& take)
{
    while (!waiting_.empty()) {
        const wire::Bytes t = waiting_.front();
        // Removed before it is offered: a telegram that is refused or goes to another address is
        // gone for good.
        waiting_.pop_front();
        if (t[wire::DestOffset] == to && take(t))
            return true;
    }
    return false;
}

Result<> BusLink::Pause(Clock::duration length)
{
    const Clock::time_point end = Clock::now() + length;
    while (!Ended() && Clock::now() < end) {
        if (auto lost = Lost(); !lost)
            return lost;
        WaitForEvents(end);
    }
    return Lost();
}

// One pass of the console's receiving: the ring, the slots, the records.
// The records for `to` are taken in the order they were decoded.
void BusLink::Collect(std::uint8_t to)
{
    state_.OwnAddress = to;
    ReceiveBytes(state_, serial_, NothingToPump);
    DecodeTelegrams(state_);
    for (Telegram& t : state_.Telegrams) {
        if (t.Treated)
            continue;
        t.Treated = true;
        waiting_.push_back(WireBytes(t));
    }
}

// Returns once something happened, or at the deadline; at once while bytes
// wait to be framed.
void BusLink::WaitForEvents(Clock::time_point deadline)
{
    const bool waiting = serial_.InBufferCount() > 0 || state_.RxAvail >= wire::TelegramLength;
    WaitOn(serial_.Fd(), waiting ? Clock::duration::zero() : deadline - Clock::now());
}

Result<> BusLink::Lost()
{
    const auto loss = serial_.TakeLoss();
    if (!loss)
        return {};
    return Failure{bus::LossText(state_.ComPort, *loss)};
}

}  // namespace ostrel::send

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "outbox.h"

#include <utility>

namespace ostrel::bridge {

// Keeps the broker's backlog within a limit: Take() moves a QoS 1 or 2 message from the queue to
// the unacknowledged count, so Waiting() falls only at Acknowledged().
bool Outbox::Offer(Message message, bool always)
{
    if (!always && Waiting() >= limit_) {
        ++dropped_;
        return false;
    }
    queue_.push_back(std::move(message));
    return true;
}

Message Outbox::Take()
{
    // front() needs a non-empty queue, so Ready() must hold before the call.
    Message m = std::move(queue_.front());
    queue_.pop_front();
    if (m.Qos > 0)
        ++unacknowledged_;
    return m;
}

void Outbox::Acknowledged()
{
    if (unacknowledged_ > 0)
        --unacknowledged_;
}

}  // namespace ostrel::bridge

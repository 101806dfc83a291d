// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace ostrel::bridge {

// One message for the broker.
struct Message {
    Message() = default;
    Message(std::string topic, std::string payload, int qos, bool retain)
        : Topic(std::move(topic)), Payload(std::move(payload)), Qos(qos), Retain(retain)
    {
    }

    std::string Topic;
    std::string Payload;
    int Qos = 1;
    bool Retain = false;
    std::string ResponseTopic;    // MQTT 5 properties, when not empty
    std::string CorrelationData;  //
    std::uint32_t Expiry = 0;     // message expiry interval in seconds; 0: none
};

// The messages that wait for the broker, within a bound: those not handed
// to the MQTT library yet, and those it has sent at QoS 1 or 2 but the
// broker has not acknowledged (it sends them again after a reconnection).
// A message offered while the bound is reached is dropped and counted,
// unless it must go in any case: the few that say what became of the
// gateway or of a command.
class Outbox {
public:
    explicit Outbox(std::size_t limit) : limit_(limit) { }

    // false: dropped.
    bool Offer(Message message, bool always = false);

    bool Ready() const { return !queue_.empty(); }
    // The oldest waiting message, handed over; one at QoS 1 or 2 counts on
    // until Acknowledged().
    Message Take();
    void Acknowledged();

    std::size_t Waiting() const { return queue_.size() + unacknowledged_; }
    bool HasRoom() const { return Waiting() < limit_; }
    std::size_t Unacknowledged() const { return unacknowledged_; }
    std::uint64_t Dropped() const { return dropped_; }

private:
    std::size_t limit_;
    std::deque<Message> queue_;
    std::size_t unacknowledged_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace ostrel::bridge

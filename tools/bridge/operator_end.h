// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSocketNotifier>

#include "framer.h"
#include "mqtt_client.h"
#include "options.h"
#include "pty.h"
#include "topics.h"

namespace ostrel::bridge {

// What waits for a console that does not read, at most: beyond it the
// bus's telegrams are dropped, and counted, rather than fill memory.
inline constexpr std::size_t ConsoleBacklogAtMost = std::size_t{64} * 1024;
// Commands expire at the broker after this long: a click that reached the
// line minutes later would do harm.
inline constexpr std::uint32_t CommandExpirySeconds = 5;

// An operator's end of a bus on another machine: a pseudo-terminal whose
// far end is the bus, through the broker and the bus's gateway. What the
// line carries is written to it; what a console writes to it is framed as
// a node frames it and sent as commands to the gateway. The link is there
// while the bus can be reached (the broker connected, the gateway online,
// its line open); otherwise the pseudo-terminal is hung up and the link
// removed, so the console tells a lost port and takes the new link when
// the bus is back.
class OperatorEnd {
public:
    OperatorEnd(const Options& options, std::string bus, const bool& ended);
    OperatorEnd(const OperatorEnd&) = delete;
    OperatorEnd& operator=(const OperatorEnd&) = delete;
    ~OperatorEnd();

    // Until an ending signal; the exit status.
    int Run();

private:
    void Received(const Incoming& in);
    void StateChanged(const std::string& payload);
    void Reachable(bool reachable, const std::string& why);
    Result<> OpenLine();
    void CloseLine();
    void ToConsole(const std::string& payload);
    void Drain();
    void FromConsole();
    void Framed(const node::Frame& frame);
    void SendCommand(const wire::Bytes& t);
    void Outcome(const std::string& payload);

    Options options_;
    std::string bus_;
    Topics topics_;
    std::string replyTopic_;
    const bool& ended_;
    std::unique_ptr<MqttClient> client_;
    std::optional<Pty> pty_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::vector<std::uint8_t> backlog_;
    std::uint64_t droppedForConsole_ = 0;
    node::Framer framer_;
    std::uint64_t commands_ = 0;
    bool gatewayReachable_ = false;
    bool readyTold_ = false;
    std::string stateTold_;
};

}  // namespace ostrel::bridge

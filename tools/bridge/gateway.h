// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSocketNotifier>
#include <QTimer>

#include "declarations.h"
#include "mqtt_client.h"
#include "options.h"
#include "payloads.h"
#include "port_reopen.h"
#include "termios_serial_component.h"
#include "topics.h"

namespace ostrel::bridge {

// Commands that wait for the line at most, and how long one may wait
// before it is refused: a click that went out minutes later would do harm.
inline constexpr std::size_t CommandsWaitingAtMost = 64;
inline constexpr auto LongestWaitForTheLine = std::chrono::seconds(5);

// The gateway of one bus: the only writer of its line. It opens the port
// of its bus folder as the console does and reads it as the console does
// (ring, slots, decoding), publishes every telegram in order, the noise,
// the nodes' last values and its own state; it takes commands from the
// command topic and puts them on the half-duplex line one at a time, each
// after the answer to the one before, or its time.
class Gateway {
public:
    Gateway(const Options& options, std::string bus, const bool& ended);
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;
    ~Gateway();

    // Until an ending signal; the exit status.
    int Run();

private:
    using Clock = std::chrono::steady_clock;

    // Where a command's outcome goes.
    struct Reply {
        std::string Topic;
        std::string Correlation;
    };
    struct Waiting {
        std::optional<CommandRequest> Request;  // nothing: the payload was none
        Reply To;
        Clock::time_point Came;
    };
    struct OnTheLine {
        Waiting Command;
        wire::Bytes Sent{};
        Clock::time_point At;
        double Wait = 0;
        std::uint64_t Number = 0;  // the how-manieth command on the line
    };
    // A byte the framing dropped, and the slot of the telegram after it.
    struct Dropped {
        std::uint8_t Byte;
        std::int32_t Slot;
    };

    Result<> Start();
    PortReopen::Listener Telling();
    void Loop();
    bool BytesWaiting();
    void ReadLine();
    void TakeFramed(SystemTime now);
    void PublishNoise(std::int32_t slot, SystemTime now);
    void PublishTelegram(const wire::Bytes& t, Way way, SystemTime now);
    void KeepValue(const wire::Bytes& t, SystemTime now);
    void OfferValues();
    void PublishValues();
    void PublishState();
    void Received(const Incoming& in);
    void TakeCommand(const Incoming& in);
    void Next();
    bool PutOnLine(Waiting& w);
    void Answered(const wire::Bytes& answer, std::uint64_t seq);
    void TimeIsUp();
    void Finish(const Outcome& outcome, const Reply& to);
    void Refuse(const Waiting& w, const std::string& why);
    void End(const std::string& offlineReason);
    void WatchLine();

    Options options_;
    std::string bus_;
    Topics topics_;
    const bool& ended_;
    Declarations state_;
    TermiosSerialComponent serial_;
    // Wakes the event loop for the port's bytes and its end while it is
    // open; gone with its descriptor.
    std::unique_ptr<QSocketNotifier> line_;
    std::unique_ptr<MqttClient> client_;
    std::unique_ptr<PortReopen> reopen_;
    GatewayState told_;
    std::uint64_t seq_ = 0;
    std::uint64_t faultSeq_ = 0;
    std::vector<Dropped> dropped_;
    // A node's values not yet published: its last telegram (row -1) and its
    // grid rows, with the time each came.
    struct Value {
        SystemTime Time;
        wire::Bytes Telegram;
    };
    std::map<std::pair<std::uint8_t, int>, Value> values_;
    std::deque<Waiting> commands_;
    std::optional<OnTheLine> current_;
    std::uint64_t commandsOnTheLine_ = 0;
    QTimer answer_;
    QTimer valuesPaced_;
    QTimer stateCheck_;
};

}  // namespace ostrel::bridge

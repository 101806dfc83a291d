// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <QJsonValue>

#include "result.h"
#include "telegram.h"

// What the bridge's messages carry: one JSON object each, as the man page
// describes them. Telegrams are written as ostrel-send --json prints them,
// with the message's own fields in front.
namespace ostrel::bridge {

using SystemTime = std::chrono::system_clock::time_point;

// "2026-05-01T14:02:17.123456Z": UTC, to the microsecond.
std::string TimeText(SystemTime time);

// Which way a telegram went on the line: in, read from it; out, put on it
// by the gateway.
enum class Way { In, Out };

// {"seq":17,"time":"...","way":"in","from":4,"to":1,"cmd":16,"name":"row-request","data":[0,0,0,0],"checksum":64,"checksum_ok":true}
std::string TelegramMessage(std::uint64_t seq, SystemTime time, Way way, const wire::Bytes& t);
// {"seq":3,"time":"...","way":"in","noise":[1,2,255]}
std::string NoiseMessage(std::uint64_t seq, SystemTime time, std::span<const std::uint8_t> bytes);
// A node's retained value: {"time":"...","from":4,...} as a telegram.
std::string ValueMessage(SystemTime time, const wire::Bytes& t);

// A telegram message read back: which way, and the nine bytes.
struct LineTelegram {
    Way Direction = Way::In;
    wire::Bytes Bytes{};
};
Result<LineTelegram> ReadTelegramMessage(std::string_view payload);

// The largest command payload read; anything longer is refused unread.
inline constexpr std::size_t MaximumCommandSize = 4096;
// The longest a command may keep the line waiting for its answer.
inline constexpr double MaximumWait = 10;

// {"to":4,"from":1,"cmd":16,"data":[0,0,0,0],"wait":0.5,"id":"x"}: to and
// cmd are needed; from is 1 and data 0 when left out; cmd is a number or a
// name with its place as ostrel-send takes it ("row-request 2"); wait the
// seconds to wait for the answer (0: none), else the gateway's; id is given
// back in the outcome.
struct CommandRequest {
    std::uint8_t To = 0;
    std::uint8_t From = 1;
    std::uint8_t Cmd = 0;
    std::array<std::uint8_t, wire::DataBytes> Data{};
    std::optional<double> Wait;
    QJsonValue Id{QJsonValue::Undefined};  // undefined: none given

    // The telegram with its checksum, as it goes on the line.
    wire::Bytes Telegram() const;
};
Result<CommandRequest> ParseCommandRequest(std::string_view payload);

// The operator end's command for a telegram the console wrote.
std::string CommandMessage(const wire::Bytes& t);

// What became of a command; one message for each, to the response topic.
struct Outcome {
    enum class Kind { Answered, NoAnswer, Sent, Refused };
    Kind What = Kind::Refused;
    std::optional<wire::Bytes> Command;  // as it went on the line, or was asked for
    std::optional<wire::Bytes> Answer;
    std::uint64_t AnswerSeq = 0;  // the answer's seq on the telegrams topic
    double Seconds = 0;           // answered after, or waited in vain for
    std::string Reason;           // why it was refused
    QJsonValue Id;                // null or undefined: none
};
std::string OutcomeMessage(const Outcome& outcome, SystemTime now);

// An outcome read back: its kind ("answered", "no-answer", "sent",
// "refused") and a line for a person, the command first: "from 1 to 9 cmd
// 16 row-request data 0 0 0 0 checksum 77 ok: no answer within 0.5 s".
struct OutcomeSummary {
    std::string Kind;
    std::string Text;
};
Result<OutcomeSummary> ReadOutcome(std::string_view payload);

// The gateway's state: online with its line open or lost, or offline.
struct GatewayState {
    bool LineOpen = false;
    int Port = 0;
    std::string Route;   // "./COM1 → /dev/pts/3"
    std::string Reason;  // why the line is lost
    SystemTime Since{};
    std::uint64_t Dropped = 0;  // telegrams the broker never got
};
std::string StateMessage(const GatewayState& state, SystemTime now);
// {"state":"offline"} with the time and why, when there is one; without
// either it is the gateway's last will.
std::string OfflineMessage(const std::string& reason, std::optional<SystemTime> now);

// A state read back: whether the bus can be reached through its gateway,
// and in words: "online, COM-Port 1 open: ./COM1 → /dev/pts/3", "offline".
struct StateSummary {
    bool Reachable = false;
    std::string Text;
};
StateSummary ReadState(std::string_view payload);

}  // namespace ostrel::bridge

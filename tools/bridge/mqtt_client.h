// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <mosquitto.h>

#include <QSocketNotifier>
#include <QTimer>

#include "options.h"
#include "outbox.h"
#include "result.h"

namespace ostrel::bridge {

struct ClientSettings {
    BrokerAddress Broker;
    std::string ClientId;
    std::optional<std::string> User;
    std::optional<std::string> Password;
    std::optional<std::string> PasswordFile;  // where the password came from, to name in a refusal
    std::optional<std::string> CaFile;        // TLS; the system's authorities without one
    std::optional<std::string> CertFile;
    std::optional<std::string> KeyFile;
    // How long the broker keeps the session (subscriptions, and messages
    // for it at QoS 1 and 2) while the client is away.
    std::uint32_t SessionExpiry = 0;
    std::optional<Message> Will;
    std::size_t Queue = 100'000;
};

struct Incoming {
    std::string Topic;
    std::string Payload;
    std::string ResponseTopic;
    std::string CorrelationData;
};

// One client of the broker on libmosquitto, its socket in Qt's event loop
// beside the serial port's and the pseudo-terminal's, on the one thread.
// MQTT 5 with TCP_NODELAY (without it each small message waits for the
// acknowledgement of the one before: 40 ms a round trip) and a persistent
// session under a stable client id, so that messages at QoS 1 that were
// on their way when the connection went are sent again after it.
//
// After the first connection, a lost one is tried again with a back-off
// from a quarter of a second to 8 s, while messages wait in the outbox
// within its bound. Refusals by the broker are told on standard error,
// once each until they change: the connection's (a bad password, a TLS
// name that does not match), a subscription's and a publication's (an ACL).
class MqttClient {
public:
    struct Handlers {
        // After each connection the broker accepted, the subscriptions
        // made again; again: not the first.
        std::function<void(bool again)> Connected;
        std::function<void(const Incoming&)> Received;
        std::function<void()> Disconnected;
    };

    static Result<std::unique_ptr<MqttClient>> Make(ClientSettings settings, Handlers handlers);
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;
    ~MqttClient();

    // The first connection: the event loop runs until the broker accepted
    // this client, refused it, or within passed, or ended is set; why not,
    // in one line.
    Result<> Connect(std::chrono::milliseconds within, const bool& ended);

    // Now when connected, and again at every connection.
    void Subscribe(const std::string& topic, int qos);
    // Through the outbox; false when its bound dropped the message, which
    // it does not to one that goes always.
    bool Publish(Message message, bool always = false);

    bool Connected() const { return connected_; }
    const Outbox& Waiting() const { return outbox_; }

    // Hands over what waits until the broker has it all or within passed,
    // then disconnects.
    void Finish(std::chrono::milliseconds within);

private:
    MqttClient(ClientSettings settings, Handlers handlers);
    void SetCallbacks();
    void Listen(bool toTheLog);
    Result<> Configure();
    Result<> ConfigureTls();
    Result<> SetTlsFiles();

    void Watch();
    void OnReadable();
    void OnWritable();
    void Failed(int rc);
    std::string Credentials() const;
    void Reconnect();
    void TryLater(const std::string& problem);
    void ScheduleRetry();
    void Pump();
    void HandOver(Message message);
    void Tell(const std::string& problem);
    std::string Problem(int rc);

    void Accepted(int reason, bool sessionPresent);
    void Dropped(int rc);
    void Acknowledged(int mid, int reason);
    void Granted(int mid, int count, const int* granted);
    void Arrived(const char* topic, const void* payload, int length, const mosquitto_property* properties);
    void Logged(int level, const char* text);

    ClientSettings settings_;
    Handlers handlers_;
    mosquitto* mosq_ = nullptr;
    Outbox outbox_;
    std::vector<std::pair<std::string, int>> subscriptions_;
    std::unordered_map<int, std::string> subscribing_;  // by message id, to name a refused one
    std::unordered_map<int, std::string> publishing_;   // the same for publications
    std::set<std::string> refusedTopics_;
    std::unique_ptr<QSocketNotifier> read_;
    std::unique_ptr<QSocketNotifier> write_;
    int fd_ = -1;
    QTimer misc_;
    QTimer retry_;
    QTimer attempt_;
    std::chrono::milliseconds backoff_;
    bool connected_ = false;
    bool everConnected_ = false;
    bool finishing_ = false;
    bool dropping_ = false;
    std::optional<std::string> refusal_;  // the broker's answer to a connection it did not accept
    std::string told_;                    // the last problem told, not told again
    std::vector<std::string> errors_;     // the library's error lines since the last attempt
};

}  // namespace ostrel::bridge

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "temp_folder.h"

struct mosquitto;

namespace ostrel::testing {

using namespace std::chrono_literals;

// Debian's Mosquitto on 127.0.0.1, started by the test in a folder of its
// own: a configuration written for it, its sessions kept there (so that a
// restart loses nothing at QoS 1), no limit on what it keeps for a
// subscriber, TCP_NODELAY on its side too, and three listeners on free
// ports:
//   Port()        anyone;
//   SecurePort()  users of the password file (mosquitto_passwd) under the
//                 ACL: "gateway" (password "right") may read and write
//                 ostrel/#, "watcher" (password "look") only read it;
//   TlsPort()     anyone, over TLS with a certificate made by openssl for
//                 the name localhost alone, signed by CaFile().
class Broker {
public:
    Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;
    ~Broker();

    // Starts it, again on the same ports after Stop().
    ::testing::AssertionResult Start();
    // SIGTERM: it saves its sessions and ends.
    void Stop();

    int Port() const { return port_; }
    int SecurePort() const { return securePort_; }
    int TlsPort() const { return tlsPort_; }
    std::filesystem::path CaFile() const { return folder_.Path() / "ca.crt"; }
    std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
    std::string Log() const;

private:
    ::testing::AssertionResult Prepare();
    void WriteConfiguration();

    TempFolder folder_;
    int port_ = 0;
    int securePort_ = 0;
    int tlsPort_ = 0;
    bool prepared_ = false;
    std::unique_ptr<Child> process_;
};

struct PeerMessage {
    std::string Topic;
    std::string Payload;
    std::string Correlation;
    bool Retained = false;
};

// A client of the test's own on libmosquitto, in a thread of the library:
// what it receives is kept, in order, for the test to look at.
class Peer {
public:
    // Persistent: the session lives on across connections and restarts of
    // the broker, under the client id.
    Peer(int port, const std::string& clientId, bool persistent = false);
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer();

    bool Connected() const { return connected_; }
    // Now, and again at each connection.
    void Subscribe(const std::string& filter, int qos = 1);
    // At QoS 1, with an MQTT 5 response topic and correlation data when given.
    void Publish(const std::string& topic, const std::string& payload, const std::string& responseTopic = {},
                 const std::string& correlation = {});

    std::vector<PeerMessage> Messages() const;
    std::vector<PeerMessage> On(const std::string& topic) const;
    // The messages on topic once done() holds for them, or at the limit.
    std::vector<PeerMessage> WaitOn(const std::string& topic,
                                    const std::function<bool(const std::vector<PeerMessage>&)>& done,
                                    std::chrono::milliseconds within = 10s) const;

private:
    void Connect(int rc);
    void Take(const PeerMessage& m);

    mosquitto* mosq_ = nullptr;
    std::atomic<bool> connected_ = false;
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, int>> filters_;
    std::vector<PeerMessage> messages_;
};

// An ostrel-bridge as a child in a folder, the program's argv given; what
// it writes goes to NAME.err there.
class BridgeProcess {
public:
    BridgeProcess(const std::filesystem::path& folder, const std::vector<std::string>& argv,
                  const std::string& name = "bridge");

    std::string Errors() const;
    bool WaitForLine(const std::string& text, std::chrono::milliseconds within = 10s) const;
    std::optional<int> Wait(std::chrono::milliseconds within = 10s) { return child_.WaitForExit(within); }
    std::optional<int> Terminate(std::chrono::milliseconds within = 10s);
    bool Running() { return child_.Running(); }

private:
    std::filesystem::path errors_;
    Child child_;
};

}  // namespace ostrel::testing

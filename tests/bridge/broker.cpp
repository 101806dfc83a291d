// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "broker.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "loopback.h"
#include "wait.h"

namespace ostrel::testing {

namespace {

// Runs a real Mosquitto, clients of it and the bridge program as helpers of the tests. Broker
// makes its keys, passwords and configuration at the first successful Start() and launches the
// daemon on them; a Start() after Stop() reuses them all. Peer's callbacks run in the thread that
// mosquitto_loop_start() begins, and share filters_ and messages_ with the test's thread under
// lock_. Tests see results by polling: WaitOn() copies the messages again and again, and
// BridgeProcess rereads the file its child writes.
std::string UserName()
{
    const passwd* me = ::getpwuid(::geteuid());
    return me ? me->pw_name : "root";
}

::testing::AssertionResult Ran(const std::vector<std::string>& argv)
{
    const Outcome done = Run(argv, EnvironmentWith({}), 30s);
    if (done.Status == 0)
        return ::testing::AssertionSuccess();
    // Needs at least two entries in argv, since the message names the program and its first
    // argument, as in "openssl req failed".
    return ::testing::AssertionFailure() << argv[0] << " " << argv[1] << " failed: " << done.Err;
}

// An elliptic-curve key: made at once, where RSA would take a while.
std::vector<std::string> NewKey(const std::filesystem::path& key)
{
    // -nodes leaves the key without a passphrase, so neither openssl nor the broker stops to ask
    // for one.
    return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key.string()};
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

Broker::Broker() = default;

// Members are destroyed only after this body, so the daemon has ended before folder_ goes.
Broker::~Broker() { Stop(); }

// The certificate names localhost and nothing else, so that the broker
// reached as 127.0.0.1 is a name that does not match.
::testing::AssertionResult Broker::Prepare()
{
    const auto f = folder_.Path();
    const std::string openssl = OSTREL_OPENSSL;
    folder_.Write("server.ext", "subjectAltName=DNS:localhost\n");
    // The order matters: the authority and the server's request must exist before the third
    // command signs one with the other. -c creates the password file anew, so only the first
    // mosquitto_passwd call has it; on the second it would drop "gateway". A braced list in a
    // range-for needs one element type, hence the vectors spelled out.
    for (const auto& argv : {
             Join(Join({openssl, "req", "-x509"}, NewKey(f / "ca.key")),
                  {"-out", (f / "ca.crt").string(), "-days", "2", "-subj", "/CN=Ostrel test authority"}),
             Join(Join({openssl, "req"}, NewKey(f / "server.key")),
                  {"-out", (f / "server.csr").string(), "-subj", "/CN=localhost"}),
             std::vector<std::string>{openssl, "x509", "-req", "-in", (f / "server.csr").string(), "-CA",
                                      (f / "ca.crt").string(), "-CAkey", (f / "ca.key").string(), "-CAcreateserial",
                                      "-out", (f / "server.crt").string(), "-days", "2", "-extfile",
                                      (f / "server.ext").string()},
             std::vector<std::string>{OSTREL_MOSQUITTO_PASSWD, "-b", "-c", (f / "passwords").string(), "gateway",
                                      "right"},
             std::vector<std::string>{OSTREL_MOSQUITTO_PASSWD, "-b", (f / "passwords").string(), "watcher", "look"},
         }) {
        if (auto ran = Ran(argv); !ran)
            return ran;
    }
    folder_.Write("acl", "user gateway\ntopic readwrite ostrel/#\n\nuser watcher\ntopic read ostrel/#\n");
    std::filesystem::create_directory(f / "data");
    // Set last, so that after a failure the next Start() goes through all the steps again.
    prepared_ = true;
    return ::testing::AssertionSuccess();
}

// Runs only after a fresh Prepare(), so the ports picked here stay the same over a restart and a
// Peer can reconnect to its old one.
void Broker::WriteConfiguration()
{
    const auto f = folder_.Path();
    port_ = UnusedPort();
    securePort_ = UnusedPort();
    tlsPort_ = UnusedPort();
    // A Mosquitto started as root changes to another user unless told which, and that one might
    // not get into this folder; hence the current user's name. With per_listener_settings, the
    // access lines and files belong to the listener line above them, so their order decides which
    // port asks for a password.
    folder_.Write("mosquitto.conf",
                  "user " + UserName() + "\n"
                      + "per_listener_settings true\n"
                        "persistence true\n"
                        "persistence_location "
                      + (f / "data").string() + "/\nmax_queued_messages 0\nset_tcp_nodelay true\n" + "log_dest file "
                      + (f / "mosquitto.log").string() + "\nlog_type all\n" + "listener " + std::to_string(port_)
                      + " 127.0.0.1\nallow_anonymous true\n" + "listener " + std::to_string(securePort_)
                      + " 127.0.0.1\nallow_anonymous false\n" + "password_file " + (f / "passwords").string()
                      + "\nacl_file " + (f / "acl").string() + "\n" + "listener " + std::to_string(tlsPort_)
                      + " 127.0.0.1\nallow_anonymous true\n" + "cafile " + (f / "ca.crt").string() + "\ncertfile "
                      + (f / "server.crt").string() + "\nkeyfile " + (f / "server.key").string() + "\n");
}

::testing::AssertionResult Broker::Start()
{
    if (std::string(OSTREL_MOSQUITTO).empty() || std::string(OSTREL_OPENSSL).empty())
        return ::testing::AssertionFailure() << "Mosquitto or openssl is not installed; utils/setup.sh installs both";
    if (!prepared_) {
        if (auto prepared = Prepare(); !prepared)
            return prepared;
        WriteConfiguration();
    }
    // Kept before the wait below, so that Stop() also ends a broker that never came to listen.
    process_ = std::make_unique<Child>(Launch{{OSTREL_MOSQUITTO, "-c", (folder_.Path() / "mosquitto.conf").string()},
                                              EnvironmentWith({}),
                                              folder_.Path(),
                                              folder_.Path() / "mosquitto.out"});
    const bool up = WaitUntil([&] { return Listening(port_) && Listening(securePort_) && Listening(tlsPort_); }, 10s);
    if (up)
        return ::testing::AssertionSuccess();
    // The output file is added because a failure before the log is opened shows only there.
    return ::testing::AssertionFailure() << "Mosquitto does not listen on its ports: " << Log()
                                         << FileText(folder_.Path() / "mosquitto.out");
}

// Does nothing without a process, so a second call, or the destructor after it, is harmless. The
// wait comes before the reset to give the broker time to write its sessions to disk.
void Broker::Stop()
{
    if (!process_)
        return;
    process_->Signal(SIGTERM);
    process_->WaitForExit(10s);
    process_.reset();
}

std::string Broker::Log() const { return FileText(folder_.Path() / "mosquitto.log"); }

// Sets the callbacks and options before the connection and the thread start, so no event is
// missed. It returns at the end of the wait even without a connection; Connected() tells which it
// was.
Peer::Peer(int port, const std::string& clientId, bool persistent)
{
    // A local static is initialised once per process, however many peers there are.
    static const int Initialised = mosquitto_lib_init();
    (void)Initialised;
    mosq_ = mosquitto_new(clientId.c_str(), !persistent, this);
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(mosq_, [](mosquitto*, void* self, int rc, int, const mosquitto_property*) {
        static_cast<Peer*>(self)->Connect(rc);
    });
    mosquitto_disconnect_v5_callback_set(mosq_, [](mosquitto*, void* self, int, const mosquitto_property*) {
        static_cast<Peer*>(self)->connected_ = false;
    });
    mosquitto_message_v5_callback_set(
        mosq_, [](mosquitto*, void* self, const mosquitto_message* m, const mosquitto_property* properties) {
            PeerMessage message{
                m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen), {}, m->retain};
            void* data = nullptr;
            std::uint16_t length = 0;
            // The library allocates a copy of the data, which is ours to free. Without the
            // property, Correlation stays empty.
            if (mosquitto_property_read_binary(properties, MQTT_PROP_CORRELATION_DATA, &data, &length, false)) {
                message.Correlation.assign(static_cast<const char*>(data), length);
                std::free(data);
            }
            static_cast<Peer*>(self)->Take(message);
        });
    // A fixed second between attempts, so that a peer is soon back after a broker restart.
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_property* expiry = nullptr;
    // In MQTT 5 a session outlives its connection only by this interval: 600 seconds when
    // persistent, 0 to end it at once. Turning clean start off would not be enough.
    mosquitto_property_add_int32(&expiry, MQTT_PROP_SESSION_EXPIRY_INTERVAL, persistent ? 600 : 0);
    mosquitto_connect_bind_v5(mosq_, "127.0.0.1", port, 10, nullptr, expiry);
    mosquitto_property_free_all(&expiry);
    mosquitto_loop_start(mosq_);
    WaitUntil([&] { return connected_.load(); });
}

// The disconnect must come first: without force, mosquitto_loop_stop() waits for the thread to end
// by itself. Only then can no callback use mosq_ or this object any more.
Peer::~Peer()
{
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

// Sends the filters before connected_ turns true, so whoever waits for the connection finds them
// already requested. A refused connection (rc not 0) leaves it false.
void Peer::Connect(int rc)
{
    if (rc != 0)
        return;
    std::lock_guard hold(lock_);
    for (const auto& [filter, qos] : filters_)
        mosquitto_subscribe(mosq_, nullptr, filter.c_str(), qos);
    connected_ = true;
}

void Peer::Subscribe(const std::string& filter, int qos)
{
    std::lock_guard hold(lock_);
    // Kept even if there is no connection yet; Connect() then sends it.
    filters_.emplace_back(filter, qos);
    mosquitto_subscribe(mosq_, nullptr, filter.c_str(), qos);
}

// Sends at QoS 1, not retained. The correlation's length travels in 16 bits, so it may have at
// most 65535 bytes. The property list stays ours after the call and is freed here.
void Peer::Publish(const std::string& topic, const std::string& payload, const std::string& responseTopic,
                   const std::string& correlation)
{
    mosquitto_property* properties = nullptr;
    if (!responseTopic.empty())
        mosquitto_property_add_string(&properties, MQTT_PROP_RESPONSE_TOPIC, responseTopic.c_str());
    if (!correlation.empty())
        mosquitto_property_add_binary(&properties, MQTT_PROP_CORRELATION_DATA, correlation.data(),
                                      static_cast<std::uint16_t>(correlation.size()));
    mosquitto_publish_v5(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false,
                         properties);
    mosquitto_property_free_all(&properties);
}

void Peer::Take(const PeerMessage& m)
{
    std::lock_guard hold(lock_);
    messages_.push_back(m);
}

std::vector<PeerMessage> Peer::Messages() const
{
    std::lock_guard hold(lock_);
    return messages_;
}

// Compares whole topics: a filter with + or # finds nothing here.
std::vector<PeerMessage> Peer::On(const std::string& topic) const
{
    std::vector<PeerMessage> on;
    std::lock_guard hold(lock_);
    for (const PeerMessage& m : messages_)
        if (m.Topic == topic)
            on.push_back(m);
    return on;
}

// Returns the last copy that done() saw, whether it held or not, so the caller must still check:
// waiting for three messages when two came gives those two. Messages are never removed, so earlier
// ones count too.
std::vector<PeerMessage> Peer::WaitOn(const std::string& topic,
                                      const std::function<bool(const std::vector<PeerMessage>&)>& done,
                                      std::chrono::milliseconds within) const
{
    std::vector<PeerMessage> on;
    WaitUntil(
        [&] {
            on = On(topic);
            return done(on);
        },
        within);
    return on;
}

// child_ is built from errors_, which must therefore stay declared before it. Two bridges in one
// folder need different names to have a file each.
BridgeProcess::BridgeProcess(const std::filesystem::path& folder, const std::vector<std::string>& argv,
                             const std::string& name)
    : errors_(folder / (name + ".err")), child_(Launch{argv, EnvironmentWith({}), folder, errors_})
{
}

std::string BridgeProcess::Errors() const { return FileText(errors_); }

// Searches the whole file each time, so text written before the call counts as well.
bool BridgeProcess::WaitForLine(const std::string& text, std::chrono::milliseconds within) const
{
    return WaitUntil([&] { return Errors().find(text) != std::string::npos; }, within);
}

std::optional<int> BridgeProcess::Terminate(std::chrono::milliseconds within)
{
    child_.Signal(SIGTERM);
    return child_.WaitForExit(within);
}

}  // namespace ostrel::testing

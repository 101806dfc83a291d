// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt_client.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>

#include "cli.h"

namespace ostrel::bridge {

namespace {

// Given to the library at connect; its pings go out from mosquitto_loop_misc(), so misc_ has to
// keep running while a connection is up.
constexpr int KeepAliveSeconds = 15;
constexpr auto FirstBackoff = std::chrono::milliseconds(250);
constexpr auto LastBackoff = std::chrono::milliseconds(8000);
constexpr int MiscIntervalMs = 1000;
// Handed to the library at once, at most; the rest waits in the outbox,
// where its bound is kept.
constexpr std::size_t HandedAtMost = 1000;
// The first four lines are kept and later ones dropped, until Problem() uses them up or a new
// attempt clears them.
constexpr std::size_t ErrorLinesKept = 4;
// A connection that the broker has not accepted by then is tried anew.
constexpr auto AttemptTime = std::chrono::seconds(10);

// obj is the pointer that Make() gave to mosquitto_new(), so it is this client in every callback.
MqttClient* Self(void* obj) { return static_cast<MqttClient*>(obj); }

// Frees what the library allocated for a property it read.
struct Freed {
    // The library allocates these values the C way, so they must go back through free(), not
    // delete.
    void operator()(void* p) const { std::free(p); }
};

// An absent property and an empty one both come back as an empty string; callers cannot tell them
// apart.
std::string ReadString(const mosquitto_property* properties, int identifier)
{
    char* value = nullptr;
    if (!mosquitto_property_read_string(properties, identifier, &value, false))
        return {};
    // Takes ownership before the return copies the text, so the library's memory is released even
    // if that copy throws.
    const std::unique_ptr<char, Freed> owned(value);
    return value;
}

std::string ReadBinary(const mosquitto_property* properties, int identifier)
{
    void* value = nullptr;
    std::uint16_t length = 0;
    if (!mosquitto_property_read_binary(properties, identifier, &value, &length, false))
        return {};
    const std::unique_ptr<void, Freed> owned(value);
    // The length is passed along because binary data may contain zero bytes, at which a plain C
    // string would end.
    return {static_cast<const char*>(value), length};
}

// The properties a message carries, for as long as it is being published.
class Properties {
public:
    // A field that is empty, or an expiry of 0, adds no property at all. With none of the three
    // set the list stays null, which the library accepts both for publishing and for freeing.
    explicit Properties(const Message& m)
    {
        if (!m.ResponseTopic.empty())
            mosquitto_property_add_string(&list_, MQTT_PROP_RESPONSE_TOPIC, m.ResponseTopic.c_str());
        if (!m.CorrelationData.empty())
            mosquitto_property_add_binary(&list_, MQTT_PROP_CORRELATION_DATA, m.CorrelationData.data(),
                                          static_cast<std::uint16_t>(m.CorrelationData.size()));
        if (m.Expiry > 0)
            mosquitto_property_add_int32(&list_, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, m.Expiry);
    }
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;
    ~Properties() { mosquitto_property_free_all(&list_); }

    const mosquitto_property* List() const { return list_; }

private:
    mosquitto_property* list_ = nullptr;
};

// On false, errno still holds the reason, which ConfigureTls() puts into its message.
bool Readable(const std::string& file) { return ::access(file.c_str(), R_OK) == 0; }

}  // namespace

// Only wires the timers. mosq_ is made afterwards in Make(), so no timer may be started here:
// their handlers use it.
MqttClient::MqttClient(ClientSettings settings, Handlers handlers)
    : settings_(std::move(settings)), handlers_(std::move(handlers)), outbox_(settings_.Queue), backoff_(FirstBackoff)
{
    misc_.setInterval(MiscIntervalMs);
    QObject::connect(&misc_, &QTimer::timeout, &misc_, [this] {
        // Keeps the connection alive and notices a broker gone silent. It may close the socket, so
        // Watch() has to look at the descriptor afterwards.
        mosquitto_loop_misc(mosq_);
        Watch();
    });
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { Reconnect(); });
    // Started by Reconnect() alone; the first connection is bounded by the deadline in Connect()
    // instead.
    attempt_.setSingleShot(true);
    QObject::connect(&attempt_, &QTimer::timeout, &attempt_, [this] {
        if (!connected_)
            TryLater("no answer within " + std::to_string(AttemptTime.count()) + " s");
    });
}

// The notifiers go first, because mosquitto_destroy() closes the descriptor they watch. mosq_ is
// null when Make() failed to create it.
MqttClient::~MqttClient()
{
    read_.reset();
    write_.reset();
    if (mosq_)
        mosquitto_destroy(mosq_);
}

// The client lives on the heap because its address is handed to the library for the callbacks and
// must not change. When a step fails, the unique_ptr takes the half-made client down with it.
Result<std::unique_ptr<MqttClient>> MqttClient::Make(ClientSettings settings, Handlers handlers)
{
    std::unique_ptr<MqttClient> client(new MqttClient(std::move(settings), std::move(handlers)));
    // Not a clean start: the session goes on across connections.
    client->mosq_ = mosquitto_new(client->settings_.ClientId.c_str(), false, client.get());
    if (!client->mosq_)
        return Failure{std::string("cannot make an MQTT client: ") + std::strerror(errno)};
    if (auto configured = client->Configure(); !configured)
        return Failure{configured.Error()};
    return client;
}

// The library writes a line of its log for every packet while a log
// callback is set; it is set only while a connection is being made, whose
// errors say what failed.
void MqttClient::Listen(bool toTheLog)
{
    // On for the first connection through SetCallbacks() and for later ones through Reconnect();
    // Accepted() turns it off.
    if (toTheLog)
        mosquitto_log_callback_set(
            mosq_, [](mosquitto*, void* obj, int level, const char* text) { Self(obj)->Logged(level, text); });
    else
        mosquitto_log_callback_set(mosq_, nullptr);
}

// The client starts no library thread, so these run on the thread that calls into the library,
// nested in a call such as mosquitto_loop_read(). State may therefore have changed by the time
// such a call returns. The lambdas capture nothing, as the C interface takes plain function
// pointers.
void MqttClient::SetCallbacks()
{
    mosquitto_connect_v5_callback_set(mosq_, [](mosquitto*, void* obj, int rc, int flags, const mosquitto_property*) {
        // The lowest bit of the flags says whether the broker still had this client's session.
        Self(obj)->Accepted(rc, flags & 1);
    });
    mosquitto_disconnect_v5_callback_set(
        mosq_, [](mosquitto*, void* obj, int rc, const mosquitto_property*) { Self(obj)->Dropped(rc); });
    mosquitto_publish_v5_callback_set(mosq_, [](mosquitto*, void* obj, int mid, int reason, const mosquitto_property*) {
        Self(obj)->Acknowledged(mid, reason);
    });
    mosquitto_subscribe_v5_callback_set(mosq_,
                                        [](mosquitto*, void* obj, int mid, int count, const int* granted,
                                           const mosquitto_property*) { Self(obj)->Granted(mid, count, granted); });
    mosquitto_message_v5_callback_set(
        mosq_, [](mosquitto*, void* obj, const mosquitto_message* m, const mosquitto_property* properties) {
            Self(obj)->Arrived(m->topic, m->payload, m->payloadlen, properties);
        });
    Listen(true);
}

// Has to be complete before Connect(): the protocol version, the credentials and the last will all
// travel in the first packet of a connection.
Result<> MqttClient::Configure()
{
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    SetCallbacks();
    const char* user = settings_.User ? settings_.User->c_str() : nullptr;
    const char* password = settings_.Password ? settings_.Password->c_str() : nullptr;
    // Either one may be missing and is then passed as null; with neither, the call is skipped and
    // the client connects anonymously.
    if ((user || password) && mosquitto_username_pw_set(mosq_, user, password) != MOSQ_ERR_SUCCESS)
        return Failure{"the user name or password cannot be used"};
    const Message* w = settings_.Will ? &*settings_.Will : nullptr;
    if (w
        && mosquitto_will_set_v5(mosq_, w->Topic.c_str(), static_cast<int>(w->Payload.size()), w->Payload.data(),
                                 w->Qos, w->Retain, nullptr)
            != MOSQ_ERR_SUCCESS)
        return Failure{"the last will on " + w->Topic + " cannot be set"};
    return settings_.Broker.Tls ? ConfigureTls() : Result<>{};
}

// The broker's name is checked against its certificate; a client
// certificate needs its key.
Result<> MqttClient::ConfigureTls()
{
    // Checked here so that the message can name the file that cannot be read; files that were not
    // configured are skipped.
    for (const auto* file : {&settings_.CaFile, &settings_.CertFile, &settings_.KeyFile})
        if (*file && !Readable(**file))
            return Failure{"cannot read the TLS file " + **file + ": " + std::strerror(errno)};
    // True when exactly one of the two is set; both or neither pass.
    if (settings_.CertFile.has_value() != settings_.KeyFile.has_value())
        return Failure{"a client certificate needs its key: cert-file and key-file go together"};
    return SetTlsFiles();
}

// Without a CA file the system's authorities are trusted.
Result<> MqttClient::SetTlsFiles()
{
    const char* cert = settings_.CertFile ? settings_.CertFile->c_str() : nullptr;
    const char* key = settings_.KeyFile ? settings_.KeyFile->c_str() : nullptr;
    int rc = MOSQ_ERR_SUCCESS;
    if (settings_.CaFile) {
        rc = mosquitto_tls_set(mosq_, settings_.CaFile->c_str(), nullptr, cert, key, nullptr);
    } else {
        mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        // mosquitto_tls_set() demands a CA file or directory even when it is called for the client
        // certificate's sake, hence the directory. Without a certificate there is nothing to load
        // and rc stays MOSQ_ERR_SUCCESS.
        rc = cert ? mosquitto_tls_set(mosq_, nullptr, "/etc/ssl/certs", cert, key, nullptr) : rc;
    }
    if (rc != MOSQ_ERR_SUCCESS)
        return Failure{std::string("the TLS files cannot be used: ") + mosquitto_strerror(rc)};
    return {};
}

// Makes the first connection and turns the event loop until it is accepted, refused, ended by a
// signal or out of time. The result is also a success when ended is set, so the caller has to look
// at that flag before it relies on a connection.
Result<> MqttClient::Connect(std::chrono::milliseconds within, const bool& ended)
{
    mosquitto_property* properties = nullptr;
    // In MQTT 5 a session lasts past its connection only if an expiry interval is asked for;
    // without it the broker would drop the subscriptions and queued messages at once.
    mosquitto_property_add_int32(&properties, MQTT_PROP_SESSION_EXPIRY_INTERVAL, settings_.SessionExpiry);
    errors_.clear();
    const int rc = mosquitto_connect_bind_v5(mosq_, settings_.Broker.Host.c_str(), settings_.Broker.Port,
                                             KeepAliveSeconds, nullptr, properties);
    mosquitto_property_free_all(&properties);
    if (rc != MOSQ_ERR_SUCCESS)
        return Failure{"cannot reach the broker at " + settings_.Broker.Url() + ": " + Problem(rc)};
    misc_.start();
    // The connect call only sends the request. The broker's answer comes through the notifiers
    // made here, so without this the loop below would wait in vain.
    Watch();
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(within);
    // Each turn sleeps until an event comes. The deadline is itself such an event, and misc_ wakes
    // the loop every second, so a changed flag is noticed without busy waiting.
    while (!connected_ && !refusal_ && !ended && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (connected_ || ended)
        return {};
    if (refusal_)
        return Failure{*refusal_};
    return Failure{"no answer from the broker at " + settings_.Broker.Url() + " within "
                   + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(within).count()) + " s"};
}

void MqttClient::Subscribe(const std::string& topic, int qos)
{
    // Remembered even while connected, because Accepted() subscribes to the whole list again at
    // each connection. Before the first one, remembering is all that happens.
    subscriptions_.emplace_back(topic, qos);
    if (!connected_)
        return;
    int mid = 0;
    mosquitto_subscribe_v5(mosq_, &mid, topic.c_str(), qos, 0, nullptr);
    // Recorded after the call is soon enough: the broker's answer is read in a later turn of the
    // event loop, where Granted() looks the topic up by this number.
    subscribing_[mid] = topic;
    Watch();
}

// The first drop is told; the count goes on in the state's "dropped".
bool MqttClient::Publish(Message message, bool always)
{
    // True means the outbox took the message, not that the broker has it. On a refusal dropping_
    // keeps the complaint to one line until Accepted() clears it.
    if (!outbox_.Offer(std::move(message), always)) {
        if (!dropping_)
            cli::Complain(Program,
                          std::to_string(outbox_.Waiting()) + " messages wait for the broker at "
                              + settings_.Broker.Url() + ", as many as --queue allows; newer ones are dropped and "
                              + "counted until it takes them",
                          0);
        dropping_ = true;
        return false;
    }
    Pump();
    return true;
}

void MqttClient::Pump()
{
    // Once 1000 messages are unacknowledged the loop stops, and each acknowledgement then makes
    // room for one more. While disconnected nothing is taken, so messages keep waiting in their
    // order.
    while (connected_ && outbox_.Ready() && outbox_.Unacknowledged() < HandedAtMost)
        HandOver(outbox_.Take());
    Watch();
}

void MqttClient::HandOver(Message message)
{
    const Properties properties(message);
    int mid = 0;
    const int rc = mosquitto_publish_v5(mosq_, &mid, message.Topic.c_str(), static_cast<int>(message.Payload.size()),
                                        message.Payload.data(), message.Qos, message.Retain, properties.List());
    // At QoS 1 and 2 the library keeps what it could not send yet and sends
    // it after the next connection; it is acknowledged then.
    if (message.Qos > 0 && (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN)) {
        // Lets Acknowledged() find the topic for its message. The topic is moved out here, which
        // is fine only because the function returns before the lines below use it.
        publishing_[mid] = std::move(message.Topic);
        return;
    }
    // No acknowledgement will come for a message the library rejected, so its place is given back
    // here. Otherwise such messages would add up to HandedAtMost and stop Pump() for good.
    if (message.Qos > 0)
        outbox_.Acknowledged();
    if (rc != MOSQ_ERR_SUCCESS)
        Tell("a message on " + message.Topic + " was not taken: " + mosquitto_strerror(rc));
}

// Gives the waiting messages up to the given time to leave, then closes the connection. If the
// connection is lost meanwhile the wait ends at once and what is left is not sent.
void MqttClient::Finish(std::chrono::milliseconds within)
{
    // Set first, so that a loss during the wait or the disconnect below makes neither Dropped()
    // nor TryLater() start a new attempt.
    finishing_ = true;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(within);
    while (connected_ && outbox_.Waiting() > 0 && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    retry_.stop();
    attempt_.stop();
    misc_.stop();
    if (connected_) {
        // After a normal disconnection the broker discards the last will, so whatever should be
        // known about the end must have been published before.
        mosquitto_disconnect_v5(mosq_, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
        // The notifiers go next, so this write pushes out a disconnect packet that is still
        // pending.
        mosquitto_loop_write(mosq_, 1);
    }
    read_.reset();
    write_.reset();
    fd_ = -1;
}

// The notifiers follow the library's socket, which changes at each
// connection, and its wish to write.
void MqttClient::Watch()
{
    // Is -1 without a connection: the notifiers then go away, and come back once a new attempt has
    // a socket.
    const int fd = mosquitto_socket(mosq_);
    if (fd != fd_) {
        read_.reset();
        write_.reset();
        fd_ = fd;
        if (fd_ >= 0) {
            read_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            QObject::connect(read_.get(), &QSocketNotifier::activated, read_.get(), [this] { OnReadable(); });
            write_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
            QObject::connect(write_.get(), &QSocketNotifier::activated, write_.get(), [this] { OnWritable(); });
        }
    }
    // A socket is writable nearly all the time, so a write notifier left on would wake the event
    // loop without pause. This is why calls that may leave something unsent are followed by
    // Watch().
    if (write_)
        write_->setEnabled(mosquitto_want_write(mosq_));
}

void MqttClient::OnReadable()
{
    // The callbacks, Dropped() among them, run inside this call, so Failed() sees the state they
    // left. The socket may be gone as well, which Watch() then picks up.
    Failed(mosquitto_loop_read(mosq_, 1));
    Watch();
}

void MqttClient::OnWritable()
{
    Failed(mosquitto_loop_write(mosq_, 1));
    Watch();
}

// A failure closes the connection. The library tells a connection that
// was accepted through Dropped(), but not one that failed on its way (a
// TLS handshake refused, a refused connect).
void MqttClient::Failed(int rc)
{
    // While connected_ is still set, the loss is left to Dropped(). If Dropped() has already run
    // inside the loop call, retry_ is active and the TryLater() below does nothing, so a loss is
    // not told twice.
    if (rc == MOSQ_ERR_SUCCESS || connected_)
        return;
    // Setting refusal_ ends the wait in Connect(). The first reason is kept, since later ones may
    // just follow from it.
    if (!everConnected_) {
        if (!refusal_)
            refusal_ = "cannot connect to the broker at " + settings_.Broker.Url() + ": " + Problem(rc);
        return;
    }
    TryLater(Problem(rc));
}

void MqttClient::Reconnect()
{
    Listen(true);
    errors_.clear();
    // A refusal left from the attempt before would make Dropped() report this one as refused, too.
    refusal_.reset();
    // Returns before the connection stands, so the event loop goes on. The outcome arrives through
    // Accepted(), Dropped() or Failed(), or attempt_ runs out.
    const int rc = mosquitto_reconnect_async(mosq_);
    Watch();
    if (rc != MOSQ_ERR_SUCCESS)
        TryLater(Problem(rc));
    else
        attempt_.start(AttemptTime);
}

void MqttClient::TryLater(const std::string& problem)
{
    // One failure can be reported along several paths. The first report starts retry_; the others
    // stop here, so they neither print a line nor double the wait again.
    if (finishing_ || retry_.isActive())
        return;
    Tell("cannot connect to the broker at " + settings_.Broker.Url() + ": " + problem + "; trying again");
    ScheduleRetry();
}

void MqttClient::ScheduleRetry()
{
    // The wait is used before it is doubled: 250, 500, 1000, 2000 and 4000 ms, then 8000 ms each
    // time, as 16000 is cut to LastBackoff. Accepted() sets it back to 250.
    retry_.start(backoff_);
    backoff_ = std::min(backoff_ * 2, LastBackoff);
}

// A problem equal to the last one told is left out, so a broker that stays away gives one line
// rather than one for each attempt. Accepted() clears told_, so the next loss is told even in the
// same words.
void MqttClient::Tell(const std::string& problem)
{
    if (problem == told_)
        return;
    told_ = problem;
    cli::Complain(Program, problem, 0);
}

// What this client told the broker it is, for a refusal.
std::string MqttClient::Credentials() const
{
    // Names the file the password came from, not the password, as this text ends up in the
    // messages.
    std::string who = settings_.User ? "user \"" + *settings_.User + "\"" : "no user name";
    if (settings_.PasswordFile)
        who += ", the password of " + *settings_.PasswordFile;
    return who;
}

// The library's words, with what it logged as errors meanwhile: the TLS
// errors say what failed only there.
std::string MqttClient::Problem(int rc)
{
    // With MOSQ_ERR_ERRNO the reason is in errno, so this has to run before another system call
    // overwrites it. The final full stop is cut off because callers and the loop below append to
    // the text.
    std::string text = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    for (const std::string& error : errors_)
        text += "; " + error;
    errors_.clear();
    return text;
}

void MqttClient::Accepted(int reason, bool sessionPresent)
{
    // Before the first connection, refusal_ alone is enough, as Connect() waits for it; afterwards
    // nobody waits, so a new attempt is scheduled here.
    if (reason != MQTT_RC_SUCCESS) {
        const std::string why = std::string(mosquitto_reason_string(reason)) + " (" + Credentials() + ")";
        refusal_ = "the broker at " + settings_.Broker.Url() + " refused the connection: " + why;
        if (everConnected_)
            TryLater("refused: " + why);
        return;
    }
    // Read before everConnected_ is set below; it tells the handler a reconnection from the first
    // connection.
    const bool again = everConnected_;
    if (again)
        cli::Complain(Program,
                      "connected to the broker at " + settings_.Broker.Url() + " again"
                          + (sessionPresent ? "" : "; it had not kept this client's session")
                          + "; messages waiting: " + std::to_string(outbox_.Waiting())
                          + ", dropped since the start: " + std::to_string(outbox_.Dropped()),
                      0);
    // Must be set before the handler and Pump() run, since Publish() and Subscribe() send nothing
    // while it is false.
    connected_ = true;
    everConnected_ = true;
    dropping_ = false;
    attempt_.stop();
    Listen(false);
    backoff_ = FirstBackoff;
    told_.clear();
    // Done even if the session was kept, which also covers a broker that lost it. It comes before
    // the handler: a Subscribe() made there sends its own request, and would be sent a second time
    // if this loop ran later.
    for (const auto& [topic, qos] : subscriptions_) {
        int mid = 0;
        mosquitto_subscribe_v5(mosq_, &mid, topic.c_str(), qos, 0, nullptr);
        subscribing_[mid] = topic;
    }
    if (handlers_.Connected)
        handlers_.Connected(again);
    Pump();
}

// Before the first connection the failure ends Connect(); after it the
// connection is tried again.
void MqttClient::Dropped(int rc)
{
    // Tells the loss of an accepted connection from an attempt that failed. connected_ is cleared
    // before the handler runs, so what the handler publishes just waits in the outbox.
    const bool was = connected_;
    connected_ = false;
    if (finishing_)
        return;
    if (!everConnected_) {
        if (!refusal_)
            refusal_ = "cannot reach the broker at " + settings_.Broker.Url() + ": " + Problem(rc);
        return;
    }
    if (!was) {
        // After a refusal Accepted() has already told the full reason and started retry_, so this
        // call then stays silent.
        TryLater(refusal_ ? "refused" : Problem(rc));
        return;
    }
    Tell("the connection to the broker at " + settings_.Broker.Url() + " was lost: " + Problem(rc)
         + "; connecting again, with up to " + std::to_string(settings_.Queue) + " messages kept meanwhile");
    if (handlers_.Disconnected)
        handlers_.Disconnected();
    if (!retry_.isActive())
        ScheduleRetry();
}

// A refusal is told once for each topic; "no matching subscribers" is none.
void MqttClient::Acknowledged(int mid, int reason)
{
    const auto topic = publishing_.find(mid);
    // Messages at QoS 0 are reported here too but were not recorded by HandOver(), so they must
    // not free a place in the outbox.
    if (topic == publishing_.end())
        return;
    outbox_.Acknowledged();
    // Reason codes from 128 up are errors; "no matching subscribers" is 16 and passes. A refused
    // message still counts as acknowledged and is not sent again.
    if (reason >= MQTT_RC_UNSPECIFIED && refusedTopics_.insert(topic->second).second)
        cli::Complain(Program,
                      "the broker refused a message on " + topic->second + ": " + mosquitto_reason_string(reason)
                          + " (see the broker's ACL for user \"" + settings_.User.value_or("") + "\")",
                      0);
    publishing_.erase(topic);
    Pump();
}

void MqttClient::Granted(int mid, int count, const int* granted)
{
    const auto topic = subscribing_.find(mid);
    if (topic == subscribing_.end())
        return;
    // A granted entry is the QoS given, 0 to 2, or an error code from 128 up. refusedTopics_ is
    // shared with Acknowledged(), so a topic is told once, whether publishing or subscribing was
    // refused first.
    for (int i = 0; i < count; ++i)
        if (granted[i] >= MQTT_RC_UNSPECIFIED && refusedTopics_.insert(topic->second).second)
            cli::Complain(Program,
                          "the broker refused the subscription to " + topic->second + ": "
                              + mosquitto_reason_string(granted[i]) + " (see the broker's ACL for user \""
                              + settings_.User.value_or("") + "\")",
                          0);
    subscribing_.erase(topic);
}

void MqttClient::Arrived(const char* topic, const void* payload, int length, const mosquitto_property* properties)
{
    if (!handlers_.Received)
        return;
    // Copies the payload by its length, as it may hold zero bytes. A negative length is raised to
    // 0, since the cast would turn it into a huge size.
    Incoming in{topic, std::string(static_cast<const char*>(payload), static_cast<std::size_t>(std::max(length, 0))),
                ReadString(properties, MQTT_PROP_RESPONSE_TOPIC), ReadBinary(properties, MQTT_PROP_CORRELATION_DATA)};
    handlers_.Received(in);
}

// The library's errors say what a bare error number does not (a TLS
// certificate refused, its name not the broker's); kept for the next line.
void MqttClient::Logged(int level, const char* text)
{
    // The level is a set of bits, so it is tested with a mask rather than compared.
    if (!(level & MOSQ_LOG_ERR) || errors_.size() >= ErrorLinesKept)
        return;
    std::string line = text;
    // The prefix and the full stop go before the comparison below: "Error: host name verification
    // failed." has to become "host name verification failed" to match and get the host's name
    // added.
    if (line.starts_with("Error: "))
        line.erase(0, 7);
    if (!line.empty() && line.back() == '.')
        line.pop_back();
    if (line == "host name verification failed")
        line += " (the broker's certificate is not made out to " + settings_.Broker.Host + ")";
    errors_.push_back(line);
}

}  // namespace ostrel::bridge

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QCoreApplication>

#include "answer.h"
#include "bus_port.h"
#include "cli.h"
#include "client_settings.h"
#include "port_setup.h"
#include "port_target.h"
#include "receive.h"
#include "telegram_bytes.h"

namespace ostrel::bridge {

namespace {

using namespace std::chrono_literals;

// A node's values go out at most this often, the latest of each: a node
// that scans fast would otherwise cost two more messages a telegram.
constexpr int ValuesIntervalMs = 100;
// The last bytes of a payload that is no command, told with the refusal.
constexpr std::size_t PayloadShown = 60;

SystemTime Now() { return std::chrono::system_clock::now(); }

// A payload as a person reads it: printable ASCII as it is, the rest in hex.
std::string Shown(std::string_view payload)
{
    std::string shown;
    for (const char c : payload.substr(0, PayloadShown)) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            shown += c;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", b);
        shown += hex;
    }
    return payload.size() > PayloadShown ? shown + "..." : shown;
}

double SecondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

Gateway::Gateway(const Options& options, std::string bus, const bool& ended)
    : options_(options), bus_(std::move(bus)), topics_(bus_), ended_(ended)
{
    valuesPaced_.setSingleShot(true);
    valuesPaced_.setInterval(ValuesIntervalMs);
    QObject::connect(&valuesPaced_, &QTimer::timeout, &valuesPaced_, [this] {
        if (!values_.empty())
            OfferValues();
    });
    answer_.setSingleShot(true);
    answer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&answer_, &QTimer::timeout, &answer_, [this] { TimeIsUp(); });
    // Drops are told on the state topic once a second at most, and values
    // that waited for room in the outbox go out.
    stateCheck_.setInterval(1000);
    QObject::connect(&stateCheck_, &QTimer::timeout, &stateCheck_, [this] {
        if (client_ && client_->Waiting().Dropped() != told_.Dropped)
            PublishState();
        PublishValues();
    });
}

Gateway::~Gateway() = default;

int Gateway::Run()
{
    auto chosen = bus::ChosenPort({options_.Port, options_.Settings});
    if (!chosen)
        return cli::Complain(Program, chosen.Error(), cli::BadUsage);
    state_ = chosen.Value();
    if (auto started = Start(); !started)
        return cli::Complain(Program, started.Error());
    Loop();
    End({});
    return cli::Done;
}

// The broker first: a port it cannot be told of is of no use. A port that
// cannot be opened is told on the state topic before the gateway ends.
Result<> Gateway::Start()
{
    auto settings = ClientSettingsFor(options_, bus_, SessionExpirySeconds);
    if (!settings)
        return Failure{settings.Error()};
    settings.Value().Will = Message{topics_.State, OfflineMessage({}, std::nullopt), 1, true};
    auto client = MqttClient::Make(std::move(settings.Value()),
                                   {[this](bool again) {
                                        if (again)
                                            PublishState();
                                        PublishValues();
                                    },
                                    [this](const Incoming& in) { Received(in); },
                                    {}});
    if (!client)
        return Failure{client.Error()};
    client_ = std::move(client.Value());
    if (auto connected = client_->Connect(FirstConnectionTime, ended_); !connected)
        return connected;
    if (auto opened = bus::Open(serial_, state_); !opened) {
        End(opened.Error());
        return opened;
    }
    WatchLine();
    reopen_ = std::make_unique<PortReopen>(serial_, Telling());
    told_ = {true, state_.ComPort, ResolvePortTarget(state_.ComPort).Route, {}, Now(), 0};
    client_->Subscribe(topics_.Command, options_.Qos);
    PublishState();
    stateCheck_.start();
    Tell("gateway of bus " + bus_ + " on " + told_.Route + " (" + state_.ComSettings + "), broker "
         + options_.Broker.Url());
    return {};
}

// Told as the console tells it, and on the state topic.
PortReopen::Listener Gateway::Telling()
{
    return {
        [this](const PortLoss& loss, const std::string&, const std::string& line) {
            WatchLine();
            Tell(line);
            told_.LineOpen = false;
            told_.Reason = loss.Device + ": " + loss.Reason;
            PublishState();
            if (current_) {
                const Waiting w = current_->Command;
                current_.reset();
                answer_.stop();
                Refuse(w, bus::LossText(state_.ComPort, loss));
            }
            Next();
        },
        [this](const std::string& route, const std::string&, const std::string& line) {
            WatchLine();
            ForgetUnreadBytes(state_);
            Tell(line);
            told_.LineOpen = true;
            told_.Route = route;
            told_.Reason.clear();
            PublishState();
        },
        [this](const std::string& why, const std::string&, const std::string& line) {
            Tell(line);
            told_.Reason = why;
            PublishState();
        },
    };
}

// Bytes that wait in the component or the ring are read before the loop
// sleeps, since no new event comes for them.
void Gateway::Loop()
{
    while (!ended_) {
        const QEventLoop::ProcessEventsFlags flags =
            BytesWaiting() ? QEventLoop::AllEvents : QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents;
        QCoreApplication::processEvents(flags);
        ReadLine();
    }
}

// The component closes a lost port's descriptor before the loss is told,
// and the notifier goes with it before the loop waits again.
void Gateway::WatchLine()
{
    line_.reset();
    if (serial_.Fd() >= 0)
        line_ = std::make_unique<QSocketNotifier>(serial_.Fd(), QSocketNotifier::Read);
}

bool Gateway::BytesWaiting() { return serial_.InBufferCount() > 0 || state_.RxAvail >= wire::TelegramLength; }

// A few passes of the console's receiving, then the event loop again, so
// that a flood does not keep the broker waiting.
void Gateway::ReadLine()
{
    constexpr int PassesAtMost = 16;
    for (int pass = 0; pass < PassesAtMost && BytesWaiting(); ++pass) {
        dropped_.clear();
        ReceiveBytes(
            state_, serial_, [] {},
            [this](std::uint8_t b) {
                dropped_.push_back({b, state_.StringIndex});
            });
        TakeFramed(Now());
    }
    if (!values_.empty() && !valuesPaced_.isActive())
        OfferValues();
    reopen_->Check();
}

// The slots in index order are the telegrams in the order they came, every
// slot being free before the pass; the noise before each goes first.
void Gateway::TakeFramed(SystemTime now)
{
    for (std::int32_t slot = 0; slot < TelegramSlots; ++slot) {
        PublishNoise(slot, now);
        std::string& text = state_.TelegramStrings[static_cast<std::size_t>(slot)];
        if (text[MarkPosition] != UntreatedMark)
            continue;
        const wire::Bytes t = WireBytes(ReadTelegramBytes(text));
        text[MarkPosition] = TreatedMark;
        PublishTelegram(t, Way::In, now);
    }
}

void Gateway::PublishNoise(std::int32_t slot, SystemTime now)
{
    std::vector<std::uint8_t> run;
    for (const Dropped& d : dropped_)
        if (d.Slot == slot)
            run.push_back(d.Byte);
    if (run.empty())
        return;
    client_->Publish({topics_.Faults, NoiseMessage(++faultSeq_, now, run), options_.Qos, false});
}

void Gateway::PublishTelegram(const wire::Bytes& t, Way way, SystemTime now)
{
    const std::uint64_t seq = ++seq_;
    client_->Publish({topics_.Telegrams, TelegramMessage(seq, now, way, t), options_.Qos, false});
    if (way == Way::Out)
        return;
    if (!wire::ChecksumHolds(t)) {
        client_->Publish({topics_.Faults, TelegramMessage(++faultSeq_, now, way, t), options_.Qos, false});
        return;
    }
    KeepValue(t, now);
    if (current_ && Answers(current_->Sent, t))
        Answered(t, seq);
}

// The last of each value wins until the values are published; they are
// written out only then.
void Gateway::KeepValue(const wire::Bytes& t, SystemTime now)
{
    constexpr int Last = -1;
    const std::uint8_t node = t[wire::SourceOffset];
    const std::uint8_t cmd = t[wire::CmdOffset];
    if (cmd >= wire::FirstGridCmd && cmd <= wire::LastGridCmd)
        values_[{node, cmd - wire::FirstGridCmd}] = {now, t};
    values_[{node, Last}] = {now, t};
}

// The first at once, the next after the interval.
void Gateway::OfferValues()
{
    PublishValues();
    valuesPaced_.start();
}

// Kept while the broker is away or the outbox is full, never dropped: the
// latest of each is all a subscriber needs.
void Gateway::PublishValues()
{
    if (!client_ || !client_->Connected())
        return;
    for (auto v = values_.begin(); v != values_.end() && client_->Waiting().HasRoom(); v = values_.erase(v)) {
        const auto [node, row] = v->first;
        client_->Publish({row < 0 ? topics_.NodeLast(node) : topics_.NodeRow(node, row),
                          ValueMessage(v->second.Time, v->second.Telegram), options_.Qos, true});
    }
}

// While the broker is away the state waits for the connection, which
// publishes the state as it is then.
void Gateway::PublishState()
{
    if (!client_->Connected())
        return;
    told_.Dropped = client_->Waiting().Dropped();
    client_->Publish({topics_.State, StateMessage(told_, Now()), 1, true}, true);
}

void Gateway::Received(const Incoming& in)
{
    if (in.Topic == topics_.Command)
        TakeCommand(in);
}

void Gateway::TakeCommand(const Incoming& in)
{
    Waiting w{{}, {in.ResponseTopic.empty() ? topics_.Outcomes : in.ResponseTopic, in.CorrelationData}, Clock::now()};
    auto request = ParseCommandRequest(in.Payload);
    if (!request) {
        Tell("refused a command on " + in.Topic + ": " + request.Error() + ": " + Shown(in.Payload));
        Refuse(w, "not a command: " + request.Error());
        return;
    }
    w.Request = request.Value();
    if (commands_.size() >= CommandsWaitingAtMost) {
        Refuse(w, std::to_string(commands_.size()) + " commands wait for the line already");
        return;
    }
    commands_.push_back(std::move(w));
    Next();
}

// One command on the line at a time: the next once the one before is
// answered, or its time is up.
void Gateway::Next()
{
    while (!current_ && !commands_.empty()) {
        Waiting w = std::move(commands_.front());
        commands_.pop_front();
        if (PutOnLine(w))
            return;
    }
}

// Whether the command waits for its answer now.
bool Gateway::PutOnLine(Waiting& w)
{
    const double waited = SecondsSince(w.Came);
    if (waited > std::chrono::duration<double>(LongestWaitForTheLine).count()) {
        Refuse(w, "it waited " + std::to_string(static_cast<int>(waited)) + " s for the line");
        return false;
    }
    if (!serial_.PortOpen()) {
        Refuse(w, "COM-Port " + std::to_string(state_.ComPort) + " is not open: " + told_.Reason);
        return false;
    }
    const CommandRequest& r = *w.Request;
    if (auto sent = bus::Send(state_, serial_, r.To, r.From, r.Cmd, r.Data); !sent) {
        Refuse(w, sent.Error());
        return false;
    }
    const wire::Bytes t = WireBytes(state_.TxTelegram);
    PublishTelegram(t, Way::Out, Now());
    const double wait = r.Wait.value_or(options_.AnswerTime);
    if (wait <= 0) {
        Finish({Outcome::Kind::Sent, t, {}, 0, 0, {}, r.Id}, w.To);
        return false;
    }
    current_ = OnTheLine{std::move(w), t, Clock::now(), wait, ++commandsOnTheLine_};
    answer_.start(std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(wait)));
    return true;
}

void Gateway::Answered(const wire::Bytes& answer, std::uint64_t seq)
{
    answer_.stop();
    const OnTheLine c = std::move(*current_);
    current_.reset();
    Finish({Outcome::Kind::Answered, c.Sent, answer, seq, SecondsSince(c.At), {}, c.Command.Request->Id}, c.Command.To);
    Next();
}

void Gateway::TimeIsUp()
{
    if (!current_)
        return;
    // What came in meanwhile may hold the answer, and the next command may
    // then be on the line already.
    const std::uint64_t number = current_->Number;
    ReadLine();
    if (!current_ || current_->Number != number)
        return;
    const OnTheLine c = std::move(*current_);
    current_.reset();
    Finish({Outcome::Kind::NoAnswer, c.Sent, {}, 0, c.Wait, {}, c.Command.Request->Id}, c.Command.To);
    Next();
}

void Gateway::Finish(const Outcome& outcome, const Reply& to)
{
    Message m{to.Topic, OutcomeMessage(outcome, Now()), 1, false};
    m.CorrelationData = to.Correlation;
    client_->Publish(std::move(m), true);
}

void Gateway::Refuse(const Waiting& w, const std::string& why)
{
    Outcome o{Outcome::Kind::Refused, {}, {}, 0, 0, why, {}};
    if (w.Request) {
        o.Command = w.Request->Telegram();
        o.Id = w.Request->Id;
    }
    Finish(o, w.To);
}

// The state says offline, why when there is a reason, before the broker
// is left: the last will is only for an end that could not say so.
void Gateway::End(const std::string& offlineReason)
{
    client_->Publish({topics_.State, OfflineMessage(offlineReason, Now()), 1, true}, true);
    client_->Finish(FinishTime);
    line_.reset();
    ClosePort(serial_);
}

}  // namespace ostrel::bridge

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "operator_end.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <utility>

#include <QCoreApplication>
#include <QTimer>

#include "cli.h"
#include "client_settings.h"
#include "payloads.h"
#include "printing.h"

namespace ostrel::bridge {

namespace {

using namespace std::chrono_literals;

// Only a notice hangs on this time: a state that comes later still opens the line.
constexpr auto StateAwaited = 2s;

}  // namespace

// The options are copied, but the flag is held by reference and must outlive this object. topics_
// is built from bus_, not from the parameter moved from, which works because bus_ is declared
// first.
OperatorEnd::OperatorEnd(const Options& options, std::string bus, const bool& ended)
    : options_(options), bus_(std::move(bus)), topics_(bus_), ended_(ended)
{
}

OperatorEnd::~OperatorEnd() { CloseLine(); }

// Blocks until ended_ is set. The line is not opened here: that waits for the first state message
// that calls the gateway reachable.
int OperatorEnd::Run()
{
    std::error_code error;
    // exists() follows links, so a dangling link from an earlier run counts as absent and a
    // working one passes the second test. Only a real file or folder stops the start.
    if (std::filesystem::exists(*options_.Pty, error) && !std::filesystem::is_symlink(*options_.Pty, error))
        return cli::Complain(Program, *options_.Pty + " exists and is not a symbolic link; it is left alone",
                             cli::BadUsage);
    auto settings = ClientSettingsFor(options_, bus_, SessionExpirySeconds);
    if (!settings)
        return cli::Complain(Program, settings.Error());
    // Read before the next statement moves the settings, and the client id with them, into the
    // client.
    replyTopic_ = topics_.Reply(settings.Value().ClientId);
    // No handler for a new connection: the client makes its subscriptions again by itself, and the
    // line comes back through StateChanged.
    auto client = MqttClient::Make(std::move(settings.Value()),
                                   {{},
                                    [this](const Incoming& in) { Received(in); },
                                    [this] { Reachable(false, "the connection to the broker was lost"); }});
    if (!client)
        return cli::Complain(Program, client.Error());
    client_ = std::move(client.Value());
    if (auto connected = client_->Connect(FirstConnectionTime, ended_); !connected)
        return cli::Complain(Program, connected.Error());
    // State and outcomes go at QoS 1 whatever --qos says; only the telegrams follow the option.
    client_->Subscribe(topics_.State, 1);
    client_->Subscribe(topics_.Telegrams, options_.Qos);
    client_->Subscribe(replyTopic_, 1);
    QTimer::singleShot(StateAwaited, [this] {
        // Empty means that neither a state nor a lost connection has gone through Reachable.
        if (stateTold_.empty())
            Tell("no gateway of bus " + bus_ + " has told its state on " + topics_.State + " yet; waiting for it");
    });
    // ended_ is looked at only after an event has woken the loop.
    while (!ended_)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The line goes first, so that the console adds no commands while Finish gives those already
    // waiting up to FinishTime.
    CloseLine();
    client_->Finish(FinishTime);
    return cli::Done;
}

void OperatorEnd::Received(const Incoming& in)
{
    if (in.Topic == topics_.Telegrams)
        ToConsole(in.Payload);
    else if (in.Topic == topics_.State)
        StateChanged(in.Payload);
    else if (in.Topic == replyTopic_)
        Outcome(in.Payload);
}

void OperatorEnd::StateChanged(const std::string& payload)
{
    const StateSummary state = ReadState(payload);
    // Kept apart from the connection, whose loss does not clear it; SendCommand therefore asks for
    // both.
    gatewayReachable_ = state.Reachable;
    Reachable(state.Reachable && client_->Connected(), "the gateway is " + state.Text);
}

// Each change is told once; a link that could not be made is tried again
// at the next change.
void OperatorEnd::Reachable(bool reachable, const std::string& why)
{
    const bool changed = why != stateTold_;
    stateTold_ = why;
    if (reachable) {
        // The reason's text decides what a change is. When OpenLine failed, the same state
        // repeated does not try again; after a lost connection, that state is a change and does.
        if (pty_ || !changed)
            return;
        if (auto opened = OpenLine(); !opened)
            Tell(opened.Error());
        return;
    }
    if (pty_)
        Tell("bus " + bus_ + " cannot be reached: " + why + "; " + *options_.Pty + " is gone until it can");
    else if (changed)
        Tell("bus " + bus_ + " cannot be reached: " + why);
    CloseLine();
}

// The link is made after the pseudo-terminal, so that the console takes it
// as a line and not as a terminal whose number went to another program.
Result<> OperatorEnd::OpenLine()
{
    auto pty = Pty::Open();
    if (!pty)
        return Failure{pty.Error()};
    // On failure pty_ stays empty and the local pseudo-terminal is closed on return, so a later
    // change can start afresh.
    if (auto published = pty.Value().Publish(*options_.Pty); !published)
        return Failure{published.Error()};
    pty_ = std::move(pty.Value());
    readable_ = std::make_unique<QSocketNotifier>(pty_->Master(), QSocketNotifier::Read);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, readable_.get(), [this] { FromConsole(); });
    writable_ = std::make_unique<QSocketNotifier>(pty_->Master(), QSocketNotifier::Write);
    // A terminal can nearly always be written to, so an enabled notifier with nothing to send
    // would wake the loop without end. Drain switches it on when bytes are left over.
    writable_->setEnabled(false);
    QObject::connect(writable_.get(), &QSocketNotifier::activated, writable_.get(), [this] { Drain(); });
    backlog_.clear();
    // Half a telegram the console wrote before is not joined to what it
    // writes on the new line.
    framer_ = node::Framer();
    Tell(std::string(readyTold_ ? "bus " + bus_ + " back on " : "bus " + bus_ + " on ") + *options_.Pty + " ("
         + pty_->SlaveName() + ") through " + options_.Broker.Url());
    readyTold_ = true;
    return {};
}

void OperatorEnd::CloseLine()
{
    // The notifiers watch the pseudo-terminal's descriptor and must go before it is closed.
    readable_.reset();
    writable_.reset();
    pty_.reset();
    backlog_.clear();
}

// What the line carried to this end; the gateway's own sends are not.
void OperatorEnd::ToConsole(const std::string& payload)
{
    const auto t = ReadTelegramMessage(payload);
    if (!t) {
        Tell("a message on " + topics_.Telegrams + " is no telegram: " + t.Error());
        return;
    }
    if (!pty_ || t.Value().Direction == Way::Out)
        return;
    // The bound is tested for a whole telegram before any byte is added, so the console never gets
    // part of a dropped one. With nine-byte telegrams, 65527 waiting bytes still take one more and
    // 65528 do not.
    if (backlog_.size() + wire::TelegramLength > ConsoleBacklogAtMost) {
        if (droppedForConsole_++ == 0)
            Tell("the console on " + *options_.Pty + " does not read; the bus's telegrams are dropped until it does");
        return;
    }
    backlog_.insert(backlog_.end(), t.Value().Bytes.begin(), t.Value().Bytes.end());
    Drain();
}

void OperatorEnd::Drain()
{
    while (pty_ && !backlog_.empty()) {
        const auto written = pty_->Write(backlog_);
        if (!written) {
            Tell(written.Error());
            // stateTold_ keeps its text, so the line is opened again only when the state next
            // changes.
            CloseLine();
            return;
        }
        // A write may take only a part; the rest stays in front, so the order of the bytes holds.
        // A write of 0 bytes ends the round until the notifier fires.
        backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<std::ptrdiff_t>(written.Value()));
        if (written.Value() == 0)
            break;
    }
    if (!writable_)
        return;
    writable_->setEnabled(!backlog_.empty());
    // Told when the backlog is empty, not at the first free room, so that a slow console gives one
    // pair of messages and not one for each telegram.
    if (backlog_.empty() && droppedForConsole_ > 0) {
        Tell("the console reads again; " + std::to_string(droppedForConsole_) + " telegrams were dropped meanwhile");
        droppedForConsole_ = 0;
    }
}

// Framed as a node frames what it hears.
void OperatorEnd::FromConsole()
{
    std::array<std::uint8_t, 4096> chunk{};
    while (pty_) {
        const auto got = pty_->Read(chunk);
        if (!got || got.Value() == 0)
            return;
        // framer_ keeps its state between reads, so a telegram that comes as 5 bytes and then 4 is
        // still put together.
        for (const node::Frame& f : framer_.Feed(std::span(chunk).first(got.Value())))
            Framed(f);
    }
}

void OperatorEnd::Framed(const node::Frame& frame)
{
    if (frame.Good)
        SendCommand(frame.Bytes);
    else
        Tell("what the console wrote is no telegram, its checksum is wrong: " + send::TelegramText(frame.Bytes));
}

void OperatorEnd::SendCommand(const wire::Bytes& t)
{
    // Dropped rather than left in the outbox, from where it would go out after the next
    // connection, long after the operator's click.
    if (!client_->Connected() || !gatewayReachable_) {
        Tell("not sent, the bus cannot be reached (" + stateTold_ + "): " + send::TelegramText(t));
        return;
    }
    Message m{topics_.Command, CommandMessage(t), options_.Qos, false};
    m.ResponseTopic = replyTopic_;
    m.CorrelationData = std::to_string(++commands_);
    m.Expiry = CommandExpirySeconds;
    client_->Publish(std::move(m));
}

// Answers reach the console as telegrams; the rest is told here.
void OperatorEnd::Outcome(const std::string& payload)
{
    const auto outcome = ReadOutcome(payload);
    if (!outcome) {
        Tell("a message on " + replyTopic_ + " is no outcome: " + outcome.Error());
        return;
    }
    // Other kinds, such as an answered command, pass in silence.
    if (outcome.Value().Kind == "no-answer" || outcome.Value().Kind == "refused")
        Tell(outcome.Value().Text);
}

}  // namespace ostrel::bridge

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The built ostrel-bridge against a Mosquitto of the test's own: the
// gateway on the simulated node's line or on a line the test plays, operator
// ends, and clients of the test's that watch the topics and send commands.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "broker.h"
#include "console_port.h"
#include "loopback.h"
#include "node_process.h"
#include "pty_port.h"
#include "telegram_text.h"
#include "wait.h"

namespace ostrel::testing {
namespace {

const std::string Base = "ostrel/line/";

QJsonObject Json(const std::string& payload)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

// The number a flood telegram carries in its data bytes, big-endian.
std::uint32_t Number(const QJsonObject& t)
{
    std::uint32_t n = 0;
    for (const QJsonValue b : t["data"].toArray())
        n = n << 8 | static_cast<std::uint32_t>(b.toInt());
    return n;
}

wire::Bytes Numbered(std::uint32_t n)
{
    return wire::MakeTelegram(1, 4, 20,
                              {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
}

std::vector<QJsonObject> Inbound(const std::vector<PeerMessage>& messages)
{
    std::vector<QJsonObject> in;
    for (const PeerMessage& m : messages)
        if (QJsonObject t = Json(m.Payload); t["way"] == "in")
            in.push_back(t);
    return in;
}

// Each seq once, in the order they first came: QoS 1 may deliver a message
// twice around a restart of the broker.
std::vector<QJsonObject> Once(const std::vector<QJsonObject>& telegrams)
{
    std::set<int> seen;
    std::vector<QJsonObject> once;
    for (const QJsonObject& t : telegrams)
        if (seen.insert(t["seq"].toInt()).second)
            once.push_back(t);
    return once;
}

// The test's side of a line: numbered telegrams at a rate, in a thread
// of their own, every one of them taken by the line.
class Flood {
public:
    Flood(const Pty& line, std::uint32_t count, int perSecond)
        : thread_([this, &line, count, perSecond] {
              const auto start = std::chrono::steady_clock::now();
              for (std::uint32_t n = 0; n < count && !stop_; ++n) {
                  std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * n / perSecond));
                  const wire::Bytes t = Numbered(n);
                  written_ += line.WriteAll(std::string(t.begin(), t.end()), 10s) ? 1 : 0;
              }
          })
    {
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    ~Flood()
    {
        stop_ = true;
        thread_.join();
    }

    void Join()
    {
        thread_.join(), thread_ = std::thread([] {});
    }
    std::uint32_t Written() const { return written_; }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<std::uint32_t> written_ = 0;
    std::thread thread_;
};

// The first telegram a console end reads that is addressed to the station.
std::vector<std::uint8_t> AnswerTo(ConsolePort& console, std::uint8_t station)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        auto t = console.Read(wire::TelegramLength, deadline);
        if (t.size() == wire::TelegramLength && t[wire::DestOffset] == station)
            return t;
    }
    return {};
}

// Bytes a console wrote that the far end has not read yet.
int UnsentBytes(int console)
{
    int unsent = -1;
    ::ioctl(console, TIOCOUTQ, &unsent);
    return unsent;
}

// Bytes written to the line that the gateway has not read yet.
int UnreadBytes(const Pty& line)
{
    int unread = -1;
    ::ioctl(line.Slave(), FIONREAD, &unread);
    return unread;
}

// "in " or "out" for each telegram the node logged, in order.
std::vector<std::string> Directions(const NodeProcess& node)
{
    std::vector<std::string> ways;
    for (const std::string& l : node.LogLines())
        if (l.find(" in  55") != std::string::npos || l.find(" out 55") != std::string::npos)
            ways.push_back(l.substr(9, 3));
    return ways;
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(broker.Start()); }

    void TearDown() override
    {
        for (auto& b : {gateway.get(), operatorEnd.get()})
            if (b && HasFailure())
                std::printf("---- %s\n", b->Errors().c_str());
        if (HasFailure())
            std::printf("---- mosquitto.log (end)\n%s\n",
                        broker.Log().substr(broker.Log().size() > 4000 ? broker.Log().size() - 4000 : 0).c_str());
    }

    // The simulated node on COM1 of the bus folder.
    void StartNode(const std::vector<std::string>& args = {})
    {
        node.emplace(OSTREL_NODE_PATH, bus.Path(), testing::BehindLink("COM1", args));
        ASSERT_TRUE(node->Ready());
    }

    // A line the test plays, on COM1 of the bus folder.
    void StartLine()
    {
        line = OpenPty();
        ASSERT_TRUE(line->Publish(bus.Path() / "COM1"));
    }

    std::vector<std::string> Bridged(std::vector<std::string> args, const std::string& url = {}) const
    {
        args.insert(args.begin(), {OSTREL_BRIDGE_PATH, "--broker", url.empty() ? broker.Url() : url, "--bus", "line"});
        return args;
    }

    std::vector<std::string> Gateway(const std::vector<std::string>& more, const std::string& url = {}) const
    {
        auto args = Bridged(more, url);
        args.insert(args.begin() + 1, "--gateway");
        return args;
    }

    void StartGateway(const std::vector<std::string>& more = {})
    {
        bus.Write("ostrel.INT", "' the test's bus\r\nCOM1 9600,N,8,1\r\n");
        gateway = std::make_unique<BridgeProcess>(bus.Path(), Gateway(more), "gateway");
        ASSERT_TRUE(gateway->WaitForLine("gateway of bus line on ./COM1")) << gateway->Errors();
    }

    // An operator end in a folder of its own, its link COM1 there.
    std::unique_ptr<BridgeProcess> StartOperatorEnd(const TempFolder& desk, const std::string& name = "desk")
    {
        auto end = std::make_unique<BridgeProcess>(desk.Path(), Bridged({"--pty", "COM1"}), name);
        EXPECT_TRUE(end->WaitForLine("bus line on COM1 (")) << end->Errors();
        return end;
    }

    Broker broker;
    TempFolder bus;
    std::optional<NodeProcess> node;
    std::optional<Pty> line;
    std::unique_ptr<BridgeProcess> gateway;
    std::unique_ptr<BridgeProcess> operatorEnd;
};

TEST_F(Bridge, TelegramsAtAThousandASecondForAMinuteArriveAllInOrder)
{
    constexpr std::uint32_t Count = 60'000;
    Peer watcher(broker.Port(), "watcher", true);
    watcher.Subscribe(Base + "telegrams");
    ASSERT_NO_FATAL_FAILURE(StartLine());
    ASSERT_NO_FATAL_FAILURE(StartGateway());
    Flood flood(*line, Count, 1000);
    const auto got = watcher.WaitOn(
        Base + "telegrams", [&](const auto& m) { return m.size() >= Count; }, 120s);
    flood.Join();
    EXPECT_EQ(flood.Written(), Count);
    ASSERT_EQ(got.size(), Count);
    for (std::uint32_t i = 0; i < Count; ++i) {
        const QJsonObject t = Json(got[i].Payload);
        ASSERT_EQ(t["seq"].toInt(), static_cast<int>(i + 1));
        ASSERT_EQ(Number(t), i) << got[i].Payload;
        ASSERT_EQ(t["way"].toString(), "in");
        ASSERT_TRUE(t["checksum_ok"].toBool()) << got[i].Payload;
    }
}

TEST_F(Bridge, NothingIsLostAtQosOneWhileTheBrokerRestarts)
{
    constexpr std::uint32_t Count = 8'000;
    Peer watcher(broker.Port(), "watcher", true);
    watcher.Subscribe(Base + "telegrams");
    ASSERT_NO_FATAL_FAILURE(StartLine());
    ASSERT_NO_FATAL_FAILURE(StartGateway());
    Flood flood(*line, Count, 1000);
    ASSERT_TRUE(WaitUntil([&] { return watcher.On(Base + "telegrams").size() >= 1000; }));
    broker.Stop();
    std::this_thread::sleep_for(3s);  // the outage the case is about, not a wait for something
    ASSERT_TRUE(broker.Start());
    std::set<std::uint32_t> numbers;
    watcher.WaitOn(
        Base + "telegrams",
        [&](const auto& m) {
            for (const QJsonObject& t : Inbound(m))
                numbers.insert(Number(t));
            return numbers.size() >= Count;
        },
        60s);
    flood.Join();
    EXPECT_EQ(numbers.size(), Count) << "lost while the broker was away";
    EXPECT_TRUE(gateway->WaitForLine("connected to the broker at " + broker.Url() + " again")) << gateway->Errors();
}

// The broker away for longer than --queue holds: the oldest wait, the
// newer are dropped, each counted on the state topic, and the gap shows in
// seq. The gateway goes on reading the line meanwhile.
TEST_F(Bridge, WhileTheBrokerIsAwayAtMostTheQueueWaitsAndTheRestIsCounted)
{
    constexpr std::uint32_t Before = 10;
    constexpr std::uint32_t Away = 200;
    Peer watcher(broker.Port(), "watcher", true);
    watcher.Subscribe(Base + "telegrams");
    watcher.Subscribe(Base + "state");
    ASSERT_NO_FATAL_FAILURE(StartLine());
    ASSERT_NO_FATAL_FAILURE(StartGateway({"--queue", "50"}));
    const auto write = [&](std::uint32_t from, std::uint32_t count) {
        for (std::uint32_t n = from; n < from + count; ++n) {
            const wire::Bytes t = Numbered(n);
            ASSERT_TRUE(line->WriteAll(std::string(t.begin(), t.end()), 10s));
        }
    };
    write(0, Before);
    ASSERT_TRUE(WaitUntil([&] { return watcher.On(Base + "telegrams").size() == Before; }));
    broker.Stop();
    ASSERT_TRUE(gateway->WaitForLine("was lost")) << gateway->Errors();
    write(Before, Away);
    ASSERT_TRUE(gateway->WaitForLine("as many as --queue allows; newer ones are dropped")) << gateway->Errors();
    ASSERT_TRUE(WaitUntil([&] { return UnreadBytes(*line) == 0; })) << "the gateway reads the line meanwhile";
    ASSERT_TRUE(broker.Start());
    const auto states = watcher.WaitOn(
        Base + "state", [](const auto& m) { return !m.empty() && Json(m.back().Payload)["dropped"].toInt() > 0; });
    ASSERT_FALSE(states.empty());
    const int dropped = Json(states.back().Payload)["dropped"].toInt();

    write(Before + Away, 1);
    const auto got = Once(Inbound(watcher.WaitOn(Base + "telegrams", [](const auto& m) {
        return !m.empty() && Number(Json(m.back().Payload)) == Before + Away;
    })));
    const std::uint32_t kept = static_cast<std::uint32_t>(got.size()) - Before - 1;
    EXPECT_LE(kept, 50u);
    EXPECT_EQ(kept + static_cast<std::uint32_t>(dropped), Away) << "every telegram arrived or was counted";
    for (std::uint32_t i = 0; i < Before + kept; ++i)
        EXPECT_EQ(Number(got[i]), i) << "the oldest are kept";
    EXPECT_EQ(got.back()["seq"].toInt(), static_cast<int>(Before + Away + 1)) << "seq shows the gap";
}

TEST_F(Bridge, ALateSubscriberReadsEachNodesRetainedValuesAndTheState)
{
    ASSERT_NO_FATAL_FAILURE(StartNode({"--address", "4,5"}));
    ASSERT_NO_FATAL_FAILURE(StartGateway());
    Peer sender(broker.Port(), "sender");
    sender.Subscribe(Base + "outcomes");
    sender.Publish(Base + "command", R"({"to":4,"cmd":"row-write 0","data":[1,2,3,4]})");
    sender.Publish(Base + "command", R"({"to":5,"cmd":"row-write 3","data":[9,8,7,6]})");
    sender.Publish(Base + "command", R"({"to":4,"cmd":"scan-on"})");
    const auto outcomes = sender.WaitOn(Base + "outcomes", [](const auto& m) { return m.size() >= 3; });
    ASSERT_EQ(outcomes.size(), 3u);
    ASSERT_TRUE(node->WaitForLine(" out 55 01 04 1F")) << "the node scanned to row 15";

    Peer late(broker.Port(), "late");
    late.Subscribe(Base + "node/#");
    late.Subscribe(Base + "state");
    const auto rows = [&](const std::string& topic) {
        return late.WaitOn(topic, [](const auto& m) { return !m.empty(); });
    };
    const auto row0 = rows(Base + "node/4/row/0");
    ASSERT_EQ(row0.size(), 1u);
    EXPECT_TRUE(row0[0].Retained);
    EXPECT_EQ(Json(row0[0].Payload)["data"].toArray(), (QJsonArray{1, 2, 3, 4})) << row0[0].Payload;
    const auto row3 = rows(Base + "node/5/row/3");
    ASSERT_EQ(row3.size(), 1u);
    EXPECT_EQ(Json(row3[0].Payload)["data"].toArray(), (QJsonArray{9, 8, 7, 6}));
    EXPECT_EQ(rows(Base + "node/4/row/15").size(), 1u) << "a scanned row";
    const auto last = rows(Base + "node/5/last");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(Json(last[0].Payload)["cmd"].toInt(), 19) << "row 3 read back";
    const auto state = rows(Base + "state");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(Json(state[0].Payload)["line"].toString(), "open") << state[0].Payload;
}

// The console's framing on the line: a start byte and the eight bytes
// after it. What it drops is noise; a window whose checksum fails is a
// telegram all the same, on both topics.
TEST_F(Bridge, NoiseAndWrongChecksumsGoToTheFaultsTopic)
{
    Peer watcher(broker.Port(), "watcher");
    watcher.Subscribe(Base + "telegrams");
    watcher.Subscribe(Base + "faults");
    ASSERT_NO_FATAL_FAILURE(StartLine());
    ASSERT_NO_FATAL_FAILURE(StartGateway());
    wire::Bytes wrong = wire::MakeTelegram(1, 4, 21, {1, 2, 3, 4});
    wrong[wire::ChkOffset] ^= 1;
    const std::string bytes =
        Bytes({0xAA, 0xBB}) + WireString(1, 4, 20, {}) + Bytes({0xCC}) + WireString(wrong) + WireString(1, 4, 22, {});
    ASSERT_TRUE(line->WriteAll(bytes, 10s));
    const auto telegrams = watcher.WaitOn(Base + "telegrams", [](const auto& m) { return m.size() >= 3; });
    const auto faults = watcher.WaitOn(Base + "faults", [](const auto& m) { return m.size() >= 3; });
    ASSERT_EQ(telegrams.size(), 3u);
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(Json(telegrams[1].Payload)["checksum_ok"], false);
    EXPECT_EQ(Json(telegrams[2].Payload)["cmd"], 22);
    EXPECT_EQ(Json(faults[0].Payload)["noise"].toArray(), (QJsonArray{0xAA, 0xBB}));
    EXPECT_EQ(Json(faults[1].Payload)["noise"].toArray(), (QJsonArray{0xCC}));
    const QJsonObject bad = Json(faults[2].Payload);
    EXPECT_EQ(bad["cmd"], 21);
    EXPECT_EQ(bad["checksum"], wrong[wire::ChkOffset]);
    EXPECT_EQ(bad["seq"], 3);
}

// What waited in the device before the gateway opened it came while nobody
// owned the line, at times nobody can tell, and could pass for the answer
// to a command that was waiting at the broker: it is dropped, as
// ostrel-send drops it, and the first telegram published is the first the
// line carries after the open.
TEST_F(Bridge, WhatWaitedInTheDeviceAtOpenIsDropped)
{
    Peer watcher(broker.Port(), "watcher");
    watcher.Subscribe(Base + "telegrams");
    watcher.Subscribe(Base + "faults");
    ASSERT_NO_FATAL_FAILURE(StartLine());
    ASSERT_TRUE(line->WriteAll(WireString(Numbered(7)) + Bytes({0xAA}), 10s));
    ASSERT_NO_FATAL_FAILURE(StartGateway());
    ASSERT_TRUE(line->WriteAll(WireString(Numbered(8)), 10s));
    const auto got = watcher.WaitOn(Base + "telegrams", [](const auto& m) { return !m.empty(); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Number(Json(got[0].Payload)), 8u) << got[0].Payload;
    EXPECT_EQ(Json(got[0].Payload)["seq"].toInt(), 1);
    EXPECT_TRUE(watcher.On(Base + "faults").empty()) << watcher.On(Base + "faults")[0].Payload;
}

// Each command's outcome goes where it asked; a payload that is no
// command is refused and the gateway goes on.
TEST_F(Bridge, EachCommandGetsItsOutcome)
{
    ASSERT_NO_FATAL_FAILURE(StartNode());
    ASSERT_NO_FATAL_FAILURE(StartGateway());
    Peer sender(broker.Port(), "sender");
    sender.Subscribe(Base + "outcomes");
    sender.Subscribe("mine/+");
    const struct {
        const char* Payload;
        const char* Outcome;
        const char* Detail;
    } cases[] = {
        {"\x01\x02 not a command", "refused", "not a command: not JSON"},
        {R"({"to":4,"cmd":16,"dta":[1]})", "refused", "not a command: unknown field \"dta\""},
        {R"({"to":9,"cmd":16,"wait":0.2})", "no-answer", ""},
        {R"({"to":4,"cmd":253,"wait":0})", "sent", ""},
        {R"({"to":4,"from":7,"cmd":"row-request 1","id":"x1"})", "answered", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Payload);
        const std::string reply = "mine/" + std::to_string(++n);
        sender.Publish(Base + "command", c.Payload, reply, "c" + std::to_string(n));
        const auto got = sender.WaitOn(reply, [](const auto& m) { return !m.empty(); });
        ASSERT_EQ(got.size(), 1u);
        const QJsonObject o = Json(got[0].Payload);
        EXPECT_EQ(o["outcome"].toString(), c.Outcome) << got[0].Payload;
        EXPECT_EQ(o["reason"].toString().left(static_cast<qsizetype>(std::strlen(c.Detail))), c.Detail)
            << got[0].Payload;
        EXPECT_EQ(got[0].Correlation, "c" + std::to_string(n));
    }
    const QJsonObject answered = Json(sender.On("mine/5")[0].Payload);
    EXPECT_EQ(answered["answer"].toObject()["to"].toInt(), 7);
    EXPECT_EQ(answered["answer"].toObject()["cmd"].toInt(), 17);
    EXPECT_EQ(answered["id"].toString(), "x1");
    EXPECT_TRUE(sender.On(Base + "outcomes").empty()) << "every command named its response topic";
    EXPECT_TRUE(gateway->WaitForLine("refused a command on ostrel/line/command: not JSON")) << gateway->Errors();
    EXPECT_TRUE(gateway->Running());
}

// Two operator ends send at once; the gateway puts one command on the
// line, waits for its answer, then the other. The node logs what it heard
// and what it sent in the order it happened, and its line at 9,600 baud
// answers slower than the broker brings the second command.
TEST_F(Bridge, CommandsFromTwoOperatorEndsGoOnTheLineOneAfterTheOther)
{
    ASSERT_NO_FATAL_FAILURE(StartNode({"--baud", "9600"}));
    ASSERT_NO_FATAL_FAILURE(StartGateway());
    TempFolder desk1;
    TempFolder desk2;
    auto end1 = StartOperatorEnd(desk1, "desk1");
    auto end2 = StartOperatorEnd(desk2, "desk2");
    Peer watcher(broker.Port(), "watcher");
    watcher.Subscribe(Base + "reply/#");
    ConsolePort console1(desk1.Path() / "COM1");
    ConsolePort console2(desk2.Path() / "COM1");
    ASSERT_TRUE(console1.IsOpen() && console2.IsOpen());

    const wire::Bytes from1 = wire::MakeTelegram(4, 1, 16, {});
    const wire::Bytes from2 = wire::MakeTelegram(4, 2, 17, {});
    ASSERT_TRUE(console1.Write(from1));
    ASSERT_TRUE(console2.Write(from2));

    EXPECT_EQ(AnswerTo(console1, 1), (std::vector<std::uint8_t>{0x55, 1, 4, 16, 0, 0, 0, 0, 0x40}));
    EXPECT_EQ(AnswerTo(console2, 2), (std::vector<std::uint8_t>{0x55, 2, 4, 17, 0, 0, 0, 0, 0x42}));
    EXPECT_EQ(Directions(*node), (std::vector<std::string>{"in ", "out", "in ", "out"})) << node->Log();

    ASSERT_TRUE(WaitUntil([&] { return watcher.Messages().size() >= 2; }));
    std::set<std::string> replied;
    for (const PeerMessage& m : watcher.Messages()) {
        const QJsonObject o = Json(m.Payload);
        EXPECT_EQ(o["outcome"].toString(), "answered") << m.Payload;
        replied.insert(m.Topic + " to " + std::to_string(o["answer"].toObject()["to"].toInt()));
    }
    EXPECT_EQ(replied.size(), 2u) << "each outcome to its own operator end";
    for (const std::string& r : replied) {
        const auto desk = (r.ends_with(" to 1") ? desk1 : desk2).Path().filename().string();
        EXPECT_NE(r.find(desk), std::string::npos) << r;
    }
}

// The port lost: told on the state topic and on standard error, commands
// refused, the operator end's link gone; the device back under its link:
// open again, and so is the operator end's link.
TEST_F(Bridge, TheLineUnpluggedAndBackIsToldOnTheStateTopic)
{
    ASSERT_NO_FATAL_FAILURE(StartLine());
    ASSERT_NO_FATAL_FAILURE(StartGateway());
    TempFolder desk;
    operatorEnd = StartOperatorEnd(desk);
    Peer watcher(broker.Port(), "watcher");
    watcher.Subscribe(Base + "state");
    watcher.Subscribe(Base + "outcomes");
    const auto lineIs = [&](const char* what) {
        return !watcher
                    .WaitOn(Base + "state",
                            [&](const auto& m) { return !m.empty() && Json(m.back().Payload)["line"] == what; })
                    .empty()
            && Json(watcher.On(Base + "state").back().Payload)["line"] == what;
    };
    ASSERT_TRUE(lineIs("open"));
    // Half a telegram from a console when the line goes.
    const int console = ::open((desk.Path() / "COM1").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(console, 0);
    const std::string half = WireString(4, 1, 16).substr(0, 5);
    ASSERT_EQ(::write(console, half.data(), half.size()), 5);
    ASSERT_TRUE(WaitUntil([&] { return UnsentBytes(console) == 0; })) << "the operator end reads what it gets";

    line->Close();
    ASSERT_TRUE(lineIs("lost"));
    const QJsonObject lost = Json(watcher.On(Base + "state").back().Payload);
    EXPECT_TRUE(lost["reason"].toString().startsWith("./COM1 → /dev/pts/")) << lost["reason"].toString().toStdString();
    EXPECT_TRUE(gateway->WaitForLine("COM-Port 1 lost: ./COM1 → /dev/pts/")) << gateway->Errors();
    watcher.Publish(Base + "command", R"({"to":4,"cmd":16})");
    const auto refused = watcher.WaitOn(Base + "outcomes", [](const auto& m) { return !m.empty(); });
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(Json(refused[0].Payload)["reason"].toString().startsWith("COM-Port 1 is not open: ./COM1"))
        << refused[0].Payload;
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(desk.Path() / "COM1"); }))
        << "the operator end's link stays while the bus cannot be reached";

    StartLine();
    ASSERT_TRUE(lineIs("open"));
    EXPECT_TRUE(gateway->WaitForLine("COM-Port 1 open again: ./COM1 → /dev/pts/")) << gateway->Errors();
    EXPECT_TRUE(operatorEnd->WaitForLine("bus line back on COM1")) << operatorEnd->Errors();
    ::close(console);

    // A whole telegram on the new line reaches the line as it is: the half
    // from before is not joined to it.
    ConsolePort again(desk.Path() / "COM1");
    const wire::Bytes whole = wire::MakeTelegram(4, 1, 17, {});
    ASSERT_TRUE(again.Write(whole));
    EXPECT_EQ(line->ReadFor(wire::TelegramLength, 10s), WireString(whole));
    EXPECT_EQ(operatorEnd->Errors().find("no telegram"), std::string::npos) << operatorEnd->Errors();
}

// ostrel-send in an operator's folder reaches the node through the broker
// and the gateway, as through an adapter.
TEST_F(Bridge, OstrelSendWorksThroughAnOperatorEnd)
{
    ASSERT_NO_FATAL_FAILURE(StartNode());
    ASSERT_NO_FATAL_FAILURE(StartGateway());
    TempFolder desk;
    desk.Write("ostrel.INT", "' the bus through the broker\r\nCOM1 9600,N,8,1\r\n");
    operatorEnd = StartOperatorEnd(desk);
    const std::string script =
        "cd '" + desk.Path().string() + "' && " + OSTREL_SEND_PATH + " --to 4 row-write 2 7 8 9 10 --wait 5";
    const Outcome sent = testing::Run({"/bin/sh", "-c", script}, EnvironmentWith({}), 20s);
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    EXPECT_EQ(sent.Out, "from 4 to 1 cmd 18 row-request data 7 8 9 10 checksum 78 ok\n");
    EXPECT_TRUE(node->WaitForLine(" in  " + LoggedHex(4, 1, 146, {7, 8, 9, 10}))) << node->Log();
}

// Each refusal in one line of its own words, and a status that says so
// where the bridge cannot go on.
TEST_F(Bridge, TheBrokersRefusalsAreToldInOneLine)
{
    ASSERT_NO_FATAL_FAILURE(StartLine());
    bus.Write("ostrel.INT", "COM1 9600,N,8,1\r\n");
    bus.Write("right", "right\n");
    bus.Write("wrong", "wrong\n");
    bus.Write("look", "look\n");
    const std::string secure = "mqtt://127.0.0.1:" + std::to_string(broker.SecurePort());
    const std::string tls = std::to_string(broker.TlsPort());
    const std::vector<std::string> ca{"--ca-file", broker.CaFile().string()};
    const struct {
        std::string Url;
        std::vector<std::string> More;
        std::string Line;
    } refused[] = {
        {secure,
         {"--user", "gateway", "--password-file", "wrong"},
         "ostrel-bridge: the broker at " + secure
             + " refused the connection: Not authorized (user \"gateway\", the password of wrong)"},
        {"mqtts://127.0.0.1:" + tls, ca, "host name verification failed"},
        {"mqtt://127.0.0.1:" + std::to_string(UnusedPort()), {}, "Connection refused"},
    };
    int n = 0;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Url);
        BridgeProcess run(bus.Path(), Gateway(c.More, c.Url), "refused" + std::to_string(++n));
        EXPECT_EQ(run.Wait(), 1);
        EXPECT_NE(run.Errors().find(c.Line), std::string::npos) << run.Errors();
        EXPECT_EQ(std::ranges::count(run.Errors(), '\n'), 1) << run.Errors();
    }

    // The certificate's own name, and the right password, are taken.
    for (const auto& [url, more] :
         {std::pair{"mqtts://localhost:" + tls, ca},
          std::pair{secure, std::vector<std::string>{"--user", "gateway", "--password-file", "right"}}}) {
        SCOPED_TRACE(url);
        BridgeProcess taken(bus.Path(), Gateway(more, url), "taken" + std::to_string(++n));
        EXPECT_TRUE(taken.WaitForLine("gateway of bus line on ./COM1")) << taken.Errors();
        EXPECT_EQ(taken.Terminate(), 0);
        EXPECT_EQ(taken.Errors().find("refused"), std::string::npos) << taken.Errors();
    }

    // A user the ACL lets read only: the state it publishes is refused.
    BridgeProcess reader(bus.Path(), Gateway({"--user", "watcher", "--password-file", "look"}, secure), "reader");
    EXPECT_TRUE(reader.WaitForLine("the broker refused a message on ostrel/line/state: Not authorized"))
        << reader.Errors();
    EXPECT_EQ(reader.Terminate(), 0);
}

// What cannot be used is said in one line, and the status says why.
TEST_F(Bridge, BadInputGetsOneLineAndItsStatus)
{
    const struct {
        std::vector<std::string> Args;
        const char* Settings;  // ostrel-bridge.conf, when there is one
        const char* IniFile;
        int Status;
        const char* Line;
    } cases[] = {
        {{"--gateway", "--frobnicate"}, nullptr, "COM1 9600,N,8,1\r\n", 2, "unknown option --frobnicate"},
        {{"--gateway"}, "qos = 5\n", "COM1 9600,N,8,1\r\n", 2, "ostrel-bridge.conf line 1: qos needs 0, 1 or 2"},
        {{"--gateway"}, nullptr, nullptr, 2, "Cannot open the configuration file \"ostrel.INT\""},
        {{"--gateway", "--port", "7"}, nullptr, "COM1 9600,N,8,1\r\n", 1, "No contact with COM-Port  7: /dev/ttyS6"},
        {{"--gateway", "--pty", "COM1"}, nullptr, nullptr, 2, "--gateway and --pty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        TempFolder folder;
        if (c.Settings)
            folder.Write("ostrel-bridge.conf", c.Settings);
        if (c.IniFile)
            folder.Write("ostrel.INT", c.IniFile);
        std::vector<std::string> argv{OSTREL_BRIDGE_PATH, "--broker", broker.Url(), "--bus", "bad"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        std::vector<std::string> shell{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.Path().string()};
        shell.insert(shell.end(), argv.begin(), argv.end());
        const Outcome bad = testing::Run(shell, EnvironmentWith({}), 20s);
        EXPECT_EQ(bad.Status, c.Status) << bad.Err;
        EXPECT_NE(bad.Err.find(c.Line), std::string::npos) << bad.Err;
        EXPECT_EQ(std::count(bad.Err.begin(), bad.Err.end(), '\n'), 1) << bad.Err;
    }
    const Outcome version = testing::Run({OSTREL_BRIDGE_PATH, "--version"}, EnvironmentWith({}), 10s);
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, std::string("ostrel-bridge ") + OSTREL_VERSION + "\n");
}

}  // namespace
}  // namespace ostrel::testing

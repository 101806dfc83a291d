// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "answer.h"
#include "outbox.h"
#include "payloads.h"
#include "topics.h"

namespace ostrel::bridge {
namespace {

using namespace std::chrono;

// Pins down the texts the bridge writes and reads, which telegram counts as the answer to a
// command, and how outgoing messages are bounded. What the writers make is parsed here as JSON or
// handed to the matching reader and compared with what went in; command requests are judged by the
// telegram they yield or by the text of the refusal. The outbox is driven in one fixed sequence,
// since its counts depend on the offers before. Object records a failure on text that does not
// parse but still returns, so the field checks after it then run on an empty object.
QJsonObject Object(const std::string& json)
{
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

// sys_days counts in UTC, so the expected texts need no time zone. The fraction has six different
// digits, which would show up a lost, swapped or rounded one.
const SystemTime Moment = sys_days{2026y / May / 1} + 14h + 2min + 17s + 123456us;

TEST(Time, IsUtcToTheMicrosecond) { EXPECT_EQ(TimeText(Moment), "2026-05-01T14:02:17.123456Z"); }

TEST(TelegramMessage, CarriesSeqTimeWayAndTheDecodedFields)
{
    // The destination comes first, then the source: 1 and 4 must come out as to 1 and from 4. The
    // data byte 255 would read as -1 if bytes were taken as signed.
    const wire::Bytes t = wire::MakeTelegram(1, 4, 16, {7, 8, 9, 255});
    const QJsonObject o = Object(TelegramMessage(17, Moment, Way::In, t));
    EXPECT_EQ(o["seq"].toInt(), 17);
    EXPECT_EQ(o["time"].toString(), "2026-05-01T14:02:17.123456Z");
    EXPECT_EQ(o["way"].toString(), "in");
    EXPECT_EQ(o["from"].toInt(), 4);
    EXPECT_EQ(o["to"].toInt(), 1);
    EXPECT_EQ(o["cmd"].toInt(), 16);
    EXPECT_EQ(o["name"].toString(), "row-request");
    EXPECT_EQ(o["data"].toArray().toVariantList(), (QVariantList{7, 8, 9, 255}));
    // Compared with the byte in the telegram itself, so the test keeps no second copy of the
    // checksum rule.
    EXPECT_EQ(o["checksum"].toInt(), t[wire::ChkOffset]);
    EXPECT_TRUE(o["checksum_ok"].toBool());
}

// What the operator end writes to its console is the nine bytes the line
// carried, a wrong checksum included.
TEST(TelegramMessage, ReadsBackToItsNineBytesEitherWay)
{
    // The command and the first data byte have the value of the start byte, which must be carried
    // like any other number.
    wire::Bytes wrong = wire::MakeTelegram(1, 4, 0x55, {0x55, 0, 0xFF, 1});
    // Flipping one bit makes the checksum wrong whatever its right value is.
    wrong[wire::ChkOffset] ^= 1;
    for (const auto& [t, way] :
         {std::pair{wire::MakeTelegram(4, 1, 144, {1, 2, 3, 4}), Way::Out}, std::pair{wrong, Way::In}}) {
        const auto back = ReadTelegramMessage(TelegramMessage(1, Moment, way, t));
        ASSERT_TRUE(back) << back.Error();
        EXPECT_EQ(back.Value().Bytes, t);
        EXPECT_EQ(back.Value().Direction, way);
    }
    // Empty text, an array instead of an object, an object with fields missing, and one with a
    // full set of fields whose way is neither in nor out.
    for (const char* bad : {"", "[]", "{\"way\":\"in\",\"to\":1}",
                            "{\"way\":\"up\",\"to\":1,\"from\":4,\"cmd\":1,"
                            "\"data\":[0,0,0,0],\"checksum\":0}"}) {
        EXPECT_FALSE(ReadTelegramMessage(bad)) << bad;
    }
}

TEST(NoiseMessage, ListsTheDroppedBytes)
{
    const std::uint8_t noise[] = {1, 2, 255};
    const QJsonObject o = Object(NoiseMessage(3, Moment, noise));
    EXPECT_EQ(o["seq"].toInt(), 3);
    EXPECT_EQ(o["noise"].toArray().toVariantList(), (QVariantList{1, 2, 255}));
}

TEST(CommandRequest, TakesNumbersNamesAndDefaults)
{
    // The cases cover what may be left out: from becomes 1 and missing data bytes become 0, so
    // [85] is sent as 85 0 0 0. A name may carry a row, "row-write 2" giving 144 + 2 = 146, and
    // blanks around a name are dropped.
    const struct {
        const char* Payload;
        wire::Bytes Telegram;
        // Empty when the request names no wait, which must stay distinct from a wait of 0.
        std::optional<double> Wait;
    } cases[] = {
        {R"({"to":4,"cmd":16})", wire::MakeTelegram(4, 1, 16, {0, 0, 0, 0}), std::nullopt},
        {R"({"to":5,"from":9,"cmd":"row-write 2","data":[1,2,3,4],"wait":0})",
         wire::MakeTelegram(5, 9, 146, {1, 2, 3, 4}), 0.0},
        {R"({"to":0,"cmd":255,"data":[85],"wait":10,"id":"x"})", wire::MakeTelegram(0, 1, 255, {85, 0, 0, 0}), 10.0},
        {R"({"to":4,"cmd":" scan-on "})", wire::MakeTelegram(4, 1, 255, {0, 0, 0, 0}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Payload);
        const auto r = ParseCommandRequest(c.Payload);
        ASSERT_TRUE(r) << r.Error();
        EXPECT_EQ(r.Value().Telegram(), c.Telegram);
        EXPECT_EQ(r.Value().Wait, c.Wait);
    }
    // The id may be any JSON value, not just a string; a nested object has to come through with
    // its structure.
    EXPECT_EQ(ParseCommandRequest(R"({"to":4,"cmd":1,"id":{"n":[1]}})").Value().Id.toObject()["n"].toArray().size(), 1);
}

TEST(CommandRequest, RefusesWhatIsNoCommandWithWhy)
{
    // One reason for refusal per payload. The misspelt "dta" has to be refused, as ignoring it
    // would send the command with zero data. The last payload is 4097 blanks and must be refused
    // for its length, not as bad JSON, so the size has to be checked before parsing.
    const struct {
        std::string Payload;
        const char* Error;
    } cases[] = {
        {"hello", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"cmd":16})", "to and cmd are needed"},
        {R"({"to":4,"cmd":16,"dta":[1]})", "unknown field \"dta\""},
        {R"({"to":256,"cmd":16})", "to is not a whole number from 0 to 255"},
        {R"({"to":4.5,"cmd":16})", "to is not a whole number from 0 to 255"},
        {R"({"to":"4","cmd":16})", "to is not a whole number from 0 to 255"},
        {R"({"to":4,"from":-1,"cmd":16})", "from is not a whole number from 0 to 255"},
        {R"({"to":4,"cmd":"jump"})", "command \"jump\""},
        {R"({"to":4,"cmd":"row-request 1 2"})", "has more words than its command"},
        {R"({"to":4,"cmd":16,"data":[1,2,3,4,5]})", "data is not a list of at most four bytes"},
        {R"({"to":4,"cmd":16,"data":[1,300]})", "a data byte is not a whole number"},
        {R"({"to":4,"cmd":16,"wait":11})", "wait is not a number of seconds from 0 to 10"},
        {R"({"to":4,"cmd":16,"wait":"1"})", "wait is not a number of seconds"},
        {std::string(MaximumCommandSize + 1, ' '), "longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        const auto r = ParseCommandRequest(c.Payload);
        ASSERT_FALSE(r) << c.Payload;
        // Error holds just a part of the expected text, so the wording around it may change.
        EXPECT_NE(r.Error().find(c.Error), std::string::npos) << c.Payload << ": " << r.Error();
    }
}

TEST(Outcome, SaysWhatBecameOfTheCommandAndGivesItsIdBack)
{
    const wire::Bytes command = wire::MakeTelegram(4, 1, 16, {0, 0, 0, 0});
    const wire::Bytes answer = wire::MakeTelegram(1, 4, 16, {5, 6, 7, 8});
    // The 42 is the sequence number of the answering telegram and shows up inside the answer
    // object, not beside the outcome.
    const QJsonObject answered =
        Object(OutcomeMessage({Outcome::Kind::Answered, command, answer, 42, 0.004, {}, QJsonValue("x")}, Moment));
    EXPECT_EQ(answered["outcome"].toString(), "answered");
    EXPECT_EQ(answered["command"].toObject()["to"].toInt(), 4);
    EXPECT_EQ(answered["answer"].toObject()["seq"].toInt(), 42);
    EXPECT_EQ(answered["answer"].toObject()["data"].toArray()[3].toInt(), 8);
    EXPECT_EQ(answered["id"].toString(), "x");

    const std::string refused =
        OutcomeMessage({Outcome::Kind::Refused, {}, {}, 0, 0, "COM-Port 1 is not open", {}}, Moment);
    // contains would also be true for a null, so an empty id has to leave the field out
    // altogether.
    EXPECT_FALSE(Object(refused).contains("id")) << refused;
    const auto read = ReadOutcome(refused);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.Value().Kind, "refused");
    EXPECT_EQ(read.Value().Text, "refused: COM-Port 1 is not open");

    // The text is built from the command that was sent and the time waited. The checksum 64 is
    // 0x55 ^ 4 ^ 1 ^ 16; the four zero data bytes change nothing.
    const auto late = ReadOutcome(OutcomeMessage({Outcome::Kind::NoAnswer, command, {}, 0, 0.5, {}, {}}, Moment));
    EXPECT_EQ(late.Value().Text, "from 1 to 4 cmd 16 row-request data 0 0 0 0 checksum 64 ok: no answer within 0.5 s");
}

TEST(State, TellsWhetherTheBusCanBeReached)
{
    GatewayState s{true, 1, "./COM1 → /dev/pts/3", {}, Moment, 7};
    const QJsonObject open = Object(StateMessage(s, Moment));
    EXPECT_EQ(open["state"].toString(), "online");
    EXPECT_EQ(open["line"].toString(), "open");
    EXPECT_EQ(open["dropped"].toInt(), 7);
    EXPECT_TRUE(ReadState(StateMessage(s, Moment)).Reachable);

    // The gateway itself stays online when its line is lost, so Reachable has to depend on the
    // line as well as on the state.
    s.LineOpen = false;
    s.Reason = "./COM1 → /dev/pts/3: Hang-up: end of file on the device";
    const StateSummary lost = ReadState(StateMessage(s, Moment));
    EXPECT_FALSE(lost.Reachable);
    EXPECT_EQ(lost.Text, "online, COM-Port 1 lost: ./COM1 → /dev/pts/3: Hang-up: end of file on the device");
    EXPECT_EQ(ReadState(OfflineMessage({}, std::nullopt)).Text, "offline");
    // A last will is handed to the broker in advance and published after the client has gone, so
    // it can hold no time of the loss.
    EXPECT_EQ(Object(OfflineMessage({}, std::nullopt)).keys(), QStringList{"state"}) << "the last will";
    EXPECT_FALSE(ReadState("garbage").Reachable);
}

// A node answers a row write with its row read back, every other command
// with itself; a scan telegram between is no answer.
TEST(Answer, IsTheTelegramANodeAnswersTheCommandWith)
{
    // Row 1 in both directions: it is written with 144 + 1 = 145 and read back as 16 + 1 = 17, so
    // an echo of 145 is no answer.
    const wire::Bytes write = wire::MakeTelegram(4, 1, 145, {1, 2, 3, 4});
    const wire::Bytes request = wire::MakeTelegram(4, 1, 16, {0, 0, 0, 0});
    // Addresses, command and data are those of the right answer, leaving the checksum alone to
    // decide.
    wire::Bytes wrongChecksum = wire::MakeTelegram(1, 4, 17, {1, 2, 3, 4});
    wrongChecksum[wire::ChkOffset] ^= 1;
    // Around one matching pair the cases change one thing at a time: the command, the destination,
    // the source. Data is not compared for a request, as 0 0 0 0 is answered by 9 9 9 9.
    const struct {
        wire::Bytes Command;
        wire::Bytes Telegram;
        bool Answers;
    } cases[] = {
        {write, wire::MakeTelegram(1, 4, 17, {1, 2, 3, 4}), true},
        {write, wire::MakeTelegram(1, 4, 145, {1, 2, 3, 4}), false},
        {write, wrongChecksum, false},
        {request, wire::MakeTelegram(1, 4, 16, {9, 9, 9, 9}), true},
        {request, wire::MakeTelegram(1, 4, 20, {9, 9, 9, 9}), false},
        {request, wire::MakeTelegram(2, 4, 16, {9, 9, 9, 9}), false},
        {request, wire::MakeTelegram(1, 5, 16, {9, 9, 9, 9}), false},
        {wire::MakeTelegram(4, 1, 253, {}), wire::MakeTelegram(1, 4, 253, {1, 0, 0, 0}), true},
    };
    // The casts to int print the commands as numbers; a byte would be streamed as a character.
    for (const auto& c : cases)
        EXPECT_EQ(Answers(c.Command, c.Telegram), c.Answers)
            << int(c.Command[wire::CmdOffset]) << " by " << int(c.Telegram[wire::CmdOffset]);
}

TEST(Outbox, KeepsItsBoundOverWhatWaitsAndWhatIsUnacknowledged)
{
    // With room for three, a fourth offer is turned away and counted, and the older ones stay.
    Outbox box(3);
    EXPECT_TRUE(box.Offer({"t", "1", 1, false}));
    EXPECT_TRUE(box.Offer({"t", "2", 0, false}));
    EXPECT_TRUE(box.Offer({"t", "3", 1, false}));
    EXPECT_FALSE(box.Offer({"t", "4", 1, false}));
    EXPECT_EQ(box.Dropped(), 1u);
    // Taking "1", at QoS 1, leaves it counted until it is acknowledged; taking "2", at QoS 0,
    // frees its place at once.
    EXPECT_EQ(box.Take().Payload, "1");
    EXPECT_EQ(box.Take().Payload, "2");
    EXPECT_EQ(box.Waiting(), 2u) << "one at QoS 1 unacknowledged, one waiting; the one at QoS 0 is gone";
    EXPECT_TRUE(box.Offer({"t", "5", 1, false}));
    EXPECT_FALSE(box.Offer({"t", "6", 1, false})) << "the unacknowledged one counts";
    // Frees the place held by "1", so "3" and "5" remain and "7" makes three again.
    box.Acknowledged();
    EXPECT_TRUE(box.Offer({"t", "7", 1, false}));
    EXPECT_EQ(box.Dropped(), 2u);
    // The second argument lets a message in over the bound: it becomes the fourth, and nothing is
    // dropped for it.
    EXPECT_TRUE(box.Offer({"state", "8", 1, true}, true)) << "one that goes always";
    EXPECT_EQ(box.Dropped(), 2u);
    // What was accepted leaves in the order offered; "4" and "6" were turned away and must not
    // turn up.
    for (const char* payload : {"3", "5", "7", "8"})
        EXPECT_EQ(box.Take().Payload, payload);
}

TEST(Topics, AreUnderTheBusName)
{
    const Topics t("hall/line3");
    // The slash in the bus name is kept and makes a further topic level.
    EXPECT_EQ(t.Telegrams, "ostrel/hall/line3/telegrams");
    EXPECT_EQ(t.NodeRow(4, 15), "ostrel/hall/line3/node/4/row/15");
    // In the reply name a slash would add a level, and + and # are MQTT wildcards, which may not
    // stand in a topic published to; each becomes an underscore.
    EXPECT_EQ(t.Reply("desk-1/COM+#"), "ostrel/hall/line3/reply/desk-1_COM__");
}

}  // namespace
}  // namespace ostrel::bridge

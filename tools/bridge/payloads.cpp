// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "payloads.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli.h"
#include "printing.h"
#include "telegram_words.h"

namespace ostrel::bridge {

namespace {

// Turns telegrams, noise, commands, outcomes and gateway states into JSON payloads, and reads
// payloads back into bytes or a line of text. Telegram messages are spliced from
// send::TelegramJson as text, while outcomes and states are built as a QJsonObject. The readers
// start at ObjectOf and then check field by field; a failure travels up as a Result with its
// reason, except in ReadState, which puts it into the text. What OutcomeMessage and StateMessage
// write, ReadOutcome and ReadState take apart again, so the field names on both sides must change
// together. The only state kept between calls is TimeText's last second.
const char* WayText(Way way) { return way == Way::In ? "in" : "out"; }

QString Text(const std::string& s) { return QString::fromStdString(s); }

std::string Compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// ostrel-send's JSON of a telegram with fields of the message before its own.
std::string WithFieldsFirst(const std::string& fields, const wire::Bytes& t)
{
    // substr(1) cuts the opening brace of the telegram's JSON so both parts form one object:
    // "seq":17 before {"from":4,...} gives {"seq":17,"from":4,...}. The fields must not be empty
    // or end in a comma.
    return "{" + fields + "," + send::TelegramJson(t).substr(1);
}

QJsonObject TelegramObject(const wire::Bytes& t)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(send::TelegramJson(t))).object();
}

Result<QJsonObject> ObjectOf(std::string_view payload)
{
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return Failure{"not JSON: " + error.errorString().toStdString() + " at offset " + std::to_string(error.offset)};
    // Valid JSON such as [1] parses without an error and is caught only here.
    if (!document.isObject())
        return Failure{"not a JSON object"};
    return document.object();
}

Result<std::uint8_t> ByteOf(const QJsonValue& v, const char* name)
{
    // Anything that is not a number becomes -1. The range is checked before the cast, since
    // casting a double outside the byte's range is undefined: 255 passes, 256 and 4.5 do not.
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > 255 || d != std::floor(d))
        return Failure{std::string(name) + " is not a whole number from 0 to 255"};
    return static_cast<std::uint8_t>(d);
}

Result<std::array<std::uint8_t, wire::DataBytes>> DataOf(const QJsonValue& v)
{
    // Starts as zeros, so a missing list gives 0,0,0,0 and a short one is filled up: [7] gives
    // 7,0,0,0. A null is not undefined and is refused below.
    std::array<std::uint8_t, wire::DataBytes> data{};
    if (v.isUndefined())
        return data;
    const QJsonArray bytes = v.toArray();
    if (!v.isArray() || bytes.size() > wire::DataBytes)
        return Failure{"data is not a list of at most four bytes"};
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = ByteOf(bytes[i], "a data byte");
        if (!b)
            return Failure{b.Error()};
        data[static_cast<std::size_t>(i)] = b.Value();
    }
    return data;
}

// A number, or the words ostrel-send takes for a command.
Result<std::uint8_t> CommandOf(const QJsonValue& v)
{
    if (!v.isString())
        return ByteOf(v, "cmd");
    const std::string text = v.toString().toStdString();
    std::vector<std::string_view> words;
    // Runs of spaces count as one separator. For the last word find() gives npos, which min()
    // turns into the text's length; the next search then finds nothing and ends the loop. The
    // words are views into text, which must stay unchanged while they are used.
    for (std::size_t at = text.find_first_not_of(' '); at != std::string::npos; at = text.find_first_not_of(' ', at)) {
        const auto end = std::min(text.find(' ', at), text.size());
        words.emplace_back(std::string_view(text).substr(at, end - at));
        at = end;
    }
    std::size_t used = 0;
    auto cmd = send::ParseCommand(words, used);
    if (!cmd)
        return Failure{cmd.Error()};
    // ParseCommand reports in used how many words it took; a leftover word refuses the command
    // instead of being ignored.
    if (used != words.size())
        return Failure{"cmd \"" + text + "\" has more words than its command"};
    return cmd.Value();
}

Result<double> WaitOf(const QJsonValue& v)
{
    const double d = v.toDouble(-1);
    if (!v.isDouble() || !(d >= 0 && d <= MaximumWait))
        return Failure{"wait is not a number of seconds from 0 to " + std::to_string(static_cast<int>(MaximumWait))};
    return d;
}

// An unknown name is refused so that a slip is noticed: with "form" for "from", the command would
// otherwise go out from the default 1.
Result<> KnownFields(const QJsonObject& o)
{
    for (const QString& key : o.keys())
        if (key != "to" && key != "from" && key != "cmd" && key != "data" && key != "wait" && key != "id")
            return Failure{"unknown field \"" + key.toStdString() + "\" (to, from, cmd, data, wait, id)"};
    if (!o.contains("to") || !o.contains("cmd"))
        return Failure{"to and cmd are needed"};
    return {};
}

// A field's value into place; false, with why, when it is wrong.
template <typename T>
bool Into(T& field, Result<T> value, std::string& why)
{
    if (!value) {
        why = value.Error();
        return false;
    }
    field = value.Value();
    return true;
}

// Each field in turn; the first that is wrong refuses the command.
Result<CommandRequest> RequestOf(const QJsonObject& o)
{
    CommandRequest r;
    std::string why;
    // The && chain stops at the first wrong field, so why holds that field's message. ByteOf
    // refuses an undefined value, hence the contains() test for "from"; DataOf deals with a
    // missing list itself.
    const bool good = Into(r.To, ByteOf(o["to"], "to"), why)
        && (!o.contains("from") || Into(r.From, ByteOf(o["from"], "from"), why))
        && Into(r.Cmd, CommandOf(o["cmd"]), why) && Into(r.Data, DataOf(o["data"]), why);
    if (!good)
        return Failure{why};
    // Reading a missing key of a const object gives undefined, which OutcomeMessage later leaves
    // out. An id of any JSON type is taken as it is.
    r.Id = o["id"];
    return r;
}

const char* KindText(Outcome::Kind kind)
{
    switch (kind) {
    case Outcome::Kind::Answered: return "answered";
    case Outcome::Kind::NoAnswer: return "no-answer";
    case Outcome::Kind::Sent: return "sent";
    default: return "refused";
    }
}

// Keys as Latin-1 views: a flood of telegrams is read through here, and
// each key given as text would be made a QString first.
QJsonValue Field(const QJsonObject& o, const char* key) { return o.value(QLatin1StringView(key)); }

// Gathers the bytes after the start byte in the order they have on the line. A missing or wrong
// value becomes 0 and clears complete, so callers must look at complete before they use the
// result. The checksum is taken as written, not worked out again.
wire::Bytes BytesOf(const QJsonObject& o, bool& complete)
{
    const QJsonArray data = Field(o, "data").toArray();
    const std::array<QJsonValue, wire::TelegramLength - 1> fields{
        Field(o, "to"), Field(o, "from"), Field(o, "cmd"), data[0], data[1], data[2], data[3], Field(o, "checksum")};
    wire::Bytes t{wire::StartByte};
    // A list that is too short would already fail below, as its missing entries read as undefined;
    // this also catches one with five or more.
    complete = data.size() == wire::DataBytes;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto b = ByteOf(fields[i], "");
        complete = complete && b.Ok();
        t[i + 1] = b ? b.Value() : 0;
    }
    return t;
}

std::string SecondsText(double seconds)
{
    // %g leaves out trailing zeros: 0.5 prints as "0.5", where std::to_string would give
    // "0.500000".
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

// The second's text is kept: every telegram of a flood is stamped, and the
// calendar's arithmetic is worth doing once a second.
std::string TimeText(SystemTime time)
{
    using namespace std::chrono;
    static sys_seconds lastSecond{};
    static std::string secondText;
    const auto micro = floor<microseconds>(time);
    const auto whole = floor<seconds>(micro);
    // lastSecond starts at the epoch, so a time within that very second would match before any
    // text exists; the empty() test covers it.
    if (whole != lastSecond || secondText.empty()) {
        const std::time_t t = system_clock::to_time_t(whole);
        std::tm utc{};
        ::gmtime_r(&t, &utc);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        secondText = text;
        lastSecond = whole;
    }
    // Adding 1,000,000 forces seven digits and substr(1) drops the leading 1, which keeps the
    // zeros in front: 123 microseconds give "1000123", then "000123". floor() above keeps the
    // count from being negative, even before 1970.
    std::string fraction = std::to_string((micro - whole).count() + 1'000'000);
    return secondText + fraction.substr(1) + "Z";
}

std::string TelegramMessage(std::uint64_t seq, SystemTime time, Way way, const wire::Bytes& t)
{
    return WithFieldsFirst(
        "\"seq\":" + std::to_string(seq) + ",\"time\":\"" + TimeText(time) + "\",\"way\":\"" + WayText(way) + "\"", t);
}

std::string NoiseMessage(std::uint64_t seq, SystemTime time, std::span<const std::uint8_t> bytes)
{
    std::string list;
    // to_string writes each byte as a number; streamed as it is, a uint8_t would come out as a
    // character.
    for (const std::uint8_t b : bytes)
        list += (list.empty() ? "" : ",") + std::to_string(b);
    return "{\"seq\":" + std::to_string(seq) + ",\"time\":\"" + TimeText(time) + "\",\"way\":\"in\",\"noise\":[" + list
        + "]}";
}

std::string ValueMessage(SystemTime time, const wire::Bytes& t)
{
    // Carries neither seq nor way, so ReadTelegramMessage refuses such a message.
    return WithFieldsFirst("\"time\":\"" + TimeText(time) + "\"", t);
}

Result<LineTelegram> ReadTelegramMessage(std::string_view payload)
{
    auto object = ObjectOf(payload);
    if (!object)
        return Failure{object.Error()};
    const QJsonObject& o = object.Value();
    const QString way = Field(o, "way").toString();
    bool complete = false;
    // Any way but "out" becomes In for the moment; the check below then refuses what is neither
    // "in" nor "out", a missing way included. BytesOf sets complete here, so the check must come
    // after.
    LineTelegram t{way == "out" ? Way::Out : Way::In, BytesOf(o, complete)};
    if (!complete || (way != "in" && way != "out"))
        return Failure{"not a telegram of the line: to, from, cmd, four data bytes, checksum and way are needed"};
    return t;
}

wire::Bytes CommandRequest::Telegram() const { return wire::MakeTelegram(To, From, Cmd, Data); }

Result<CommandRequest> ParseCommandRequest(std::string_view payload)
{
    if (payload.size() > MaximumCommandSize)
        return Failure{"longer than " + std::to_string(MaximumCommandSize) + " bytes"};
    auto object = ObjectOf(payload);
    if (!object)
        return Failure{object.Error()};
    // Comes before the values are read, so a missing "to" is reported as needed and not as a bad
    // number.
    if (auto known = KnownFields(object.Value()); !known)
        return Failure{known.Error()};
    auto request = RequestOf(object.Value());
    // Without "wait" the request keeps an empty Wait, which stands for the gateway's own time. A
    // "wait" of null is present, and so is refused by WaitOf.
    if (!request || !object.Value().contains("wait"))
        return request;
    const auto wait = WaitOf(object.Value()["wait"]);
    if (!wait)
        return Failure{wait.Error()};
    request.Value().Wait = wait.Value();
    return request;
}

// Writes only fields that ParseCommandRequest knows. The checksum stays out because KnownFields
// would refuse it; CommandRequest::Telegram() makes it anew.
std::string CommandMessage(const wire::Bytes& t)
{
    std::string data;
    for (std::size_t i = 0; i < wire::DataBytes; ++i)
        data += (i ? "," : "") + std::to_string(t[wire::Db1Offset + i]);
    return "{\"to\":" + std::to_string(t[wire::DestOffset]) + ",\"from\":" + std::to_string(t[wire::SourceOffset])
        + ",\"cmd\":" + std::to_string(t[wire::CmdOffset]) + ",\"data\":[" + data + "]}";
}

std::string OutcomeMessage(const Outcome& outcome, SystemTime now)
{
    QJsonObject o{{"outcome", KindText(outcome.What)}, {"time", Text(TimeText(now))}};
    if (outcome.Command)
        o["command"] = TelegramObject(*outcome.Command);
    // Seconds has two meanings: with an answer it is written as "after", for NoAnswer as "within".
    if (outcome.Answer) {
        QJsonObject answer = TelegramObject(*outcome.Answer);
        answer["seq"] = static_cast<double>(outcome.AnswerSeq);
        o["answer"] = answer;
        o["after"] = outcome.Seconds;
    }
    if (outcome.What == Outcome::Kind::NoAnswer)
        o["within"] = outcome.Seconds;
    if (outcome.What == Outcome::Kind::Refused)
        o["reason"] = Text(outcome.Reason);
    // A default Outcome holds a null id and a request without one an undefined id; both mean none.
    if (!outcome.Id.isUndefined() && !outcome.Id.isNull())
        o["id"] = outcome.Id;
    return Compact(o);
}

Result<OutcomeSummary> ReadOutcome(std::string_view payload)
{
    auto object = ObjectOf(payload);
    if (!object)
        return Failure{object.Error()};
    const QJsonObject& o = object.Value();
    const std::string kind = o["outcome"].toString().toStdString();
    std::string text;
    if (kind == "refused")
        text = "refused: " + o["reason"].toString().toStdString();
    else if (kind == "no-answer")
        text = "no answer within " + SecondsText(o["within"].toDouble()) + " s";
    else if (kind == "answered" || kind == "sent")
        text = kind;
    else
        return Failure{"not an outcome"};
    // The command is put in front only if all its bytes can be read; otherwise the text stands
    // alone.
    bool complete = false;
    const wire::Bytes command = BytesOf(o["command"].toObject(), complete);
    return OutcomeSummary{kind, complete ? send::TelegramText(command) + ": " + text : text};
}

std::string StateMessage(const GatewayState& state, SystemTime now)
{
    // "online" speaks of the gateway, not of the line: with the line lost the state stays online,
    // and "line" and "reason" tell the rest.
    QJsonObject o{{"state", "online"},
                  {"line", state.LineOpen ? "open" : "lost"},
                  {"port", state.Port},
                  {"route", Text(state.Route)},
                  {"since", Text(TimeText(state.Since))},
                  {"time", Text(TimeText(now))},
                  {"dropped", static_cast<double>(state.Dropped)},
                  {"version", Text(std::string(cli::Version()))}};
    if (!state.LineOpen)
        o["reason"] = Text(state.Reason);
    return Compact(o);
}

std::string OfflineMessage(const std::string& reason, std::optional<SystemTime> now)
{
    QJsonObject o{{"state", "offline"}};
    // A last will is handed to the broker on connecting, long before it may be sent, so a time in
    // it would be wrong; such a caller passes none.
    if (now)
        o["time"] = Text(TimeText(*now));
    if (!reason.empty())
        o["reason"] = Text(reason);
    return Compact(o);
}

StateSummary ReadState(std::string_view payload)
{
    auto object = ObjectOf(payload);
    if (!object)
        return {false, "unreadable: " + object.Error()};
    const QJsonObject& o = object.Value();
    const std::string reason = o["reason"].toString().toStdString();
    // A missing or unknown state counts as offline. Reachable is true only when the state is
    // online and the line is open.
    if (o["state"].toString() != "online")
        return {false, "offline" + (reason.empty() ? "" : ": " + reason)};
    const std::string port = "COM-Port " + std::to_string(o["port"].toInt());
    if (o["line"].toString() != "open")
        return {false, "online, " + port + " lost: " + reason};
    return {true, "online, " + port + " open: " + o["route"].toString().toStdString()};
}

}  // namespace ostrel::bridge

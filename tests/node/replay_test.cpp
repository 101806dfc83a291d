// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay.h"
#include "telegram.h"

namespace ostrel::node {
namespace {

using capture::Direction;
using capture::Record;
using capture::RecordKind;

// Seconds into the capture, at a moment of its own clock.
constexpr std::int64_t CaptureStart = 1767000000000000;

// Places a record the given seconds after CaptureStart, in whole microseconds: 0.25 becomes
// 250000. The tests thus speak of small offsets while the records carry full timestamps.
Record At(double seconds, Direction way, std::vector<std::uint8_t> bytes, RecordKind kind = RecordKind::Telegram)
{
    return {capture::Timestamp{std::chrono::microseconds(CaptureStart + static_cast<std::int64_t>(seconds * 1e6))}, way,
            kind, false, std::move(bytes)};
}

// The data bytes are all zero, so these telegrams differ only in addresses, command and checksum.
// The result is a vector because that is what a record holds.
std::vector<std::uint8_t> Telegram(std::uint8_t dest, std::uint8_t src, std::uint8_t cmd)
{
    const wire::Bytes t = wire::MakeTelegram(dest, src, cmd, {});
    return {t.begin(), t.end()};
}

// The console is address 1 and the node 4. R00 and R10 ask for rows 0 and 1, and Row0 and Row1 are
// the answers with the addresses swapped. Session is built from these, so they must stay above it.
const std::vector<std::uint8_t> R00 = Telegram(4, 1, 16);
const std::vector<std::uint8_t> R10 = Telegram(4, 1, 17);
const std::vector<std::uint8_t> Row0 = Telegram(1, 4, 16);
const std::vector<std::uint8_t> Row1 = Telegram(1, 4, 17);
const std::vector<std::uint8_t> Noise{0x01, 0x02, 0xff};

using Chunks = std::vector<std::vector<std::uint8_t>>;

// Hands out the records one a call, then an empty optional, which means the end and not a failure.
// The position sits behind a shared pointer, since the lambda's own captures are const when it is
// called, and copies of the source go on from the same place.
Replay::Source From(std::vector<Record> records)
{
    auto next = std::make_shared<std::size_t>(0);
    return [records = std::move(records), next]() -> Result<std::optional<Record>> {
        if (*next == records.size())
            return std::optional<Record>();
        return std::optional<Record>(records[(*next)++]);
    };
}

// Leaves out times and kinds, so a test can compare what was played as plain bytes.
Chunks BytesOf(const std::vector<Record>& records)
{
    Chunks bytes;
    for (const Record& r : records)
        bytes.push_back(r.Bytes);
    return bytes;
}

// A row request and its answer with noise before it, a second request and
// its answer, then a scan telegram the node sent by itself.
const std::vector<Record> Session{
    At(0.000, Direction::Outbound, R00), At(0.003, Direction::Inbound, Noise, RecordKind::Noise),
    At(0.004, Direction::Inbound, Row0), At(0.500, Direction::Outbound, R10),
    At(0.505, Direction::Inbound, Row1), At(0.605, Direction::Inbound, Telegram(1, 4, 20)),
};

// With false as the second argument the replay follows the clock alone.
TEST(Replay, AtTheCapturedTimesFromTheConsolesFirstByte)
{
    Replay replay(From(Session), false, 100.0);
    EXPECT_TRUE(replay.Due(105.0).empty()) << "the clock starts with the console's first byte";
    EXPECT_EQ(replay.NextDue(), std::nullopt);

    // One byte is enough to start the clock; it need not be a whole telegram. The capture's 0.000
    // is now 110.0, so the noise captured at 0.003 is due at 110.003.
    replay.Heard(std::vector<std::uint8_t>{0x55}, 110.0);

    EXPECT_DOUBLE_EQ(*replay.NextDue(), 110.003);
    EXPECT_TRUE(replay.Due(110.002).empty());
    EXPECT_EQ(BytesOf(replay.Due(110.004)), (Chunks{Noise, Row0})) << "noise as noise";
    EXPECT_EQ(BytesOf(replay.Due(110.505)), Chunks{Row1}) << "what the console sends later does not count";
    EXPECT_FALSE(replay.Done());
    EXPECT_EQ(BytesOf(replay.Due(111.0)), Chunks{Telegram(1, 4, 20)});
    EXPECT_TRUE(replay.Done());
    // The noise, two answers and the scan telegram; the console's two requests are not played.
    EXPECT_EQ(replay.Played(), 4u);
    EXPECT_TRUE(replay.TakeNotes().empty());
}

TEST(Replay, ACaptureThatBeginsWithTheNodeStartsAtOnce)
{
    // The first record sets the zero of the clock, not the capture's own time: 1.0 is played at
    // 100.0, and 1.25 follows at 100.25.
    Replay replay(From({At(1.0, Direction::Inbound, Row0), At(1.25, Direction::Inbound, Row1)}), false, 100.0);

    EXPECT_EQ(BytesOf(replay.Due(100.0)), Chunks{Row0});
    EXPECT_DOUBLE_EQ(*replay.NextDue(), 100.25);
}

// Each answer waits for the console to send what it answered, and follows
// it by the captured delay; what the node sent by itself follows the record
// before it.
TEST(Replay, AnswersOnlyWhenTheConsoleSendsWhatWasCaptured)
{
    // With true as the second argument the replay waits for the console's requests.
    Replay replay(From(Session), true, 100.0);
    replay.Heard(R10, 101.0);
    EXPECT_TRUE(replay.Due(200.0).empty()) << "R10 is not R00";
    const auto passed = replay.TakeNotes();
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0],
              "the replay passed over 55 04 01 11 00 00 00 00 41 from the console, waiting for 55 04 01 "
              "10 00 00 00 00 40 as captured");

    // Cut after four of the nine bytes. The delays count from the moment the rest arrives, 300.0,
    // not from the first half at 201.0.
    const std::vector<std::uint8_t> half(R00.begin(), R00.begin() + 4), rest(R00.begin() + 4, R00.end());
    replay.Heard(half, 201.0);
    EXPECT_TRUE(replay.Due(300.0).empty()) << "half a telegram is no telegram";
    replay.Heard(rest, 300.0);

    EXPECT_TRUE(replay.Due(300.002).empty());
    EXPECT_EQ(BytesOf(replay.Due(300.004)), (Chunks{Noise, Row0}));
    // A hundred seconds later Row1 is still held back, though by the captured times it would be
    // long due.
    EXPECT_TRUE(replay.Due(400.0).empty()) << "Row1 waits for R10";
    replay.Heard(R10, 400.0);
    EXPECT_EQ(BytesOf(replay.Due(400.0)), Chunks{});
    // Row1 was captured 0.005 after its request, at 0.505 against 0.500, so it is due at 400.005.
    EXPECT_DOUBLE_EQ(*replay.NextDue(), 400.005);
    EXPECT_EQ(BytesOf(replay.Due(400.104)), Chunks{Row1});
    // Counted from when Row1 was due, not from when it was fetched: 400.005 plus the captured
    // 0.100 is 400.105, though Due was called at 400.104. A caller that polls late does not shift
    // the rest.
    EXPECT_DOUBLE_EQ(*replay.NextDue(), 400.105);
    EXPECT_EQ(BytesOf(replay.Due(400.105)), Chunks{Telegram(1, 4, 20)});
    EXPECT_TRUE(replay.Done());
}

TEST(Replay, NoiseTheConsoleSentIsNotWaitedFor)
{
    Replay replay(From({At(0.0, Direction::Outbound, Noise, RecordKind::Noise), At(0.1, Direction::Outbound, R00),
                        At(0.2, Direction::Inbound, Row0)}),
                  true, 100.0);
    // R00 is accepted at once although noise stands before it in the capture. Its answer came 0.1
    // after it, so it is due at 100.6.
    replay.Heard(R00, 100.5);

    EXPECT_EQ(BytesOf(replay.Due(100.6)), Chunks{Row0});
}

TEST(Replay, ACaptureThatCannotBeReadOnEndsTheReplayAndIsTold)
{
    // The source gives one good record and fails on the next call. The flag is captured by
    // reference, so it must be declared before the replay and outlive it.
    bool given = false;
    Replay replay(
        [&given]() -> Result<std::optional<Record>> {
            if (given)
                return Failure{"line.pcapng is cut short: its block at byte 96 ends past the end of the file, after 1 "
                               "whole records"};
            given = true;
            return std::optional<Record>(At(0.0, Direction::Inbound, Row0));
        },
        false, 100.0);

    // The record read before the failure is still played; the failure ends the replay only after
    // it, and its text is passed on in a note.
    EXPECT_EQ(BytesOf(replay.Due(100.0)), Chunks{Row0});
    EXPECT_TRUE(replay.Done());
    EXPECT_EQ(replay.TakeNotes(),
              std::vector<std::string>{"the replay stops: line.pcapng is cut short: its block at "
                                       "byte 96 ends past the end of the file, after 1 whole records"});
}

}  // namespace
}  // namespace ostrel::node

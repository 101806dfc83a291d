// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framing.h"
#include "telegram.h"

namespace ostrel::capture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a telegram with the fixed data 1 2 3 4. Flipping the lowest bit of a right checksum makes
// it wrong for certain, and leaves the length and the other eight bytes as they were.
Bytes Telegram(std::uint8_t dest, std::uint8_t src, std::uint8_t cmd, bool rightChecksum = true)
{
    const wire::Bytes made = wire::MakeTelegram(dest, src, cmd, {1, 2, 3, 4});
    Bytes t(made.begin(), made.end());
    if (!rightChecksum)
        t[wire::ChkOffset] ^= 0x01;
    return t;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One record the framing should give: how it is classed, and the exact bytes it holds.
struct Expected {
    RecordKind Kind;
    Bytes Line;
};

struct FramingCase {
    std::string Name;
    Bytes Line;
    std::vector<Expected> Records;  // after the line, then Finish()
};

// Every byte of the line lands in one record, in order, cut as the node's
// framer cuts it.
TEST(CaptureFraming, EveryByteLandsInOneRecordInOrder)
{
    const Bytes row = Telegram(4, 1, 16);
    const Bytes answer = Telegram(1, 4, 16);
    // After its start byte this telegram holds no other 0x55, so no second start can be found
    // inside its nine bytes. With the stray start below, the failed window does contain another
    // 0x55, the one that begins the good telegram. That is the difference between the two cases
    // with a wrong checksum: the first stays a telegram, the second becomes noise.
    const Bytes wrong = Telegram(4, 1, 255, false);
    // A window that starts on a data byte 0x55 of a telegram cut short.
    const Bytes strayStart{0x55, 0x10, 0x20};
    const FramingCase cases[] = {
        {"two telegrams", Join({row, answer}), {{RecordKind::Telegram, row}, {RecordKind::Telegram, answer}}},
        {"noise before a telegram",
         Join({{1, 2, 3}, row}),
         {{RecordKind::Noise, {1, 2, 3}}, {RecordKind::Telegram, row}}},
        {"a wrong checksum is still a telegram",
         Join({wrong, row}),
         {{RecordKind::Telegram, wrong}, {RecordKind::Telegram, row}}},
        {"a stray start byte before a telegram is noise",
         Join({strayStart, row}),
         {{RecordKind::Noise, {0x55, 0x10, 0x20}}, {RecordKind::Telegram, row}}},
        {"a telegram cut short at the end is noise",
         Join({row, strayStart}),
         {{RecordKind::Telegram, row}, {RecordKind::Noise, strayStart}}},
    };
    for (const FramingCase& c : cases) {
        // A new Framing for each case, as bytes held back from one line would run into the next.
        Framing framing(Direction::Outbound);
        std::vector<Record> out;
        framing.Take(c.Line, Timestamp{}, out);
        // Finish gives out what is still held. Without it the case that ends in 0x55 0x10 0x20
        // would be one record short, since those three bytes might yet grow into a telegram.
        framing.Finish(out);
        // Must be an ASSERT: the loop below uses the same index for both lists.
        ASSERT_EQ(out.size(), c.Records.size()) << c.Name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].Kind, c.Records[i].Kind) << c.Name << " record " << i;
            EXPECT_EQ(out[i].Bytes, c.Records[i].Line) << c.Name << " record " << i;
            EXPECT_EQ(out[i].Way, Direction::Outbound) << c.Name;
        }
    }
}

TEST(CaptureFraming, ARecordHasTheTimeOfItsFirstByte)
{
    const Bytes row = Telegram(4, 1, 16);
    Framing framing(Direction::Inbound);
    std::vector<Record> out;
    const Timestamp first{std::chrono::microseconds(1000)};
    const Timestamp second{std::chrono::microseconds(2500)};
    // Four of the nine bytes come at 1000 µs and the other five at 2500 µs. The telegram is
    // complete only with the second call, yet its record has to carry 1000.
    framing.Take(std::span(row).first(4), first, out);
    framing.Take(std::span(row).subspan(4), second, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Time, first);
    EXPECT_EQ(out[0].Bytes, row);
}

// A pause ends a run of noise, so a burst shows when it came; a telegram
// begun before the pause waits for its rest.
TEST(CaptureFraming, APauseEndsANoiseRunButNotABegunTelegram)
{
    const Bytes row = Telegram(4, 1, 16);
    Framing framing(Direction::Inbound);
    std::vector<Record> out;
    // One chunk with two noise bytes and the first five bytes of a telegram. The pause must give
    // out 7 and 8 alone and keep the five, so that the last four bytes complete the telegram as
    // the second record.
    framing.Take(Join({{7, 8}, Bytes(row.begin(), row.begin() + 5)}), Timestamp{}, out);
    framing.Pause(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Kind, RecordKind::Noise);
    EXPECT_EQ(out[0].Bytes, (Bytes{7, 8}));
    framing.Take(Bytes(row.begin() + 5, row.end()), Timestamp{}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].Bytes, row);
}

TEST(CaptureFraming, GarbledBytesMarkTheirRecord)
{
    const Bytes row = Telegram(4, 1, 16);
    Framing framing(Direction::Inbound);
    std::vector<Record> out;
    framing.Take(row, Timestamp{}, out);
    framing.Take(std::span(row).first(1), Timestamp{}, out);
    // The last argument marks these bytes as garbled. One such byte out of nine is enough to mark
    // the whole record, though the bytes before and after it came clean; the telegram finished
    // earlier must stay unmarked.
    framing.Take(std::span(row).subspan(1, 1), Timestamp{}, out, true);
    framing.Take(std::span(row).subspan(2), Timestamp{}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FALSE(out[0].Collision);
    EXPECT_TRUE(out[1].Collision);
}

TEST(CaptureFraming, EndlessNoiseIsCutIntoBoundedRecords)
{
    Framing framing(Direction::Inbound);
    std::vector<Record> out;
    // No byte here is 0x55, so no telegram start ever ends the run and the size limit alone has to
    // cut it. With at most 1024 bytes each, 100000 bytes need at least 98 records; the sum below
    // shows that no byte is lost or doubled at a cut.
    const Bytes noise(100000, 0x01);
    framing.Take(noise, Timestamp{}, out);
    framing.Finish(out);
    std::size_t total = 0;
    for (const Record& r : out) {
        EXPECT_LE(r.Bytes.size(), 1024u);
        total += r.Bytes.size();
    }
    EXPECT_EQ(total, noise.size());
}

TEST(CaptureRecord, TextSaysTheFieldsAndTheChecksum)
{
    Record r{Timestamp{}, Direction::Outbound, RecordKind::Telegram, false, Telegram(4, 1, 16)};
    const std::string good = RecordText(r);
    // The comparison covers the end of the text and leaves what comes before the direction open.
    EXPECT_TRUE(good.ends_with(" out to 4 from 1 cmd 16 row-request data 1 2 3 4 checksum ok")) << good;
    r.Bytes = Telegram(1, 4, 128, false);
    r.Way = Direction::Inbound;
    const std::string bad = RecordText(r);
    // The checksum is the XOR of the eight bytes before it: 0x55 ^ 1 ^ 4 ^ 128 ^ 1 ^ 2 ^ 3 ^ 4 =
    // 212. The helper's flipped bit makes it 213. Command 128 has no name, so the data follows the
    // number directly.
    EXPECT_TRUE(bad.ends_with(" in to 1 from 4 cmd 128 data 1 2 3 4 checksum wrong (213, should be 212)")) << bad;
    const Record noise{Timestamp{}, Direction::Inbound, RecordKind::Noise, true, {0x01, 0xff}};
    EXPECT_TRUE(RecordText(noise).ends_with(" in noise 2 bytes: 01 ff (collision)")) << RecordText(noise);
}

}  // namespace
}  // namespace ostrel::capture

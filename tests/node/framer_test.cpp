// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "framer.h"

namespace ostrel::node {
namespace {

using Stream = std::vector<std::uint8_t>;

// Returns the stream so that calls chain, and a test can write the parts in the order they go over
// the wire.
Stream& operator<<(Stream& s, const wire::Bytes& t)
{
    s.insert(s.end(), t.begin(), t.end());
    return s;
}

Stream& operator<<(Stream& s, std::initializer_list<std::uint8_t> bytes)
{
    s.insert(s.end(), bytes);
    return s;
}

// The checksum is the XOR of the first eight bytes, here 0xC4. No byte after the first is 0x55, so
// a damaged copy holds no second start; the counts in the resync cases depend on that.
const wire::Bytes RowWrite = wire::MakeTelegram(4, 1, 0x90, {1, 2, 3, 4});
// 0x55 in the data bytes and, by choice of the last byte, as checksum too.
const wire::Bytes FullOfStarts = wire::MakeTelegram(0x55, 1, 0x55, {0x55, 0x55, 0x55, 0x54});

// Drops the bad windows and keeps the order, for tests that care about the telegrams alone.
std::vector<wire::Bytes> Good(const std::vector<Frame>& frames)
{
    std::vector<wire::Bytes> out;
    for (const auto& f : frames)
        if (f.Good)
            out.push_back(f.Bytes);
    return out;
}

TEST(NodeFramer, TakesAGoodTelegram)
{
    Framer framer;
    Stream s;
    s << RowWrite;
    const auto frames = framer.Feed(s);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].Good);
    EXPECT_EQ(frames[0].Bytes, RowWrite);
    EXPECT_EQ(framer.Counts().Good, 1u);
    EXPECT_EQ(framer.Counts().Bad, 0u);
    EXPECT_EQ(framer.Counts().Noise, 0u);
}

TEST(NodeFramer, TakesManyTelegramsFromOneChunkInOrder)
{
    Stream s;
    std::vector<wire::Bytes> sent;
    for (std::uint8_t i = 0; i < 100; ++i) {
        // Every third telegram, beginning with the first, is full of start bytes, and the others
        // carry one 0x55 in their data. A framer that lost its place by a byte would soon open a
        // window on one of these.
        sent.push_back(i % 3 ? wire::MakeTelegram(4, 1, i, {i, 0x55, 0, i}) : FullOfStarts);
        s << sent.back();
    }
    // Guards the test data: the XOR of its first eight bytes must come out as 0x55, or the
    // checksum position would not be tested as a false start.
    ASSERT_EQ(FullOfStarts[8], 0x55);
    Framer framer;
    EXPECT_EQ(Good(framer.Feed(s)), sent);
    EXPECT_EQ(framer.Counts().Bad, 0u);
}

// However the port cuts the stream, the framer must find the same frames.
TEST(NodeFramer, SameFramesWhereverTheStreamIsSplit)
{
    Stream s;
    // 2 noise bytes, 9 and 9 bytes of telegrams, a stray start with 2 bytes, and 9 more make 32
    // bytes. The loop below therefore tries the 31 cuts that leave both parts non-empty, including
    // those inside a telegram. The lists are spelled out as initializer_list because a bare braced
    // list can't be an operand.
    s << std::initializer_list<std::uint8_t>{0x01, 0xFF} << RowWrite << FullOfStarts
      << std::initializer_list<std::uint8_t>{0x55, 0x00, 0x00} << RowWrite;
    Framer whole;
    const auto expected = whole.Feed(s);
    ASSERT_EQ(Good(expected).size(), 3u);

    for (std::size_t cut = 1; cut < s.size(); ++cut) {
        Framer framer;
        // The same framer takes both parts, so it has to keep an unfinished window from one call
        // to the next.
        auto frames = framer.Feed(std::span(s).first(cut));
        const auto rest = framer.Feed(std::span(s).subspan(cut));
        frames.insert(frames.end(), rest.begin(), rest.end());
        ASSERT_EQ(frames.size(), expected.size()) << "cut at " << cut;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].Bytes, expected[i].Bytes) << "cut at " << cut;
            EXPECT_EQ(frames[i].Good, expected[i].Good) << "cut at " << cut;
        }
    }

    // The hardest split: no call but the last of a window can finish it.
    Framer bytewise;
    std::vector<Frame> frames;
    for (auto b : s)
        for (const auto& f : bytewise.Feed(std::span(&b, 1)))
            frames.push_back(f);
    EXPECT_EQ(Good(frames), Good(expected));
    EXPECT_EQ(bytewise.Counts().Noise, whole.Counts().Noise);
}

// Bad is the number of nine-byte windows that fail. Noise is the number of bytes skipped while
// looking for a start; the start byte of a failed window is not among them.
struct Resync {
    const char* Name;
    Stream Bytes;
    int Bad;
    int Noise;
};

void PrintTo(const Resync& c, std::ostream* os) { *os << c.Name; }

class NodeFramerResync : public ::testing::TestWithParam<Resync> { };

// A bad window only costs its start byte; the telegram behind it survives.
TEST_P(NodeFramerResync, CountsBadAndFindsTheTelegramBehind)
{
    const auto& c = GetParam();
    Framer framer;
    const auto frames = framer.Feed(c.Bytes);

    ASSERT_FALSE(frames.empty());
    EXPECT_FALSE(frames.front().Good);
    EXPECT_EQ(Good(frames), std::vector<wire::Bytes>{RowWrite});
    EXPECT_TRUE(frames.back().Good);
    EXPECT_EQ(framer.Counts().Bad, static_cast<std::uint64_t>(c.Bad));
    EXPECT_EQ(framer.Counts().Good, 1u);
    EXPECT_EQ(framer.Counts().Noise, static_cast<std::uint64_t>(c.Noise));
}

Stream Concat(std::initializer_list<std::uint8_t> head, const wire::Bytes& t)
{
    Stream s;
    s << head << t;
    return s;
}

// Flips one bit and puts a good telegram behind. A single flipped bit always breaks an XOR
// checksum. The position must be 1 to 8, as a change at 0 would remove the start byte and leave
// noise instead of a bad window.
Stream Corrupted(const wire::Bytes& t, int at)
{
    Stream s;
    s << t;
    s[static_cast<std::size_t>(at)] ^= 0x01;
    return s << RowWrite;
}

// The last two numbers are Bad and Noise. With the checksum broken, one window fails and its other
// eight bytes are noise: 1 and 8. In the false-start case the first window fails, 0x01 and 0x02
// are noise, the window at the inner 0x55 fails too, and the five bytes after it are noise: 2 and
// 7. A lone stray start fails with the real one directly behind it, so nothing is skipped: 1 and
// 0.
INSTANTIATE_TEST_SUITE_P(Cases, NodeFramerResync,
                         ::testing::Values(
                             // A cut-off telegram: its start byte pulls the real one's first
                             // bytes into a bad window.
                             Resync{"TruncatedStartBeforeTelegram", Concat({0x55, 0xAA, 0xBB}, RowWrite), 1, 2},
                             Resync{"ChecksumBroken", Corrupted(RowWrite, 8), 1, 8},
                             Resync{"DataBroken", Corrupted(RowWrite, 5), 1, 8},
                             // The 0x55 inside the bad window is no start either: two bad windows,
                             // then the real one.
                             Resync{"FalseStartInsideBadWindow",
                                    Concat({0x55, 0x01, 0x02, 0x55, 0x03, 0x04, 0x05, 0x06, 0x08}, RowWrite), 2, 7},
                             Resync{"StrayStartRightBefore", Concat({0x55}, RowWrite), 1, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(NodeFramer, NoiseIsNotBad)
{
    Framer framer;
    Stream s;
    // 0x54 and 0x56 are the neighbours of the start byte and 0xAA is its complement. None of the
    // five may open a window, so Bad stays 0.
    s << std::initializer_list<std::uint8_t>{0x00, 0xFF, 0x54, 0x56, 0xAA} << RowWrite;
    EXPECT_EQ(Good(framer.Feed(s)), std::vector<wire::Bytes>{RowWrite});
    EXPECT_EQ(framer.Counts().Noise, 5u);
    EXPECT_EQ(framer.Counts().Bad, 0u);
}

TEST(NodeFramer, ReportsTheBytesOfABadWindow)
{
    Framer framer;
    Stream s = Corrupted(RowWrite, 3);
    const auto frames = framer.Feed(s);
    // One bad window and one telegram; the eight bytes skipped between them give no frame of their
    // own.
    ASSERT_EQ(frames.size(), 2u);
    // The bad frame must hold the nine bytes as they came, with the flipped bit in the command
    // byte.
    EXPECT_EQ(Stream(frames[0].Bytes.begin(), frames[0].Bytes.end()), Stream(s.begin(), s.begin() + 9));
}

}  // namespace
}  // namespace ostrel::node

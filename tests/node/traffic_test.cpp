// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <vector>

#include "framer.h"
#include "traffic.h"

namespace ostrel::node {
namespace {

TEST(NodeFlood, SequenceIsBigEndianInTheDataBytes)
{
    const auto t = FloodTelegram(0x01020304, 1, 4, 20);
    EXPECT_EQ(t, wire::MakeTelegram(1, 4, 20, {1, 2, 3, 4}));
    for (std::uint32_t n : {0u, 1u, 255u, 256u, 0x55555555u, 0xFFFFFFFFu})
        EXPECT_EQ(FloodSequence(FloodTelegram(n, 1, 4, 20)), n);
}

// Telegrams that give a stray 0x55 every chance to be misread: their bytes
// are full of start bytes and every checksum value occurs.
std::vector<wire::Bytes> Traffic()
{
    std::vector<wire::Bytes> out;
    for (std::uint32_t n = 0; n < 3000; ++n)
        out.push_back(FloodTelegram(n * 0x01010101u ^ 0x55005500u, static_cast<std::uint8_t>(n), 4,
                                    static_cast<std::uint8_t>(n >> 3)));
    return out;
}

std::vector<std::uint8_t> Line(LineFaults faults, const std::vector<wire::Bytes>& telegrams)
{
    LineWriter writer(faults);
    std::vector<std::uint8_t> line;
    for (const auto& t : telegrams)
        writer.Append(t, line);
    return line;
}

struct Received {
    std::vector<wire::Bytes> Good;
    FramerCounts Counts;
};

Received Receive(const std::vector<std::uint8_t>& line)
{
    Framer framer;
    Received r;
    for (const auto& f : framer.Feed(line))
        if (f.Good)
            r.Good.push_back(f.Bytes);
    r.Counts = framer.Counts();
    return r;
}

TEST(NodeLine, CleanLineCarriesTheTelegramsAsTheyAre)
{
    const std::vector<wire::Bytes> telegrams{wire::MakeTelegram(1, 4, 16, {1, 2, 3, 4}),
                                             wire::MakeTelegram(1, 4, 17, {5, 6, 7, 8})};
    const auto line = Line({}, telegrams);
    std::vector<std::uint8_t> expected(telegrams[0].begin(), telegrams[0].end());
    expected.insert(expected.end(), telegrams[1].begin(), telegrams[1].end());
    EXPECT_EQ(line, expected);
}

struct Faulty {
    const char* Name;
    LineFaults Faults;
};

void PrintTo(const Faulty& c, std::ostream* os) { *os << c.Name; }

class NodeLineFaults : public ::testing::TestWithParam<Faulty> { };

// Whatever the faults, a receiver that frames as the bus demands gets every
// telegram, once, in order.
TEST_P(NodeLineFaults, ReceiverStillGetsEveryTelegram)
{
    const auto telegrams = Traffic();
    for (std::uint32_t seed : {1u, 2u, 77u, 123456u}) {
        auto faults = GetParam().Faults;
        faults.Seed = seed;
        const auto line = Line(faults, telegrams);
        const auto r = Receive(line);
        EXPECT_EQ(r.Good, telegrams) << "seed " << seed;

        // A 0x55 among the noise would show as a bad window.
        if (faults.Noise)
            EXPECT_GT(r.Counts.Noise, telegrams.size() / 2) << "seed " << seed;
        else
            EXPECT_EQ(r.Counts.Noise, 0u) << "seed " << seed;
        if (faults.Stray)
            EXPECT_GT(r.Counts.Bad, telegrams.size() / 20) << "seed " << seed;
        else
            EXPECT_EQ(r.Counts.Bad, 0u) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeLineFaults,
                         ::testing::Values(Faulty{"Noise", {true, false, 1}}, Faulty{"Stray", {false, true, 1}},
                                           Faulty{"NoiseAndStray", {true, true, 1}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each telegram keeps its eight bytes and gets a checksum one bit off that
// is no start byte, which a receiver would take for the next telegram.
TEST(NodeLine, WrongChecksumSpoilsEveryTelegramAndNothingElse)
{
    const auto telegrams = Traffic();
    const auto line = Line({false, false, 1, true}, telegrams);
    ASSERT_EQ(line.size(), telegrams.size() * wire::TelegramLength);
    for (std::size_t i = 0; i < telegrams.size(); ++i) {
        const auto sent = line.begin() + static_cast<std::ptrdiff_t>(i * wire::TelegramLength);
        ASSERT_TRUE(std::equal(sent, sent + wire::ChkOffset, telegrams[i].begin())) << "telegram " << i;
        const std::uint8_t chk = sent[wire::ChkOffset];
        const unsigned off = chk ^ telegrams[i][wire::ChkOffset];
        EXPECT_TRUE(off == 1 || off == 2) << "telegram " << i << " checksum " << int(chk);
        EXPECT_NE(chk, wire::StartByte) << "telegram " << i;
    }
}

TEST(NodeLine, SameSeedSameLineOtherSeedOtherLine)
{
    const auto telegrams = Traffic();
    EXPECT_EQ(Line({true, true, 5}, telegrams), Line({true, true, 5}, telegrams));
    EXPECT_NE(Line({true, true, 5}, telegrams), Line({true, true, 6}, telegrams));
}

}  // namespace
}  // namespace ostrel::node

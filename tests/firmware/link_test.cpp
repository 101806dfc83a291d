// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The firmware's main-loop logic on the host: bytes in as the receive
// interrupt gives them, answers out as the transmit interrupt takes them.

#include <gtest/gtest.h>

#include <vector>

#include "behaviour_cases.h"
#include "node_link.h"

namespace ostrel {
namespace {

using testing::From;
using testing::Me;
using testing::Script;
using testing::To;
using Stream = std::vector<std::uint8_t>;

class Link {
public:
    explicit Link(std::uint8_t address = Me) { NodeLinkInit(&link_, address); }

    // Feeds the bytes one at a time, the main loop running after each as
    // often as it finds work, and returns what went out meanwhile.
    Stream Feed(const Stream& bytes)
    {
        Stream out;
        for (const std::uint8_t b : bytes) {
            NodeLinkReceived(&link_, b);
            Drain(out);
        }
        Drain(out);
        return out;
    }

    Stream Tick()
    {
        NodeLinkScanTick(&link_);
        Stream out;
        Drain(out);
        return out;
    }

private:
    void Drain(Stream& out)
    {
        while (NodeLinkBusy(&link_))
            NodeLinkRun(&link_);
        std::uint8_t byte = 0;
        while (NodeLinkNextOut(&link_, &byte))
            out.push_back(byte);
    }

    NodeLink link_;
};

Stream Bytes(const wire::Bytes& t) { return {t.begin(), t.end()}; }

Stream operator+(Stream a, const Stream& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class FirmwareLogic : public ::testing::TestWithParam<Script> { };

TEST_P(FirmwareLogic, AnswersEachTelegram)
{
    Link link;
    int i = 0;
    for (const auto& step : GetParam().Steps)
        EXPECT_EQ(link.Feed(Bytes(step.In)), Bytes(step.Answer)) << "step " << i++;
}

INSTANTIATE_TEST_SUITE_P(Scripts, FirmwareLogic, ::testing::ValuesIn(testing::BehaviourScripts()),
                         [](const auto& info) { return testing::ScriptName(info.param); });

TEST(FirmwareLink, OtherAddressesAndBadFramesBringNoAnswer)
{
    Link link;
    EXPECT_TRUE(link.Feed(Bytes(wire::MakeTelegram(5, 1, 16, {}))).empty());
    auto bad = Bytes(To(16));
    bad[8] ^= 1;
    EXPECT_TRUE(link.Feed(bad).empty());
    EXPECT_EQ(link.Feed(Bytes(To(17))), Bytes(From(17, {}))) << "the node lost its framing";
}

// A stray 0x55 and garbage before a telegram, and a telegram cut short by a
// new start: each time the node finds the next good telegram.
TEST(FirmwareLink, ResynchronisesOneByteAtATime)
{
    Link link;
    const Stream noise{0x00, 0xAA, 0x55, 0x13, 0x55, 0x7F};
    EXPECT_EQ(link.Feed(noise + Bytes(To(99, {1, 2, 3, 4}))), Bytes(From(99, {1, 2, 3, 4})));
    const Stream cut{0x55, 0x04, 0x01, 0x10};
    EXPECT_EQ(link.Feed(cut + Bytes(To(98, {5, 6, 7, 8}))), Bytes(From(98, {5, 6, 7, 8})));
}

TEST(FirmwareLink, ScansRowsFourToFifteenOnTicksUntilSwitchedOff)
{
    Link link;
    EXPECT_TRUE(link.Tick().empty()) << "a tick while not scanning";
    ASSERT_EQ(link.Feed(Bytes(To(255, {}, 9))), Bytes(From(255, {0, 0, 0, 1}, 9)));
    // Data byte j of row r in round n is (r + n * (j + 1)) mod 256.
    for (int k = 0; k < 24; ++k) {
        const int row = 4 + k % 12;
        const int round = k / 12;
        const testing::Values values{static_cast<std::uint8_t>(row + round), static_cast<std::uint8_t>(row + 2 * round),
                                     static_cast<std::uint8_t>(row + 3 * round),
                                     static_cast<std::uint8_t>(row + 4 * round)};
        ASSERT_EQ(link.Tick(), Bytes(From(static_cast<std::uint8_t>(16 + row), values, 9))) << "tick " << k;
    }
    ASSERT_EQ(link.Feed(Bytes(To(254, {}, 9))), Bytes(From(254, {0, 0, 0, 0}, 9)));
    EXPECT_TRUE(link.Tick().empty()) << "a tick after Scan OFF";
}

// Nobody takes bytes out: answers wait, whole, until the transmitter makes
// room, and none is lost or cut.
TEST(FirmwareLink, AFullTransmitRingHoldsBackTheNextAnswer)
{
    NodeLink link;
    NodeLinkInit(&link, Me);
    Stream expected;
    for (std::uint8_t i = 0; i < 4; ++i) {
        for (const std::uint8_t b : To(100, {i, i, i, i})) {
            NodeLinkReceived(&link, b);
            NodeLinkRun(&link);
        }
        expected = expected + Bytes(From(100, {i, i, i, i}));
    }
    EXPECT_TRUE(link.Waiting) << "the fourth answer has no room";
    EXPECT_FALSE(NodeLinkBusy(&link)) << "nothing to do until the transmitter makes room";

    Stream out;
    std::uint8_t byte = 0;
    while (NodeLinkNextOut(&link, &byte)) {
        out.push_back(byte);
        NodeLinkRun(&link);
    }
    EXPECT_EQ(out, expected);
}

TEST(FirmwareLink, BytesThatFindTheReceiveRingFullAreCountedNotStored)
{
    NodeLink link;
    NodeLinkInit(&link, Me);
    for (int i = 0; i < NodeRxSize + 8; ++i)
        NodeLinkReceived(&link, 0x00);
    EXPECT_EQ(link.RxLost, 9) << "a ring of 32 holds 31";
    NodeLinkRun(&link);
    for (const std::uint8_t b : To(16))
        NodeLinkReceived(&link, b);
    NodeLinkRun(&link);
    EXPECT_TRUE(NodeLinkSending(&link)) << "the ring works again once emptied";
}

}  // namespace
}  // namespace ostrel

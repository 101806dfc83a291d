// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "behaviour_cases.h"
#include "node.h"

namespace ostrel::node {
namespace {

using testing::From;
using testing::Me;
using testing::Script;
using testing::To;

// Drives the node model in memory, with no port or process: telegrams go in through Handle, and
// the answers and State() are checked. The scripted cases run the shared behaviour scripts, one
// Node per script. The scan tests switch scanning on with command 255 and pull telegrams with
// NextScan, and the set test checks that nodes living side by side share neither rows nor scan
// state.
class NodeBehaviour : public ::testing::TestWithParam<Script> { };

// Every step is one telegram in and the one answer it must bring, against
// one node that keeps its state from step to step.
TEST_P(NodeBehaviour, AnswersEachTelegram)
{
    Node node(Me);
    int i = 0;
    for (const auto& step : GetParam().Steps) {
        const wire::Bytes answer = node.Handle(step.In);
        EXPECT_EQ(answer, step.Answer) << "step " << i;
        // Checked apart from the equality above, so a script whose expected answer itself carries
        // a wrong checksum fails too.
        EXPECT_TRUE(wire::ChecksumHolds(answer)) << "step " << i;
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, NodeBehaviour, ::testing::ValuesIn(testing::BehaviourScripts()),
                         [](const auto& info) { return testing::ScriptName(info.param); });

TEST(NodeScan, SendsRowsFourToFifteenWithValuesThatChange)
{
    Node node(Me);
    // Row 0 gets known values before scanning starts, so the read of command 16 further down can
    // show that the scan did not overwrite them.
    node.Handle(To(144, {1, 2, 3, 4}));
    ASSERT_EQ(node.Handle(To(255, {}, 9)), From(255, {0, 0, 0, 1}, 9));
    ASSERT_TRUE(node.State().Scanning);

    // Both rounds are taken before anything is compared, so the state checked below is the one the
    // second round left behind.
    std::vector<wire::Bytes> rounds[2];
    for (auto& round : rounds)
        for (int k = 0; k < 12; ++k)
            round.push_back(node.NextScan());

    for (int k = 0; k < 12; ++k) {
        const auto& first = rounds[0][static_cast<std::size_t>(k)];
        const auto& second = rounds[1][static_cast<std::size_t>(k)];
        for (const auto& t : {first, second}) {
            EXPECT_EQ(t[1], 9) << "to who switched scanning on";
            EXPECT_EQ(t[2], Me);
            // The command is 16 plus the row, and the scan starts at row 4: k = 0 gives 20, k = 11
            // gives 31.
            EXPECT_EQ(t[3], 20 + k);
            EXPECT_TRUE(wire::ChecksumHolds(t));
        }
        for (int j = 4; j < 8; ++j)
            EXPECT_NE(first[static_cast<std::size_t>(j)], second[static_cast<std::size_t>(j)])
                << "row " << 4 + k << " value " << j - 4;
        EXPECT_EQ(node.State().Rows[static_cast<std::size_t>(4 + k)],
                  (Values{second[4], second[5], second[6], second[7]}));
    }
    EXPECT_EQ(node.Handle(To(16)), From(16, {1, 2, 3, 4})) << "scanning leaves rows 0..3 alone";

    EXPECT_EQ(node.Handle(To(254, {}, 9)), From(254, {0, 0, 0, 0}, 9));
    EXPECT_FALSE(node.State().Scanning);
}

// 600 rounds go well past 256, so values held in a byte are also compared across their
// wrap-around.
TEST(NodeScan, ValuesMoveEveryRoundForManyRounds)
{
    for (int row = 4; row < 16; ++row)
        for (std::uint32_t n = 0; n < 600; ++n)
            for (int j = 0; j < 4; ++j)
                ASSERT_NE(ScanValues(row, n)[static_cast<std::size_t>(j)],
                          ScanValues(row, n + 1)[static_cast<std::size_t>(j)])
                    << "row " << row << " round " << n << " value " << j;
}

TEST(NodeSet, EachAddressIsItsOwnNodeAndOthersAreForeign)
{
    const std::uint8_t addresses[] = {4, 5};
    NodeSet nodes(addresses);
    EXPECT_EQ(nodes.Find(6), nullptr);
    EXPECT_EQ(nodes.Find(1), nullptr);
    ASSERT_NE(nodes.Find(4), nullptr);
    ASSERT_NE(nodes.Find(5), nullptr);

    // Writes row 0 of node 4 only. Node 5 must still read zeros, and the later Find(4) must reach
    // the same node with its row kept.
    nodes.Find(4)->Handle(wire::MakeTelegram(4, 1, 144, {1, 2, 3, 4}));
    EXPECT_EQ(nodes.Find(5)->Handle(wire::MakeTelegram(5, 1, 16, {})), wire::MakeTelegram(1, 5, 16, {0, 0, 0, 0}));
    EXPECT_EQ(nodes.Find(4)->Handle(wire::MakeTelegram(4, 1, 16, {})), wire::MakeTelegram(1, 4, 16, {1, 2, 3, 4}));
    nodes.Find(5)->Handle(wire::MakeTelegram(5, 1, 255, {}));
    EXPECT_FALSE(nodes.Find(4)->State().Scanning);
    EXPECT_TRUE(nodes.Find(5)->State().Scanning);
}

}  // namespace
}  // namespace ostrel::node

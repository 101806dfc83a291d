#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "node.h"

namespace ostrel::node {
namespace {

constexpr std::uint8_t Me = 4;
constexpr std::uint8_t Console = 1;

wire::Bytes To(std::uint8_t command, Values data = {}, std::uint8_t from = Console)
{
    return wire::MakeTelegram(Me, from, command, data);
}

wire::Bytes From(std::uint8_t command, Values data, std::uint8_t to = Console)
{
    return wire::MakeTelegram(to, Me, command, data);
}

struct Step {
    wire::Bytes In;
    wire::Bytes Answer;
};

struct Script {
    const char* Name;
    std::vector<Step> Steps;
};

void PrintTo(const Script& c, std::ostream* os) { *os << c.Name; }

class NodeBehaviour : public ::testing::TestWithParam<Script> { };

// Every step is one telegram in and the one answer it must bring, against
// one node that keeps its state from step to step.
TEST_P(NodeBehaviour, AnswersEachTelegram)
{
    Node node(Me);
    int i = 0;
    for (const auto& step : GetParam().Steps) {
        const auto answers = node.Handle(step.In);
        ASSERT_EQ(answers.size(), 1u) << "step " << i;
        EXPECT_EQ(answers[0], step.Answer) << "step " << i;
        EXPECT_TRUE(wire::ChecksumHolds(answers[0])) << "step " << i;
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, NodeBehaviour,
                         ::testing::Values(Script{"RowsStartAtZero",
                                                  {{To(16), From(16, {})},
                                                   {To(17), From(17, {})},
                                                   {To(18), From(18, {})},
                                                   {To(19), From(19, {})}}},
                                           Script{"RowWriteAnswersAsRowAndIsReadBack",
                                                  {{To(144, {1, 2, 3, 4}), From(16, {1, 2, 3, 4})},
                                                   {To(145, {5, 6, 7, 8}), From(17, {5, 6, 7, 8})},
                                                   {To(146, {9, 10, 11, 12}), From(18, {9, 10, 11, 12})},
                                                   {To(147, {0x55, 0xFF, 0, 0x80}), From(19, {0x55, 0xFF, 0, 0x80})},
                                                   {To(16, {9, 9, 9, 9}), From(16, {1, 2, 3, 4})},
                                                   {To(17), From(17, {5, 6, 7, 8})},
                                                   {To(18), From(18, {9, 10, 11, 12})},
                                                   {To(19), From(19, {0x55, 0xFF, 0, 0x80})},
                                                   {To(144, {4, 3, 2, 1}), From(16, {4, 3, 2, 1})},
                                                   {To(16), From(16, {4, 3, 2, 1})},
                                                   {To(17), From(17, {5, 6, 7, 8})}}},
                                           Script{"ModeAndMotionAnswerWithTheState",
                                                  {{To(253, {9, 9, 9, 9}), From(253, {1, 0, 0, 0})},
                                                   {To(245), From(245, {1, 1, 0, 0})},
                                                   {To(247), From(247, {1, 1, 1, 0})},
                                                   {To(246), From(246, {1, 1, 2, 0})},
                                                   {To(244), From(244, {1, 0, 2, 0})},
                                                   {To(252), From(252, {0, 0, 2, 0})},
                                                   {To(255), From(255, {0, 0, 2, 1})},
                                                   {To(254), From(254, {0, 0, 2, 0})},
                                                   {To(245), From(245, {0, 1, 2, 0})}}},
                                           Script{"OtherCommandsAreEchoed",
                                                  {{To(0, {1, 2, 3, 4}), From(0, {1, 2, 3, 4})},
                                                   {To(15, {0x55, 0, 0, 0}), From(15, {0x55, 0, 0, 0})},
                                                   {To(20, {7, 7, 7, 7}), From(20, {7, 7, 7, 7})},
                                                   {To(31), From(31, {})},
                                                   {To(143, {1, 1, 1, 1}), From(143, {1, 1, 1, 1})},
                                                   {To(148, {2, 2, 2, 2}), From(148, {2, 2, 2, 2})},
                                                   {To(243, {3, 3, 3, 3}), From(243, {3, 3, 3, 3})},
                                                   {To(248, {4, 4, 4, 4}), From(248, {4, 4, 4, 4})},
                                                   {To(251, {5, 5, 5, 5}), From(251, {5, 5, 5, 5})}}},
                                           Script{"AnswersGoToWhoeverAsked",
                                                  {{To(144, {1, 2, 3, 4}, 9), From(16, {1, 2, 3, 4}, 9)},
                                                   {To(16, {}, 200), From(16, {1, 2, 3, 4}, 200)},
                                                   {To(253, {}, 0), From(253, {1, 0, 0, 0}, 0)},
                                                   {To(100, {6, 6, 6, 6}, 4), From(100, {6, 6, 6, 6}, 4)}}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(NodeScan, SendsRowsFourToFifteenWithValuesThatChange)
{
    Node node(Me);
    node.Handle(To(144, {1, 2, 3, 4}));
    ASSERT_EQ(node.Handle(To(255, {}, 9)), std::vector{From(255, {0, 0, 0, 1}, 9)});
    ASSERT_TRUE(node.State().Scanning);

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
            EXPECT_EQ(t[3], 20 + k);
            EXPECT_TRUE(wire::ChecksumHolds(t));
        }
        for (int j = 4; j < 8; ++j)
            EXPECT_NE(first[static_cast<std::size_t>(j)], second[static_cast<std::size_t>(j)])
                << "row " << 4 + k << " value " << j - 4;
        EXPECT_EQ(node.State().Rows[static_cast<std::size_t>(4 + k)],
                  (Values{second[4], second[5], second[6], second[7]}));
    }
    EXPECT_EQ(node.Handle(To(16)), std::vector{From(16, {1, 2, 3, 4})}) << "scanning leaves rows 0..3 alone";

    EXPECT_EQ(node.Handle(To(254, {}, 9)), std::vector{From(254, {0, 0, 0, 0}, 9)});
    EXPECT_FALSE(node.State().Scanning);
}

TEST(NodeScan, ValuesMoveEveryRoundForManyRounds)
{
    for (int row = 4; row < 16; ++row)
        for (std::uint32_t n = 0; n < 600; ++n)
            for (int j = 0; j < 4; ++j)
                ASSERT_NE(ScanValues(row, n)[static_cast<std::size_t>(j)],
                          ScanValues(row, n + 1)[static_cast<std::size_t>(j)])
                    << "row " << row << " round " << n << " value " << j;
}

TEST(NodeStation, EachAddressIsItsOwnNodeAndOthersAreForeign)
{
    const std::uint8_t addresses[] = {4, 5};
    Station station(addresses);
    EXPECT_EQ(station.Find(6), nullptr);
    EXPECT_EQ(station.Find(1), nullptr);
    ASSERT_NE(station.Find(4), nullptr);
    ASSERT_NE(station.Find(5), nullptr);

    station.Find(4)->Handle(wire::MakeTelegram(4, 1, 144, {1, 2, 3, 4}));
    EXPECT_EQ(station.Find(5)->Handle(wire::MakeTelegram(5, 1, 16, {})),
              std::vector{wire::MakeTelegram(1, 5, 16, {0, 0, 0, 0})});
    EXPECT_EQ(station.Find(4)->Handle(wire::MakeTelegram(4, 1, 16, {})),
              std::vector{wire::MakeTelegram(1, 4, 16, {1, 2, 3, 4})});
    station.Find(5)->Handle(wire::MakeTelegram(5, 1, 255, {}));
    EXPECT_FALSE(station.Find(4)->State().Scanning);
    EXPECT_TRUE(station.Find(5)->State().Scanning);
}

}  // namespace
}  // namespace ostrel::node

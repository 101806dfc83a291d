#include <gtest/gtest.h>

#include "console_fixture.h"

namespace ostrel::blackbox {
namespace {

using namespace controls;

TEST_F(Operating, WindowHasItsDesignSizeAndPlace)
{
    const Geometry g = desktop_->GeometryOf(window_);
    EXPECT_EQ(g.width, 373);
    EXPECT_EQ(g.height, 653);
    // A quarter of the free width from the left, half the free height from
    // the top, of the 1280x1024 screen.
    EXPECT_EQ(g.x, 227);
    EXPECT_EQ(g.y, 185);
}

TEST_F(Operating, AutoWithTheStartTextsGoesToNodeFourFromStationOne)
{
    Click(Auto);
    EXPECT_TRUE(node_log_.WaitFor("in", "55 04 01 FD 00 00 00 00 AD")) << node_log_.Text();
}

TEST_F(Operating, EachButtonSendsItsCommand)
{
    const struct {
        Control button;
        std::uint8_t command;
    } cases[] = {
        {Manual, 252},       {Start, 245},        {Stop, 244},         {Left, 247},
        {Right, 246},        {RequestRow(0), 16}, {RequestRow(1), 17}, {RequestRow(2), 18},
        {RequestRow(3), 19}, {ScanOn, 255},       {ScanOff, 254},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button.name) + " for command " + std::to_string(c.command));
        Click(c.button);
        EXPECT_TRUE(node_log_.WaitFor("in", Telegram(4, 1, c.command)));
    }
}

TEST_F(Operating, TypedAddressesGoIntoTheTelegram)
{
    const struct {
        const char* dest;
        const char* source;
        Control button;
        std::uint8_t d;
        std::uint8_t s;
        std::uint8_t command;
    } cases[] = {
        {"5", "9", Start, 5, 9, 245},
        {"200", "17", Left, 200, 17, 247},
        {"0", "255", Stop, 0, 255, 244},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dest) + " from " + c.source);
        TypeInto(TxtDAD, c.dest);
        TypeInto(TxtSAD, c.source);
        Click(c.button);
        EXPECT_TRUE(node_log_.WaitFor("in", Telegram(c.d, c.s, c.command)));
    }
}

// The node stores a written row and answers with the row's request
// command, which the console shows in the R row.
TEST_F(Operating, RowWriteSendsTheRowBoxesAndTheNodeAnswersWithTheRow)
{
    const struct {
        int row;
        std::array<const char*, 4> typed;
        std::array<std::uint8_t, 4> values;
    } cases[] = {
        {0, {"17", "34", "51", "68"}, {17, 34, 51, 68}},
        {3, {"255", "0", "128", "7"}, {255, 0, 128, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        for (int box = 0; box < 4; ++box)
            TypeInto(T(box, c.row), c.typed[box]);
        Click(WriteRow(c.row));
        const auto row = static_cast<std::uint8_t>(c.row);
        EXPECT_TRUE(node_log_.WaitFor("in", Telegram(4, 1, 144 + row, c.values)));
        EXPECT_TRUE(node_log_.WaitFor("out", Telegram(1, 4, 16 + row, c.values)));
    }
}

TEST_F(Operating, FreeCommandSendsItsFourDataBytes)
{
    const struct {
        const char* command;
        std::array<const char*, 4> typed;
        std::uint8_t code;
        std::array<std::uint8_t, 4> data;
    } cases[] = {
        {"&H21", {"1", "2", "3", "4"}, 0x21, {1, 2, 3, 4}},
        {"200", {"255", "0", "9", "160"}, 200, {255, 0, 9, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TypeInto(Command, c.command);
        for (int box = 0; box < 4; ++box)
            TypeInto(C(box), c.typed[box]);
        Click(CommandSend);
        EXPECT_TRUE(node_log_.WaitFor("in", Telegram(4, 1, c.code, c.data)));
    }
}

// After each refusal the field is put right and Manual is sent: if the
// refused click had sent anything, it would show up before Manual.
TEST_F(Operating, RefusedFieldWarnsAndSendsNothing)
{
    const struct {
        Control field;
        const char* bad;
        const char* good;
        Control button;
    } cases[] = {
        {TxtDAD, "abc", "4", Auto},
        {TxtSAD, "300", "1", Auto},
        {C(0), "12abc", "0", CommandSend},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field.name) + " = " + c.bad);
        const auto before = node_log_.Telegrams("in").size();
        TypeInto(c.field, c.bad);
        Click(c.button);
        ASSERT_NO_FATAL_FAILURE(AnswerBox());
        TypeInto(c.field, c.good);
        Click(Manual);
        const auto after = node_log_.WaitForCount("in", before + 1);
        ASSERT_EQ(after.size(), before + 1) << node_log_.Text();
        EXPECT_EQ(after.back(), Telegram(4, 1, 252));
    }
}

}  // namespace
}  // namespace ostrel::blackbox

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <chrono>
#include <span>

#include "grid.h"
#include "main_module.h"
#include "passes.h"
#include "pty_port.h"
#include "qt_serial_component.h"
#include "recording_boxes.h"
#include "telegram_text.h"
#include "text_boxes.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using testing::Row;

// A telegram from node 4.
std::string Telegram(std::uint8_t dest, std::uint8_t cmd, std::array<std::uint8_t, 4> data)
{
    return testing::WireString(dest, 4, cmd, data);
}

// The console started as the program starts it, on a real pseudo-terminal;
// the test is the bus on the master side and runs the loop pass by pass.
class EndToEnd : public ::testing::Test {
protected:
    EndToEnd()
    {
        pty.WriteConfiguration("' test bench\r\nCOM1 115200,N,8,1\r\n");
        form = StartUp(
            state, serial, boxes, [](int) {}, QString::fromStdString(pty.Folder().Path().string()));
    }

    // Runs loop passes, feeding the bytes to the line as fast as it takes
    // them, until they are all in and done() holds, or the deadline passes.
    bool RunUntil(const std::string& bytes, const std::function<bool()>& done)
    {
        std::size_t sent = 0;
        const auto feed = [&] {
            const auto rest =
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()).subspan(sent);
            if (const auto n = pty.Line().Write(rest))
                sent += n.Value();
        };
        feed();
        FramePacer frames(*form);
        return testing::RunPassesUntil(
            state, serial, *form, frames, [&] { return sent == bytes.size() && done(); }, 10s, feed);
    }

    testing::PtyPort pty;
    Declarations state;
    QtSerialComponent serial;
    testing::RecordingBoxes boxes;
    std::unique_ptr<Form1> form;
};

TEST_F(EndToEnd, TelegramForThisStationIsShown)
{
    ASSERT_TRUE(form);
    ASSERT_TRUE(serial.PortOpen()) << boxes.Warnings.join(";").toStdString();
    const std::string bytes = "\xAA" + Telegram(9, 0x11, {9, 9, 9, 9}) + Telegram(1, 0x11, {10, 20, 30, 40});
    ASSERT_TRUE(RunUntil(bytes, [&] { return ShownText(*form->Controls().rCMD) == "17"; }));
    EXPECT_EQ(ShownText(*form->Controls().rDb[0]), "10");
    EXPECT_EQ(ShownText(*form->Controls().rDb[3]), "40");
    EXPECT_EQ(Row(form->Controls(), 1), QStringList({"10", "20", "30", "40"}));
    EXPECT_EQ(ShownText(*form->Controls().Pointer), "17");
}

TEST_F(EndToEnd, BurstFillsEveryRowWithItsLastTelegram)
{
    ASSERT_TRUE(form);
    std::string burst;
    constexpr int Rounds = 80;  // 16 rows each round: 1,280 telegrams
    for (int round = 0; round < Rounds; ++round) {
        for (int row = 0; row < 16; ++row) {
            const auto r = static_cast<std::uint8_t>(round);
            burst += Telegram(1, static_cast<std::uint8_t>(16 + row), {r, static_cast<std::uint8_t>(row), 0x55, r});
            if (row % 3 == 0)
                burst += "\x01\x02";
        }
    }
    ASSERT_GT(burst.size(), 10000u);
    const QString last = QString::number(Rounds - 1);
    ASSERT_TRUE(RunUntil(burst, [&] { return Row(form->Controls(), 15)[0] == last; }));
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(Row(form->Controls(), row), QStringList({last, QString::number(row), "85", last})) << row;
}

}  // namespace
}  // namespace ostrel

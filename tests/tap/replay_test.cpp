// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A session captured with the built ostrel-tap between the console in the
// test's process and the built ostrel-node, then played back by
// ostrel-node --replay to a fresh console through the tap again: the
// console shows what it showed, and the second capture holds the first's
// records, their times within a stated tolerance.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "console_in_process.h"
#include "node_process.h"
#include "pcapng_reader.h"
#include "port_setup.h"
#include "tap_process.h"
#include "temp_folder.h"
#include "text_boxes.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using capture::Direction;
using capture::Record;

// How far a played-back record's time may stray from the captured one,
// measured from the record it follows: the time the two processes and the
// tap take to be woken and pass the bytes on, on a loaded machine.
constexpr double Tolerance = 0.1;

std::vector<Record> RecordsOf(const std::filesystem::path& file)
{
    std::vector<Record> records;
    auto reader = capture::PcapngReader::Open(file);
    if (!reader) {
        ADD_FAILURE() << reader.Error();
        return records;
    }
    for (auto next = reader.Value().Next(); next && next.Value(); next = reader.Value().Next())
        records.push_back(*next.Value());
    return records;
}

std::vector<Record> OneWay(const std::vector<Record>& records, Direction way)
{
    std::vector<Record> one;
    std::copy_if(records.begin(), records.end(), std::back_inserter(one),
                 [&](const Record& r) { return r.Way == way; });
    return one;
}

double Seconds(capture::Timestamp later, capture::Timestamp earlier)
{
    return std::chrono::duration<double>(later - earlier).count();
}

// What the window shows of the received telegrams.
struct Shown {
    QString Command;
    QStringList Data;
    std::vector<QStringList> Rows;

    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os)
{
    *os << "command " << s.Command.toStdString() << " data " << s.Data.join(' ').toStdString() << ", rows";
    for (const QStringList& row : s.Rows)
        *os << " [" << row.join(' ').toStdString() << "]";
}

class Replay : public testing::ConsoleInProcess {
protected:
    ~Replay() override { form.reset(); }

    // The node with these options behind the tap, which captures into
    // capture, and the console at the tap's link.
    ::testing::AssertionResult StartLine(const std::vector<std::string>& nodeOptions, const std::filesystem::path& file,
                                         const std::string& ready)
    {
        std::vector<std::string> args{"--link", (nodeFolder.Path() / "COM1").string(), "--quiet"};
        args.insert(args.end(), nodeOptions.begin(), nodeOptions.end());
        node = std::make_unique<testing::NodeProcess>(OSTREL_NODE_PATH, nodeFolder.Path(), args);
        if (!node->WaitForLine(ready))
            return ::testing::AssertionFailure() << "no ready line from ostrel-node: " << node->Errors();
        tap = std::make_unique<testing::TapProcess>(folder.Path(),
                                                    std::vector<std::string>{"--pcapng", file.string(), "--link",
                                                                             (folder.Path() / "COM1").string(),
                                                                             (nodeFolder.Path() / "COM1").string()});
        if (!tap->Ready())
            return ::testing::AssertionFailure() << "no ready line from ostrel-tap: " << tap->Errors();
        form.reset();
        frames.reset();
        state = Declarations{};
        boxes = testing::RecordingBoxes{};
        return StartConsole("115200,N,8,1");
    }

    // The console closes its port, the tap its capture, the node ends.
    ::testing::AssertionResult EndLine()
    {
        ClosePort(serial);
        if (const auto ended = tap->End(SIGINT); ended != 0)
            return ::testing::AssertionFailure()
                << "the tap ended with " << ended.value_or(-1) << ": " << tap->Errors();
        if (const auto ended = node->Terminate(); ended != 0)
            return ::testing::AssertionFailure()
                << "the node ended with " << ended.value_or(-1) << ": " << node->Errors();
        return ::testing::AssertionSuccess();
    }

    Shown Window() const
    {
        Shown shown{ShownText(*form->Controls().rCMD), {}, {}};
        for (const QLineEdit* box : form->Controls().rDb)
            shown.Data << ShownText(*box);
        for (int row = 0; row < 16; ++row)
            shown.Rows.push_back(Row(row));
        return shown;
    }

    bool Shows(const QString& command) const { return ShownText(*form->Controls().rCMD) == command; }

    testing::TempFolder nodeFolder;
    std::filesystem::path first = folder.Path() / "first.pcapng";
    std::filesystem::path second = folder.Path() / "second.pcapng";
    std::unique_ptr<testing::NodeProcess> node;
    std::unique_ptr<testing::TapProcess> tap;
};

// A row request, a row written and read back, and a free command, each
// answer after noise: with --answer every answer waits for its request.
TEST_F(Replay, EachAnswerComesWhenTheConsoleSendsWhatWasCapturedBeforeIt)
{
    // Before each request the console waits that long; nothing comes meanwhile.
    const auto session = [this](std::chrono::milliseconds pause) {
        const auto request = [&](const char* button, const std::function<bool()>& answered) {
            const QString before = ShownText(*form->Controls().rCMD);
            RunFor(pause);
            EXPECT_EQ(ShownText(*form->Controls().rCMD), before) << "an answer before " << button;
            EXPECT_TRUE(Click(button));
            EXPECT_TRUE(RunUntil(answered)) << "no answer to " << button;
        };
        request("RE00", [&] { return Shows("16"); });
        for (int i = 0; i < 4; ++i)
            form->Controls().T[i][0]->setText(QString::number(11 * (i + 1)));
        request("TR00", [&] { return Row(0) == QStringList{"11", "22", "33", "44"}; });
        form->Controls().Command->setText("128");
        for (int i = 0; i < 4; ++i)
            form->Controls().C[i]->setText(QString::number(i + 1));
        request("CMDsend", [&] { return Shows("128"); });
    };
    ASSERT_TRUE(StartLine({"--noise", "--seed", "3"}, first, "ostrel-node: node 4 on "));
    session(0ms);
    const Shown field = Window();
    ASSERT_TRUE(EndLine());

    ASSERT_TRUE(StartLine({"--replay", first.string(), "--answer"}, second, "ostrel-node: replay of "));
    session(400ms);
    EXPECT_EQ(Window(), field);
    ASSERT_TRUE(node->WaitForLine("ostrel-node: replay done, 6 records")) << node->Log();
    ASSERT_TRUE(EndLine());

    const std::vector<Record> captured = RecordsOf(first), played = RecordsOf(second);
    ASSERT_EQ(captured.size(), 9u) << "three requests, three answers, noise before each";
    ASSERT_EQ(played.size(), captured.size());
    for (std::size_t i = 0; i < captured.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(played[i].Way, captured[i].Way);
        EXPECT_EQ(played[i].Kind, captured[i].Kind);
        EXPECT_EQ(played[i].Bytes, captured[i].Bytes);
        if (i == 0 || captured[i].Way == Direction::Outbound)
            continue;
        EXPECT_NEAR(Seconds(played[i].Time, played[i - 1].Time), Seconds(captured[i].Time, captured[i - 1].Time),
                    Tolerance)
            << "the delay after the record before it";
    }
}

// Scan ON, scan telegrams at the node's pace, Scan OFF: played at the
// captured times from the console's first byte, Scan OFF's answer comes
// whether or not the console sends it again.
TEST_F(Replay, AtTheCapturedTimesTheConsoleShowsWhatItShowed)
{
    ASSERT_TRUE(StartLine({"--scan-rate", "4"}, first, "ostrel-node: node 4 on "));
    ASSERT_TRUE(Click("Scan_on"));
    ASSERT_TRUE(RunUntil([&] { return !Row(6).contains("---"); })) << "no scan";
    ASSERT_TRUE(Click("Scan_off"));
    ASSERT_TRUE(RunUntil([&] { return Shows("254"); })) << "no answer to Scan OFF";
    RunFor(300ms);
    const Shown field = Window();
    ASSERT_TRUE(EndLine());

    ASSERT_TRUE(StartLine({"--replay", first.string()}, second, "ostrel-node: replay of "));
    ASSERT_TRUE(Click("Scan_on"));
    EXPECT_TRUE(RunUntil([&] { return Window() == field; })) << "the replay did not show what the field showed";
    ASSERT_TRUE(node->WaitForLine("ostrel-node: replay done, ")) << node->Log();
    ASSERT_TRUE(EndLine());

    const std::vector<Record> captured = RecordsOf(first), played = RecordsOf(second);
    ASSERT_FALSE(captured.empty());
    ASSERT_FALSE(played.empty());
    ASSERT_EQ(played.front().Way, Direction::Outbound) << "Scan ON starts the clock";
    const std::vector<Record> answers = OneWay(captured, Direction::Inbound),
                              replayed = OneWay(played, Direction::Inbound);
    ASSERT_GE(answers.size(), 4u) << "Scan ON's answer, three rows, Scan OFF's answer";
    ASSERT_EQ(replayed.size(), answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE("inbound record " + std::to_string(i));
        EXPECT_EQ(replayed[i].Kind, answers[i].Kind);
        EXPECT_EQ(replayed[i].Bytes, answers[i].Bytes);
        EXPECT_NEAR(Seconds(replayed[i].Time, played.front().Time), Seconds(answers[i].Time, captured.front().Time),
                    Tolerance)
            << "the time after the console's first telegram";
    }
}

}  // namespace
}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The console in this process against the simulated node as a child
// process, on the pseudo-terminal the node publishes: the buttons reach the
// node, its answers and floods reach the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QRegularExpression>

#include "console_in_process.h"
#include "decode.h"
#include "display.h"
#include "main_module.h"
#include "node_process.h"
#include "port_watch.h"
#include "receive.h"
#include "report.h"
#include "telegram.h"
#include "telegram_bytes.h"
#include "text_boxes.h"
#include "traffic.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the console's own receive loop against a child node process and judges the result from both
// ends: the boxes in the window and the node's log. A test starts the node behind the link COM1,
// opens the console on it and clicks buttons. Where telegrams must be counted one by one, Step
// runs a loop pass in its separate stages and notes what was framed and decoded between them.
// Flood telegrams carry a sequence number in their data, so loss, repetition and disorder show as
// a difference between two lists. Further tests cover stray start bytes, an unplugged device and
// its return.
constexpr auto ReadyWithin = 5s;
// Bounds the step loops below. When it passes they return what they have, and the check after them
// fails instead of the test hanging.
constexpr auto Deadline = 10s;
// This is 16 + 4, so flood telegrams land in row 4 of the grid, which the flood test reads at its
// end.
constexpr std::uint8_t FloodCmd = 20;

// Names the first position that differs, or the two lengths when one list is the start of the
// other. With 3 lost from 0 1 2 3 4 it says "at 3 got 4, expected 3", which is easier to read than
// thousands of numbers printed in full.
std::string FirstDifference(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& expected)
{
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        if (got[i] != expected[i])
            return "at " + std::to_string(i) + " got " + std::to_string(got[i]) + ", expected "
                + std::to_string(expected[i]);
    return "got " + std::to_string(got.size()) + " sequence numbers, expected " + std::to_string(expected.size());
}

// What one loop pass, run step by step, took in.
struct Pass {
    std::vector<std::string> Framed;  // the eight bytes after each start byte, in the order framed
    std::vector<Telegram> Shown;      // records for this station, in the order shown
    // Stays empty outside service mode, so a search in it then finds nothing.
    QString TelegramView;             // the service panel's table after the pass
};

// What passes took in, run step by step until count frames were framed.
struct Steps {
    std::vector<std::string> Framed;
    std::vector<std::uint32_t> Shown;  // the sequence numbers, in the order shown
    // Covers the telegrams in Shown, not the frames; a cut telegram addressed elsewhere does not
    // clear it.
    bool AllChecksumsOk = true;
    // Counts passes, not telegrams: one cut telegram may still stand in the table several passes
    // later.
    int PassesShowingCut = 0;  // passes after which the service panel showed a cut telegram
};

class Bus : public testing::ConsoleInProcess {
protected:
    // The form is let go before its node is ended. A test that stopped before Start leaves node
    // null, hence the check.
    ~Bus() override
    {
        form.reset();
        if (node)
            node->Terminate();
    }

    ::testing::AssertionResult Start(const std::vector<std::string>& options)
    {
        node = std::make_unique<testing::NodeProcess>(OSTREL_NODE_PATH, folder.Path(),
                                                      testing::BehindLink(folder.Path() / "COM1", options));
        // The console opens COM1, so the node must have reported itself ready first; otherwise the
        // link might not be there yet.
        if (auto ready = node->Ready(); !ready)
            return ready;
        return StartConsole("115200,N,8,1");
    }

    // One loop pass with its stages called singly, so that their results can be copied in between.
    // The order matters: frames are collected after reception and before decoding, records after
    // decoding and before display. Collected later, they could already be marked as treated and
    // would be missed; not marked at all, they would be counted again in the next pass.
    Pass Step()
    {
        PumpPendingEvents();
        ReceiveBytes(state, serial, PumpPendingEvents);
        Pass pass;
        // A slot holds the eight bytes with the mark behind them; the untreated mark tells this
        // pass's frames from older ones still in the slots. Cutting at MarkPosition drops the
        // mark, so the strings compare directly with those from Frames.
        for (const std::string& slot : state.TelegramStrings)
            if (slot[MarkPosition] == UntreatedMark)
                pass.Framed.push_back(slot.substr(0, MarkPosition));
        DecodeTelegrams(state);
        // Copied before ShowTelegrams runs, while Treated still tells the new records from those
        // shown in earlier passes.
        for (const Telegram& t : state.Telegrams)
            if (!t.Treated)
                pass.Shown.push_back(t);
        ShowTelegrams(state, form->Controls(), *frames);
        if (state.ServiceMode)
            ShowServiceView(state, form->Controls(), *frames);
        frames->Flush();
        // Read after Flush, once the output of this pass has been put through.
        if (state.ServiceMode)
            pass.TelegramView = form->Controls().TelegramView->toPlainText();
        Idle();
        return pass;
    }

    // Steps until count frames were framed or the deadline passed.
    Steps StepUntilFramed(std::size_t count, const QRegularExpression& cut)
    {
        Steps steps;
        const auto deadline = Clock::now() + Deadline;
        // A pass is taken whole, so there may be more frames than count at the end, and fewer if
        // the deadline came first; the caller has to compare the sizes. Records are gathered in
        // the same pass as their frames, so the last frame's telegram is not left behind.
        while (steps.Framed.size() < count && Clock::now() < deadline) {
            const Pass pass = Step();
            steps.Framed.insert(steps.Framed.end(), pass.Framed.begin(), pass.Framed.end());
            for (const Telegram& t : pass.Shown) {
                steps.Shown.push_back(node::FloodSequence(WireBytes(t)));
                steps.AllChecksumsOk = steps.AllChecksumsOk && t.ChecksumOk;
            }
            // Looked for after each pass, because later telegrams may push the cut one out of the
            // table before the run ends.
            if (cut.match(pass.TelegramView).hasMatch())
                ++steps.PassesShowingCut;
        }
        return steps;
    }

    // Looks for one telegram in the node's log by its direction and its full hex text, checksum
    // included. The way is three characters wide, so callers pass "in " with a blank and "out"
    // without.
    bool Logged(const std::string& way, const wire::Bytes& t) const
    {
        const std::string wanted = " " + way + " " + node::TelegramHex(t);
        // Comparing the end of the line leaves out whatever the log puts in front of the
        // direction.
        for (const std::string& line : node->LogLines())
            if (line.ends_with(wanted))
                return true;
        return false;
    }

    // The node's final count line, after it was ended.
    std::string Summary() const
    {
        for (const std::string& line : node->LogLines())
            if (line.starts_with("ostrel-node: telegrams "))
                return line;
        // An empty result makes the caller's comparison fail when the count line is absent.
        return {};
    }

    std::unique_ptr<testing::NodeProcess> node;
};

// Follows one row out and back. The write is command 144 and the request command 16; the node's
// answer to either fills row 0 of the grid.
TEST_F(Bus, RowWriteThenRowRequestShowsTheNodesRow)
{
    ASSERT_TRUE(Start({}));
    const QStringList values{"11", "22", "33", "44"};
    for (int i = 0; i < 4; ++i)
        form->Controls().T[i][0]->setText(values[i]);
    ASSERT_TRUE(Click("TR00"));
    ASSERT_TRUE(RunUntil([&] { return Row(0) == values; })) << Row(0).join(' ').toStdString();
    EXPECT_TRUE(Logged("in ", wire::MakeTelegram(4, 1, 144, {11, 22, 33, 44}))) << node->Log();

    // Blank the boxes so the answer to the request has to fill them again.
    for (int i = 0; i < 4; ++i)
        form->Controls().R[i][0]->setText("---");
    // Blanked as well, so the 16 expected below has to come from the answer to the request, not
    // from the earlier answer to the write.
    form->Controls().Pointer->setText("---");
    ASSERT_TRUE(Click("RE00"));
    ASSERT_TRUE(RunUntil([&] { return Row(0) == values; })) << Row(0).join(' ').toStdString();
    EXPECT_EQ(ShownText(*form->Controls().Pointer), "16");
    EXPECT_EQ(ShownText(*form->Controls().rCMD), "16");
    EXPECT_TRUE(Logged("in ", wire::MakeTelegram(4, 1, 16, {0, 0, 0, 0}))) << node->Log();
    EXPECT_TRUE(Logged("out", wire::MakeTelegram(1, 4, 16, {11, 22, 33, 44}))) << node->Log();
    EXPECT_TRUE(boxes.Warnings.isEmpty()) << boxes.Warnings.join("; ").toStdString();
    EXPECT_EQ(node->Terminate(), 0);
    // One write and one request went in and one answer to each came out, so nothing was sent
    // twice.
    EXPECT_EQ(Summary(), "ostrel-node: telegrams in 2, out 2, bad 0, foreign 0, noise 0");
}

// Scan telegrams use the commands 20 to 31, 16 plus the row, and so fill rows 4 to 15. Rows 0 to 3
// must keep their initial dashes.
TEST_F(Bus, ScanFillsRowsFourToFifteenUntilSwitchedOff)
{
    ASSERT_TRUE(Start({"--scan-rate", "200"}));
    ASSERT_TRUE(Click("Scan_on"));
    const auto allScanned = [&] {
        for (int row = 4; row < 16; ++row)
            if (Row(row).contains("---"))
                return false;
        return true;
    };
    ASSERT_TRUE(RunUntil(allScanned)) << "rows 4..15 not all filled";
    // The last command shown may be that of any scanned row, as the scan is still running when the
    // last row fills.
    const int shown = ShownText(*form->Controls().rCMD).toInt();
    EXPECT_GE(shown, 20);
    EXPECT_LE(shown, 31);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Row(row), QStringList({"---", "---", "---", "---"})) << "row " << row;

    ASSERT_TRUE(Click("Scan_off"));
    ASSERT_TRUE(RunUntil([&] { return ShownText(*form->Controls().rCMD) == "254"; })) << "no answer to Scan OFF";
    RunFor(100ms);  // scan telegrams the node sent before it saw Scan OFF
    std::vector<QStringList> before;
    for (int row = 4; row < 16; ++row)
        before.push_back(Row(row));
    RunFor(300ms);
    for (int row = 4; row < 16; ++row)
        EXPECT_EQ(Row(row), before[static_cast<std::size_t>(row - 4)]) << "row " << row << " changed after Scan OFF";
    // Catches what the row comparison cannot: a late scan telegram with unchanged values would
    // leave the rows alike but replace the 254 here.
    EXPECT_EQ(ShownText(*form->Controls().rCMD), "254");

    // The node is ended before its log is searched, so lines from its last moments are in it too.
    ASSERT_EQ(node->Terminate(), 0);
    const std::string off = " out " + node::TelegramHex(wire::MakeTelegram(1, 4, 254, {0, 0, 0, 0}));
    // Kept in one variable, since the iterator found below must belong to the same container as
    // the end it is compared with.
    const auto lines = node->LogLines();
    const auto answer = std::ranges::find_if(lines, [&](const std::string& l) { return l.ends_with(off); });
    ASSERT_NE(answer, lines.end()) << "the node did not answer Scan OFF as expected:\n" << node->Log();
    // Telegrams are logged in hex and start with 55, so " out 55 " matches any telegram sent,
    // whatever its command. This proves silence at the node itself, not just in the window.
    for (auto line = answer + 1; line != lines.end(); ++line)
        EXPECT_EQ(line->find(" out 55 "), std::string::npos) << "sent after the Scan OFF answer: " << *line;
}

TEST_F(Bus, ServicePanelListsTheNodesAnswer)
{
    ASSERT_TRUE(Start({}));
    ASSERT_TRUE(Click("Debugme"));
    ASSERT_TRUE(state.ServiceMode);
    ASSERT_TRUE(Click("Auto"));
    // Auto mode, stopped, no direction, not scanning.
    const wire::Bytes answer = wire::MakeTelegram(1, 4, 253, {1, 0, 0, 0});
    // The fields are the slot number, destination, source, command, four data bytes, checksum and
    // three flags. With MultilineOption ^ and $ match at each line of the table, so the answer may
    // stand in any slot.
    const QRegularExpression line(QStringLiteral("^\\d+->1-4-253-1-0-0-0-%1-True-True-True-$").arg(answer[8]),
                                  QRegularExpression::MultilineOption);
    ASSERT_TRUE(RunUntil([&] { return line.match(form->Controls().TelegramView->toPlainText()).hasMatch(); }))
        << form->Controls().TelegramView->toPlainText().toStdString();
    EXPECT_TRUE(Logged("out", answer)) << node->Log();
    // Built from iterators because the data holds zero bytes, at which a C string would end. The
    // start byte is left out, as the slots hold just the eight bytes after it.
    const std::string raw(answer.begin() + 1, answer.end());
    // The text the box holds; it draws the control bytes as dots.
    EXPECT_TRUE(ShownText(*form->Controls().TxtReceive).contains(QString::fromLatin1(raw + TreatedMark + '\t')))
        << ShownText(*form->Controls().TxtReceive).toStdString();
    EXPECT_EQ(ShownText(*form->Controls().rCMD), "253");
}

struct FloodCase {
    const char* Name;
    // Added behind the options common to the flood cases.
    std::vector<std::string> Options;
    std::uint32_t Count;
};

// GoogleTest finds this by argument lookup and prints the name as the parameter instead of the raw
// bytes of the struct.
void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.Name; }

class Flood : public Bus, public ::testing::WithParamInterface<FloodCase> { };

TEST_P(Flood, EveryTelegramArrivesOnceAndInOrder)
{
    const FloodCase& c = GetParam();
    std::vector<std::string> options{"--flood", "100000", "--count", std::to_string(c.Count), "--quiet"};
    options.insert(options.end(), c.Options.begin(), c.Options.end());
    ASSERT_TRUE(Start(options));

    std::vector<std::uint32_t> got;
    bool allChecksumsOk = true;
    const auto deadline = Clock::now() + Deadline;
    // Steps instead of RunUntil, because the grid shows just the latest telegram of a row, while
    // here each one has to be seen once.
    while (got.size() < c.Count && Clock::now() < deadline) {
        for (const Telegram& t : Step().Shown) {
            got.push_back(node::FloodSequence(WireBytes(t)));
            allChecksumsOk = allChecksumsOk && t.ChecksumOk && t.Cmd == FloodCmd && t.Source == 4;
        }
    }
    // Whatever still comes in now would be a telegram too many.
    for (const auto until = Clock::now() + 100ms; Clock::now() < until;)
        for (const Telegram& t : Step().Shown)
            got.push_back(node::FloodSequence(WireBytes(t)));

    // The node numbers its telegrams from 0, so the whole run is 0 to Count - 1 and one comparison
    // covers loss, repetition and order.
    std::vector<std::uint32_t> expected(c.Count);
    for (std::uint32_t i = 0; i < c.Count; ++i)
        expected[i] = i;
    ASSERT_TRUE(got == expected) << FirstDifference(got, expected);
    EXPECT_TRUE(allChecksumsOk);
    // The number is spread over the four data bytes, highest first. For 5000 telegrams the last is
    // 4999 = 19 * 256 + 135, shown as 0 0 19 135.
    const std::uint32_t last = c.Count - 1;
    EXPECT_EQ(Row(4),
              QStringList({QString::number(last >> 24), QString::number((last >> 16) & 0xFF),
                           QString::number((last >> 8) & 0xFF), QString::number(last & 0xFF)}));
    EXPECT_TRUE(node->WaitForLine("ostrel-node: flood done, " + std::to_string(c.Count) + " telegrams", 1s));
    EXPECT_EQ(node->Terminate(), 0);
    // The comma after the count keeps 5000 from matching a longer number. The counts behind it are
    // left open.
    EXPECT_TRUE(Summary().starts_with("ostrel-node: telegrams in 0, out " + std::to_string(c.Count) + ", "))
        << Summary();
}

// The same flood with no further options, at a baud rate, and with noise between telegrams. The
// names become part of the test names, where GoogleTest allows no blanks.
INSTANTIATE_TEST_SUITE_P(Bus, Flood,
                         ::testing::Values(FloodCase{"AsFastAsThePtyTakes", {}, 5000},
                                           FloodCase{"AtLineRate", {"--baud", "115200"}, 5000},
                                           FloodCase{"WithNoise", {"--noise"}, 3000}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The line as the node puts it there: its faults follow from the seed.
std::vector<std::uint8_t> StrayLine(std::uint32_t count, std::uint32_t seed)
{
    // Uses the node's own line writer in this process. With the same seed, options and telegrams
    // it yields the bytes the child process will send, so the expected frames can be worked out
    // beforehand.
    node::LineWriter writer({.Noise = false, .Stray = true, .Seed = seed});
    std::vector<std::uint8_t> line;
    for (std::uint32_t i = 0; i < count; ++i)
        writer.Append(node::FloodTelegram(i, 1, 4, FloodCmd), line);
    return line;
}

// Every start byte with the eight bytes after it, the way the bus frames.
std::vector<std::string> Frames(const std::vector<std::uint8_t>& line)
{
    std::vector<std::string> frames;
    std::size_t i = 0;
    // Goes on while a whole telegram of nine bytes could still follow, so the eight bytes taken
    // below stay within the line. As i never passes the end, the unsigned difference cannot wrap.
    while (line.size() - i >= static_cast<std::size_t>(wire::TelegramLength)) {
        if (line[i++] != wire::StartByte)
            continue;
        // With a stray 0x55 ahead of a telegram, the frame begins with the telegram's own start
        // byte and ends one byte early. The leftover checksum byte is then skipped, unless it is
        // 0x55 itself and opens the next frame.
        frames.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(i),
                            line.begin() + static_cast<std::ptrdiff_t>(i + wire::TelegramLength - 1));
        // Frames do not overlap: a start byte inside these eight bytes is taken as content.
        i += wire::TelegramLength - 1;
    }
    return frames;
}

// The sequence numbers of the frames that are good telegrams for this station.
std::vector<std::uint32_t> GoodSequences(const std::vector<std::string>& frames)
{
    std::vector<std::uint32_t> sequences;
    for (const std::string& f : frames) {
        // Frames leave out the start byte; it is put back because the checksum and sequence
        // functions take the full nine bytes.
        wire::Bytes t{wire::StartByte};
        std::copy(f.begin(), f.end(), t.begin() + 1);
        // A telegram cut by a stray start byte has 85 where the destination belongs, so it falls
        // out here even if its checksum should happen to hold.
        if (t[1] == 1 && wire::ChecksumHolds(t))
            sequences.push_back(node::FloodSequence(t));
    }
    return sequences;
}

TEST_F(Bus, StrayStartByteCutsOneTelegramAndTheFramerRecovers)
{
    constexpr std::uint32_t Count = 2000;
    constexpr std::uint32_t Seed = 7;
    const std::vector<std::string> frames = Frames(StrayLine(Count, Seed));
    const std::vector<std::uint32_t> expected = GoodSequences(frames);
    // These two checks judge the seed before the node is started: fewer than 2000 good telegrams
    // means faults do occur, more than 1500 means the framer has enough good ones after them to
    // show that it recovers.
    ASSERT_LT(expected.size(), Count) << "seed " << Seed << " places no stray start byte";
    ASSERT_GT(expected.size(), Count * 3 / 4) << "seed " << Seed << " hits too many telegrams to show recovery";

    // Seed, count and the stray option have to agree with the call of StrayLine above, or the
    // frames will not match.
    ASSERT_TRUE(Start(
        {"--stray", "--seed", std::to_string(Seed), "--flood", "100000", "--count", std::to_string(Count), "--quiet"}));
    // Needed for the table in which a cut telegram can be seen. No loop pass may be run between
    // here and StepUntilFramed, as its frames would go uncounted.
    ASSERT_TRUE(Click("Debugme"));
    ASSERT_TRUE(state.ServiceMode);

    // Dest 0x55, the telegram's own start byte; source 1 and command 4 are
    // its destination and source; the flag words: checksum, for me, treated.
    const QRegularExpression cut(
        QStringLiteral("^\\d+->85-1-4-%1-\\d+-\\d+-\\d+-\\d+-False-False-True-$").arg(FloodCmd),
        QRegularExpression::MultilineOption);
    const Steps steps = StepUntilFramed(frames.size(), cut);

    // Stops the test here on a wrong count, so the loop below cannot index past the end.
    ASSERT_EQ(steps.Framed.size(), frames.size()) << "framed too few before the deadline";
    // Cut frames are compared byte for byte too, so the framer must go wrong in just the way
    // Frames predicts and find its way back at the same place.
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(steps.Framed[i], frames[i]) << "frame " << i;
    EXPECT_TRUE(steps.Shown == expected) << FirstDifference(steps.Shown, expected);
    EXPECT_TRUE(steps.AllChecksumsOk);
    EXPECT_GT(steps.PassesShowingCut, 0) << "the service panel never showed a cut telegram";
}

TEST_F(Bus, UnpluggedNodeClosesThePortAndTheLoopGoesOn)
{
    ASSERT_TRUE(Start({"--unplug-after", "0.5", "--flood", "50", "--quiet"}));
    // A telegram has to arrive first, which proves the port worked before the device went.
    ASSERT_TRUE(RunUntil([&] { return ShownText(*form->Controls().rCMD) == "20"; }))
        << "no flood telegram before the unplug";
    ASSERT_TRUE(RunUntil([&] { return !serial.PortOpen(); })) << "the port stayed open after the unplug";
    // The node ends by itself after the unplug, so it is waited for and not terminated.
    EXPECT_EQ(node->Wait(5s), 0);
    EXPECT_TRUE(node->WaitForLine("ostrel-node: unplugged", 1s)) << node->Log();

    // Passes on a closed port neither fail nor find anything.
    const QString shown = ShownText(*form->Controls().rDb[3]);
    RunFor(200ms);
    EXPECT_FALSE(serial.PortOpen());
    EXPECT_EQ(ShownText(*form->Controls().rDb[3]), shown);
    EXPECT_TRUE(boxes.Warnings.isEmpty());
    // Sending on the closed port must give one warning and not fail silently or throw.
    ASSERT_TRUE(Click("Auto"));
    ASSERT_EQ(boxes.Warnings.size(), 1);
    EXPECT_TRUE(boxes.Warnings[0].startsWith("Not sent: ")) << boxes.Warnings[0].toStdString();
}

// The node pulls its device in the middle of a flood. Then a second node
// appears under the same link, or the link is pointed at a node already
// running on a pseudo-terminal of another name.
class Replug : public Bus, public ::testing::WithParamInterface<bool> {
protected:
    // Loop passes with the watch, as the program runs them, keeping every
    // telegram shown, until done() holds or the deadline passes.
    bool RunWatched(PortWatch& watch, const std::function<bool()>& done)
    {
        const auto deadline = Clock::now() + Deadline;
        while (Clock::now() < deadline) {
            const Pass pass = Step();
            // Kept over several calls, so the check at the end of the test covers telegrams from
            // before the loss and after the return.
            shown.insert(shown.end(), pass.Shown.begin(), pass.Shown.end());
            // The watch looks at the port after the pass, so done sees its verdict on the state
            // that pass left behind.
            watch.Check();
            if (done())
                return true;
        }
        return false;
    }

    ::testing::AssertionResult StartSecond(const std::filesystem::path& link)
    {
        second = std::make_unique<testing::NodeProcess>(OSTREL_NODE_PATH, folder.Path(), testing::BehindLink(link));
        return second->Ready();
    }

    std::vector<Telegram> shown;
    // Takes over after the first node is unplugged. As a member of the derived class it is
    // destroyed before the destructor of Bus lets the form go.
    std::unique_ptr<testing::NodeProcess> second;
};

TEST_P(Replug, ThePortIsToldLostThenBackAndReceptionGoesOnCleanly)
{
    const bool rePoint = GetParam();
    const std::filesystem::path link = folder.Path() / "COM1";
    // Started first, while the other node does not exist yet, so that the two hold different
    // pseudo-terminals and the link really changes its target later.
    if (rePoint) {
        ASSERT_TRUE(StartSecond(folder.Path() / "NODE2"));
    }
    ASSERT_TRUE(Start({"--unplug-after", "0.5", "--flood", "2000", "--quiet"}));
    PortWatch watch(state, serial, boxes);

    ASSERT_TRUE(RunWatched(watch, [&] { return watch.Lost(); })) << "the unplug was not noticed";
    ASSERT_TRUE(node->WaitForLine("ostrel-node: unplugged", ReadyWithin)) << node->Log();
    // The loss is told once, although the watch checks after each pass.
    ASSERT_EQ(boxes.Notices.size(), 1);
    EXPECT_TRUE(boxes.Notices[0].startsWith("No contact with COM-Port  1\n")) << boxes.Notices[0].toStdString();
    EXPECT_TRUE(boxes.Notices[0].contains(": ./COM1 → /dev/")) << boxes.Notices[0].toStdString();
    ASSERT_TRUE(Click("Auto"));
    ASSERT_EQ(boxes.Warnings.size(), 1);
    EXPECT_EQ(boxes.Warnings[0], "Not sent: COM-Port 1 is not open");

    if (rePoint)
        std::filesystem::create_symlink(std::filesystem::read_symlink(folder.Path() / "NODE2"), link);
    else
        ASSERT_TRUE(StartSecond(link));
    ASSERT_TRUE(RunWatched(watch, [&] { return !watch.Lost(); })) << "the port did not come back";
    ASSERT_EQ(boxes.Notices.size(), 2);
    EXPECT_TRUE(boxes.Notices[1].startsWith("COM-Port 1 is open again\nOpen again at "))
        << boxes.Notices[1].toStdString();
    // Read from the link as it is now, so the notice has to name the new device and not the one
    // that was lost.
    const QString now = QString::fromStdString("./COM1 → " + std::filesystem::read_symlink(link).string() + ".");
    EXPECT_TRUE(boxes.Notices[1].endsWith(now)) << boxes.Notices[1].toStdString();

    ASSERT_TRUE(Click("Start"));
    ASSERT_TRUE(RunWatched(watch, [&] { return ShownText(*form->Controls().rCMD) == "245"; })) << "no answer to Start";
    // Found in the second node's log, which proves that the command went to the new device; the
    // two blanks follow from the padded "in ".
    EXPECT_NE(second->Log().find(" in  " + node::TelegramHex(wire::MakeTelegram(4, 1, 245, {0, 0, 0, 0}))),
              std::string::npos)
        << second->Log();
    // A piece of a telegram left from before the loss and joined to new bytes would show here as a
    // wrong checksum or a strange command.
    for (const Telegram& t : shown)
        EXPECT_TRUE(t.ChecksumOk && (t.Cmd == FloodCmd || t.Cmd == 245))
            << "after the loss: cmd " << int(t.Cmd) << " checksum " << t.ChecksumOk;
    // The second node runs without a flood, so its answer to Start is the last telegram shown.
    EXPECT_EQ(shown.back().Cmd, 245);
    // Still the one warning from the click while the port was lost; sending after the return added
    // none.
    EXPECT_EQ(boxes.Warnings.size(), 1);
    EXPECT_EQ(second->Terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bus, Replug, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? "LinkPointedElsewhere" : "NewNodeUnderTheSameLink";
});

}  // namespace
}  // namespace ostrel

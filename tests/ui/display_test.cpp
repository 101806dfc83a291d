// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScrollBar>

#include "cached_line_edit.h"
#include "display.h"
#include "fake_serial.h"
#include "form1.h"
#include "frame_pacer.h"
#include "grid.h"
#include "recording_boxes.h"
#include "text_boxes.h"

namespace ostrel {
namespace {

using testing::Row;

// These tests put records into a Declarations, run the display steps through a FramePacer and read
// the texts back from the boxes of a Form1. The Display fixture flushes right after each step, so
// its tests see what a single step writes. PacedDisplay feeds equal states to two windows and
// flushes only one of them on each pass, which leaves the other's pacer to the test. Its tests
// check which texts wait, which text wins and how long a wait may last.
class Display : public ::testing::Test {
protected:
    Display() : form(state, serial, boxes) { SetStartValues(state); }

    // Overwrites the record with its last flag, Treated, false, so the next Show takes it as new
    // even if the same slot was shown before.
    void Waiting(int record, std::uint8_t cmd, std::array<std::uint8_t, 4> data)
    {
        Telegram& t = state.Telegrams[record];
        t = Telegram{{4, 1, cmd, data[0], data[1], data[2], data[3], 0}, true, true, false};
    }

    // A pass's display steps, as the program runs them, and the frame
    // written right after them.
    void Show()
    {
        ShowTelegrams(state, form.Controls(), frames);
        frames.Flush();
    }
    void ShowService()
    {
        ShowServiceView(state, form.Controls(), frames);
        frames.Flush();
    }

    // The command comes first, then the data boxes in order, so a whole telegram compares with one
    // list.
    QStringList Received() const
    {
        QStringList values{ShownText(*form.Controls().rCMD)};
        for (auto* box : form.Controls().rDb)
            values << ShownText(*box);
        return values;
    }

    // Members are built in this order and destroyed in reverse: form needs the three above it, and
    // frames needs form.
    Declarations state;
    testing::FakeSerial serial;
    testing::RecordingBoxes boxes;
    Form1 form;
    FramePacer frames{form};
};

// The row is the command less 16, so 16 fills row 0 and 31 fills row 15, the two ends of the grid.
// Both records wait in one pass, and the received boxes and Pointer end with the later one.
TEST_F(Display, GridCommandsFillTheirRowAndPointer)
{
    Waiting(0, 16, {1, 2, 3, 4});
    Waiting(1, 31, {255, 0, 85, 9});
    Show();
    EXPECT_EQ(Row(form.Controls(), 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(Row(form.Controls(), 15), QStringList({"255", "0", "85", "9"}));
    EXPECT_EQ(Received(), QStringList({"31", "255", "0", "85", "9"}));
    EXPECT_EQ(ShownText(*form.Controls().Pointer), "31");
    EXPECT_TRUE(state.Telegrams[0].Treated);
    EXPECT_TRUE(state.Telegrams[1].Treated);
}

TEST_F(Display, CommandsOutsideTheGridLeaveItAlone)
{
    // 15 and 32 lie just outside the grid's 16 to 31, and 0 and 255 are the ends of a byte. The
    // received box still shows each of them; only the rows and Pointer keep their start texts.
    for (std::uint8_t cmd : {15, 32, 0, 255}) {
        Waiting(3, cmd, {7, 7, 7, 7});
        Show();
        EXPECT_EQ(ShownText(*form.Controls().rCMD).toInt(), cmd);
    }
    EXPECT_EQ(ShownText(*form.Controls().Pointer), "Pointer");
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(Row(form.Controls(), row), QStringList({"---", "---", "---", "---"})) << row;
}

TEST_F(Display, ARecordIsShownOnce)
{
    Waiting(0, 20, {1, 1, 1, 1});
    Show();
    // A marker written past the pacer: if the treated record were shown again, "20" would replace
    // it.
    form.Controls().rCMD->setText("seen");
    Show();
    EXPECT_EQ(ShownText(*form.Controls().rCMD), "seen");
}

TEST_F(Display, ServiceViewTexts)
{
    // The length is given because the text holds zero bytes; without it the string would end at
    // the first one.
    state.TelegramStrings[0] = std::string("\x04\x01\x10\0\0\0\0\x40T", 9);
    state.Telegrams[0] = Telegram{{4, 1, 16, 0, 0, 0, 0, 64}, true, true, true};
    state.Telegrams[1] = Telegram{{9, 1, 16, 0, 0, 0, 0, 77}, false, false, true};
    state.StringIndex = 3;
    state.TelegramIndex = 1;
    state.Telegrams[7].Treated = true;
    ShowService();

    const QString view = TelegramViewText(state);
    const QStringList lines = view.split("\r\n");
    // Each of the 21 records ends with a line break, so the split leaves an empty 22nd piece.
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[0], "0->4-1-16-0-0-0-0-64-True-True-True-");
    EXPECT_EQ(lines[1], "1->9-1-16-0-0-0-0-77-False-False-True-");
    EXPECT_EQ(lines[7], "7->0-0-0-0-0-0-0-0-False-False-True-");
    EXPECT_EQ(lines[21], "");
    EXPECT_EQ(ShownText(*form.Controls().TelegramView), view);

    const QString raw = ReceivedStringsText(state);
    // Each of the 21 strings gives nine characters and a tab.
    EXPECT_EQ(raw.size(), 21 * 10);
    EXPECT_EQ(raw.left(10), QString::fromLatin1("\x04\x01\x10\0\0\0\0\x40T\t", 10));
    EXPECT_EQ(raw.mid(10, 10), "        T\t");
    EXPECT_EQ(ShownText(*form.Controls().TxtReceive), raw);
    EXPECT_EQ(ShownText(*form.Controls().Untreat[0]), "3");
    EXPECT_EQ(ShownText(*form.Controls().Untreat[1]), "1");
}

TEST_F(Display, UnchangedServiceViewKeepsTheOperatorsPlace)
{
    ShowService();
    form.resize(800, 700);
    QTextCursor cursor = form.Controls().TelegramView->textCursor();
    // The first call moves anchor and position to 5; the second keeps the anchor, which selects 5
    // to 12.
    cursor.setPosition(5);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    form.Controls().TelegramView->setTextCursor(cursor);
    // The revision grows with every edit of the document, so an equal number later means that
    // nothing was written, not even the same text.
    const int revision = form.Controls().TelegramView->document()->revision();

    ShowService();
    EXPECT_EQ(form.Controls().TelegramView->document()->revision(), revision) << "an unchanged view is not rewritten";

    // The last record's line lies behind the selection, so the text at 5 to 12 is the same before
    // and after the rewrite.
    state.Telegrams[20].Dest = 9;
    ShowService();
    EXPECT_NE(form.Controls().TelegramView->document()->revision(), revision);
    EXPECT_EQ(form.Controls().TelegramView->textCursor().anchor(), 5);
    EXPECT_EQ(form.Controls().TelegramView->textCursor().position(), 12);
}

TEST_F(Display, OperatorEditsAreReplacedOnTheNextPass)
{
    ShowService();
    // The state stays the same between the two passes, so the typed text goes only if the box's
    // present content counts, not just the text last written.
    form.Controls().TelegramView->insertPlainText("typed");
    ShowService();
    EXPECT_FALSE(form.Controls().TelegramView->toPlainText().contains("typed"));
}

// The same passes shown in one window with a frame after every pass, and in
// another once a frame: until its frame a box of the second keeps what it
// showed, and after it every box holds what the first shows.
class PacedDisplay : public ::testing::Test {
protected:
    PacedDisplay() : atOnce(state, serial, boxes), paced(pacedState, serial, boxes)
    {
        SetStartValues(state);
        SetStartValues(pacedState);
    }

    // One pass with these records waiting, in both windows.
    void Pass(const std::vector<Telegram>& waiting)
    {
        // Slots beyond the given records keep what earlier passes left in them, already marked as
        // treated.
        for (std::size_t r = 0; r < waiting.size(); ++r)
            state.Telegrams[r] = waiting[r];
        state.TelegramIndex = static_cast<std::int32_t>(waiting.size());
        // Each window needs its own copy: ShowTelegrams marks records as treated, so with one
        // shared state the second window would find nothing new.
        pacedState = state;
        ShowTelegrams(state, atOnce.Controls(), everyPass);
        ShowTelegrams(pacedState, paced.Controls(), frames);
        ShowServiceView(state, atOnce.Controls(), everyPass);
        ShowServiceView(pacedState, paced.Controls(), frames);
        // Only the first window's pacer is flushed; the test decides when frames writes.
        everyPass.Flush();
    }

    static QStringList Texts(const FormControls& form)
    {
        QStringList texts{ShownText(*form.rCMD),       ShownText(*form.Pointer),    ShownText(*form.Untreat[0]),
                          ShownText(*form.Untreat[1]), ShownText(*form.TxtReceive), ShownText(*form.TelegramView)};
        for (auto* box : form.rDb)
            texts << ShownText(*box);
        for (const auto& column : form.R)
            for (auto* box : column)
                texts << ShownText(*box);
        return texts;
    }

    // The value fills the first and the last of the four data bytes, with zeros between them.
    static Telegram Waiting(std::uint8_t cmd, std::uint8_t data)
    {
        return {{4, 1, cmd, data, 0, 0, data, 0}, true, true, false};
    }

    Declarations state;
    Declarations pacedState;
    testing::FakeSerial serial;
    testing::RecordingBoxes boxes;
    Form1 atOnce;
    Form1 paced;
    FramePacer everyPass{atOnce};
    FramePacer frames{paced};
};

TEST_F(PacedDisplay, AfterABurstTheBoxesHoldWhatShowingEachPassLeaves)
{
    // A separate pacer writes the service view's start texts, so frames enters the burst without
    // having written anything.
    FramePacer first(paced);
    ShowServiceView(pacedState, paced.Controls(), first);
    first.Flush();
    const QStringList before = Texts(paced.Controls());
    Pass({Waiting(16, 1), Waiting(31, 2)});
    Pass({Waiting(15, 3)});
    // Command 16 comes again with 5 after the 1 of the first pass, and 255 has no row. The last
    // pass then leaves 17 in the command box, so the single flush must give "5" in row 0 and "17"
    // as the command.
    Pass({Waiting(20, 4), Waiting(16, 5), Waiting(255, 6)});
    Pass({});
    Pass({Waiting(17, 7)});
    EXPECT_EQ(Texts(paced.Controls()), before) << "written before their frame";
    EXPECT_TRUE(frames.Pending());

    frames.Flush();
    EXPECT_EQ(Texts(paced.Controls()), Texts(atOnce.Controls()));
    EXPECT_EQ(ShownText(*paced.Controls().rCMD), "17");
    EXPECT_EQ(ShownText(*paced.Controls().R[0][0]), "5") << "a later record replaces an earlier one's row";
    EXPECT_FALSE(frames.Pending());
}

TEST_F(PacedDisplay, AnUnchangedBoxCostsNothing)
{
    Pass({Waiting(18, 9)});
    frames.Flush();
    int changes = 0;
    // Counts changes of the shown text, so writing an equal text must not raise the signal.
    QObject::connect(static_cast<CachedLineEdit*>(paced.Controls().rCMD), &CachedLineEdit::ShownTextChanged,
                     [&] { ++changes; });
    const int revision = paced.Controls().TelegramView->document()->revision();

    ShowServiceView(pacedState, paced.Controls(), frames);
    EXPECT_FALSE(frames.Pending()) << "an unchanged view waits for no frame";
    // The same record waits again and is treated again, but every text it gives equals what the
    // boxes already hold.
    Pass({Waiting(18, 9)});
    frames.Flush();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(ShownText(*paced.Controls().rCMD), "18");

    Pass({Waiting(19, 9)});
    frames.Flush();
    EXPECT_EQ(changes, 1);
    EXPECT_NE(paced.Controls().TelegramView->document()->revision(), revision);
}

TEST_F(PacedDisplay, TheFrameShowsTheStateOfThePassNotOfLaterOnes)
{
    Pass({Waiting(16, 1)});
    // Changed after the pass but before its frame: the texts are fixed when the step runs, so
    // neither 77 nor 12 may show up.
    pacedState.Telegrams[5].Dest = 77;
    pacedState.StringIndex = 12;
    frames.Flush();
    EXPECT_EQ(ShownText(*paced.Controls().TelegramView), TelegramViewText(state));
    EXPECT_EQ(ShownText(*paced.Controls().Untreat[0]), "0");
}

TEST_F(PacedDisplay, WhatTheOperatorTypedIsReplacedAtTheNextFrame)
{
    Pass({});
    frames.Flush();
    paced.Controls().TelegramView->insertPlainText("typed");
    paced.Controls().Untreat[0]->setText("x");
    // QLineEdit's setText clears the modified flag, so it is set by hand to make the text count as
    // typed.
    paced.Controls().Untreat[0]->setModified(true);
    ShowServiceView(pacedState, paced.Controls(), frames);
    frames.Flush();
    EXPECT_FALSE(paced.Controls().TelegramView->toPlainText().contains("typed"));
    EXPECT_EQ(ShownText(*paced.Controls().Untreat[0]), "0");
}

TEST_F(PacedDisplay, TheFirstTextAfterAQuietFrameIsWrittenAtOnce)
{
    // This pacer has not written yet, so there is no earlier frame to wait for.
    EXPECT_EQ(frames.UntilFrame(), std::chrono::nanoseconds::zero());
    Pass({Waiting(21, 3)});
    EXPECT_TRUE(frames.FlushIfDue(false));
    EXPECT_EQ(ShownText(*paced.Controls().rCMD), "21");
    EXPECT_FALSE(frames.Pending());
    EXPECT_FALSE(frames.FlushIfDue(false)) << "nothing was left to write";
}

// The received values come at least 30 times a second, the service view
// at least 10 times: right after a frame, neither waits longer, and while
// the service view waits, bytes that bring received values are not left
// waiting for its frame.
TEST_F(PacedDisplay, NoTextWaitsLongerThanItsFrame)
{
    using std::chrono::milliseconds;
    // A thirtieth of a second, 33,333,333 ns after integer division, with 1 ms of slack.
    const auto receivedFrame = std::chrono::nanoseconds(1'000'000'000 / 30) + milliseconds(1);
    Pass({Waiting(21, 3)});
    frames.Flush();
    frames.SetText(*paced.Controls().rCMD, "22");
    EXPECT_LE(frames.UntilFrame(), receivedFrame);
    frames.Flush();
    Pass({Waiting(23, 4)});
    // Here received values and service view wait together, and the shorter limit must hold.
    frames.SetText(*paced.Controls().rCMD, "24");
    EXPECT_LE(frames.UntilFrame(), receivedFrame);
    frames.Flush();
    pacedState.StringIndex = 7;
    ShowServiceView(pacedState, paced.Controls(), frames);
    ASSERT_TRUE(frames.Pending());
    EXPECT_LE(frames.UntilFrame(), receivedFrame) << "only the service view waits";
}

// Under a stream the service view is written with a frame of the received
// values, not in a frame of its own.
TEST_F(PacedDisplay, TheServiceViewIsWrittenWithTheReceivedValues)
{
    Pass({Waiting(21, 3)});
    frames.Flush();
    QElapsedTimer stream;
    stream.start();
    int serviceWrites = 0;
    for (int i = 0; stream.elapsed() < 1000; ++i) {
        frames.SetText(*paced.Controls().rCMD, QString::number(i));
        // The flush above left index 0 in the box, so counting from 1 makes even the first round a
        // change.
        pacedState.StringIndex = i + 1;  // a new index in every write
        ShowServiceView(pacedState, paced.Controls(), frames);
        // Read before the flush: a different index afterwards means that this round wrote the
        // service view, and the command box must then hold this round's number as well.
        const QString index = ShownText(*paced.Controls().Untreat[0]);
        frames.FlushIfDue(false);
        if (ShownText(*paced.Controls().Untreat[0]) == index)
            continue;
        ++serviceWrites;
        EXPECT_EQ(ShownText(*paced.Controls().rCMD), QString::number(i)) << "service write " << serviceWrites;
    }
    // Ten writes a second would give about ten here, so three leaves room for a slow run.
    EXPECT_GE(serviceWrites, 3) << "the service view waited longer than its frame";
}

}  // namespace
}  // namespace ostrel

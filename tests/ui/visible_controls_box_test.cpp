// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include "display.h"
#include "events.h"
#include "fake_serial.h"
#include "form1.h"
#include "frame_pacer.h"
#include "recording_boxes.h"
#include "text_boxes.h"
#include "visible_controls_box.h"

namespace ostrel {
namespace {

// Holds the raw strings box to two faces: a dot for each control character on the screen, and the
// received bytes for ShownText, the clipboard and a screen reader. WithVisibleControls is tested
// alone first; the fixture then stores one telegram string in the state and lets ShowServiceView
// fill the box of a real form. The tests compare the box with ReceivedStringsText, which gives the
// raw text for the same state. Text and drawing must stay equal in length, since cursor and reader
// positions count in both.
TEST(VisibleControls, EachControlCharacterIsADotInItsPlace)
{
    struct Case {
        QString Given;
        QString Drawn;
    };
    const QChar dot(0x00b7);
    const Case cases[] = {
        {QString(QChar(0)), dot},
        {QStringLiteral("\x04\x01\x1f"), QString(3, dot)},
        {QStringLiteral("\t\n\r"), QString(3, dot)},
        {QStringLiteral("\x7f"), dot},
        {QString(QChar(0x80)) + QChar(0x9f), QString(2, dot)},
        {QStringLiteral("U T 09~"), QStringLiteral("U T 09~")},
        {QString::fromLatin1("\xa0\xb7\xff"), QString::fromLatin1("\xa0\xb7\xff")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithVisibleControls(c.Given), c.Drawn) << c.Given.toStdString();
}

// The raw strings box as the operator, the program and a screen reader
// meet it: dots on the screen, the received bytes everywhere else.
class RawStringsBox : public ::testing::Test {
protected:
    RawStringsBox() : form(state, serial, boxes)
    {
        // The length is given because the string holds a zero byte, where a plain C string would
        // end.
        state.TelegramStrings[0] = std::string("\x04\x01\x10\x09\x00\x7f\x85\x40U", 9);
        FramePacer frames(form);
        ShowServiceView(state, form.Controls(), frames);
        // The tests read the box right after construction, mostly without running the event loop,
        // so the pacer is flushed here before it goes out of scope.
        frames.Flush();
    }

    QPlainTextEdit& Box() { return *form.Controls().TxtReceive; }

    // The form is built from the three members above it, so they have to be declared first; they
    // are then also destroyed after it.
    Declarations state;
    testing::FakeSerial serial;
    testing::RecordingBoxes boxes;
    Form1 form;
};

TEST_F(RawStringsBox, DrawsDotsAndHoldsTheBytes)
{
    const QString raw = ReceivedStringsText(state);
    ASSERT_EQ(ShownText(Box()), raw);
    const QString drawn = Box().toPlainText();
    // One drawn character per received one, so a position in the drawn text is also the position
    // of its byte.
    ASSERT_EQ(drawn.size(), raw.size());
    // The first slot gives seven dots, then "@" for 0x40 and "U"; its own 0x09 is the fourth dot.
    // The tenth character is the separating tab, which is not received data.
    EXPECT_EQ(drawn.left(10), QString::fromUtf16(u"\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7@U\t"))
        << "the tab between the slots stays a tab";

    // Pixel for pixel a plain box with the drawn text, both laid out on the
    // screen.
    QPlainTextEdit plain(&form);
    // With the same size and font, only the text can make the pictures differ. grab() renders each
    // widget by itself, so it does no harm that both lie in the same place.
    plain.setGeometry(Box().geometry());
    plain.setFont(Box().font());
    plain.setPlainText(drawn);
    form.show();
    testing::PumpEventsFor(50);
    EXPECT_EQ(Box().grab().toImage(), plain.grab().toImage());
}

TEST_F(RawStringsBox, CopiesTheBytes)
{
    Box().selectAll();
    Box().copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ReceivedStringsText(state));

    QTextCursor cursor = Box().textCursor();
    // Positions 2 to 6 cover the third to the sixth byte, with a tab and a zero byte among them,
    // which a copy of the drawn text would lose as dots.
    cursor.setPosition(2);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    Box().setTextCursor(cursor);
    Box().copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1("\x10\x09\x00\x7f", 4));
}

TEST_F(RawStringsBox, AScreenReaderReadsTheBytesByName)
{
    form.show();
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&Box());
    ASSERT_NE(box, nullptr);
    const QString raw = ReceivedStringsText(state);
    EXPECT_EQ(box->text(QAccessible::Name), "Received and decoded packet");
    EXPECT_EQ(box->text(QAccessible::Description), "TxtReceive");
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_EQ(box->text(QAccessible::Value), raw);
    EXPECT_EQ(box->rect(), QRect(Box().mapToGlobal(QPoint(0, 0)), Box().size()));
    QAccessibleTextInterface* text = box->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), raw.size());
    EXPECT_EQ(text->text(0, text->characterCount()), raw);
    // The end offset is exclusive: 3 to 5 are the fourth and fifth bytes.
    EXPECT_EQ(text->text(3, 5), QString::fromLatin1("\x09\x00", 2));
    text->setSelection(0, 1, 4);
    // A selection made by the reader moves the box's own cursor, and the cursor's text comes from
    // the document, hence three dots and not the bytes.
    EXPECT_EQ(Box().textCursor().selectedText(), QString(3, QChar(0x00b7)));
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);
}

}  // namespace
}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "display.h"
#include "events.h"
#include "fake_serial.h"
#include "form1.h"
#include "recording_boxes.h"
#include "service_table.h"
#include "text_boxes.h"
#include "visible_controls_box.h"

namespace ostrel {
namespace {

class TableViews : public ::testing::Test {
protected:
    TableViews() : form(state, serial, boxes)
    {
        SetStartValues(state);
        // The service panel in view.
        state.ServiceMode = true;
        form.setFixedWidth(2 * form.width());
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // The service view as a pass leaves it, after records of numbers of
    // one, two and three digits: lines grow, shrink and keep their length.
    void Write(int round)
    {
        for (int r = 0; r < 21; ++r) {
            Telegram& t = state.Telegrams[r];
            t.Cmd = static_cast<std::uint8_t>(16 + (r + round) % 16);
            t.Db4 = static_cast<std::uint8_t>((r * 37 + round * 91) % 256);
            t.Chk = static_cast<std::uint8_t>(round * 5);
            t.ForMe = (r + round) % 2 == 0;
            state.TelegramStrings[r] = std::string{char(4), char(1),     char(t.Cmd), char(round),          0,
                                                   0,       char(t.Db4), char(t.Chk), round % 3 ? 'U' : 'T'};
        }
        SetText(Table(), TelegramViewText(state));
        SetText(Raw(), ReceivedStringsText(state), WithVisibleControls(ReceivedStringsText(state)));
    }

    QPlainTextEdit& Table() { return *form.Controls().TelegramView; }
    QPlainTextEdit& Raw() { return *form.Controls().TxtReceive; }

    // What the screen shows of the box's lines once the window has painted.
    QImage OnScreen(const QPlainTextEdit& box)
    {
        testing::PumpEventsFor(50);
        const QImage window = form.screen()->grabWindow(form.winId()).toImage();
        const QRect place(box.viewport()->mapTo(&form, QPoint()), box.viewport()->size());
        return window.copy(place).convertToFormat(QImage::Format_RGB32);
    }

    // The same lines in a box that paints itself.
    static QImage AsItPaintsItself(const QPlainTextEdit& box)
    {
        QPlainTextEdit twin;
        // Without the focus, as the table beside other controls.
        twin.setFocusPolicy(Qt::NoFocus);
        twin.setFont(box.font());
        twin.setPalette(box.palette());
        twin.setReadOnly(box.isReadOnly());
        twin.resize(box.size());
        twin.setPlainText(box.toPlainText());
        twin.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&twin));
        twin.verticalScrollBar()->setValue(box.verticalScrollBar()->value());
        return twin.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    Declarations state;
    testing::FakeSerial serial;
    testing::RecordingBoxes boxes;
    Form1 form;
};

// Frame after frame only the characters that changed are drawn again, and
// the tables look as they would painting themselves, scrolled too.
TEST_F(TableViews, TheTablesLookAsTheyWouldPaintThemselves)
{
    for (int round = 0; round < 6; ++round) {
        Write(round);
        for (QPlainTextEdit* box : {&Table(), &Raw()})
            EXPECT_EQ(OnScreen(*box), AsItPaintsItself(*box)) << box->objectName().toStdString() << " round " << round;
    }
    Raw().verticalScrollBar()->setValue(Raw().verticalScrollBar()->maximum());
    Write(6);
    EXPECT_EQ(OnScreen(Raw()), AsItPaintsItself(Raw())) << "scrolled";
}

// The operator clicks into a table: it is the text box in its place, its
// cursor and selection its own; once it has neither, the view draws again.
TEST_F(TableViews, TheOperatorWorksInTheTableItself)
{
    Write(0);
    const TableView* view = nullptr;
    for (const TableView* candidate : form.findChildren<TableView*>()) {
        if (candidate->geometry().intersects(Table().geometry()))
            view = candidate;
    }
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Draws());

    QTest::mouseClick(Table().viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    ASSERT_TRUE(Table().hasFocus());
    EXPECT_FALSE(view->Draws());
    Table().selectAll();
    Table().copy();
    Write(1);
    EXPECT_TRUE(Table().textCursor().hasSelection());

    QTest::mouseClick(form.Controls().TxtDAD, Qt::LeftButton);
    EXPECT_FALSE(view->Draws()) << "a selection is still there";
    QTextCursor none = Table().textCursor();
    none.clearSelection();
    Table().setTextCursor(none);
    EXPECT_TRUE(view->Draws());
    Write(2);
    EXPECT_EQ(OnScreen(Table()), AsItPaintsItself(Table()));
}

}  // namespace
}  // namespace ostrel

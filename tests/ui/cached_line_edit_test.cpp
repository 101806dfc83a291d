// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <functional>

#include <QImage>

#include "cached_line_edit.h"
#include "events.h"
#include "fake_serial.h"
#include "form1.h"
#include "recording_boxes.h"
#include "text_boxes.h"

namespace ostrel {
namespace {

// What a window of cached boxes shows once their looks are kept, which is
// what it showed before.
QImage KeptImage(QWidget& window)
{
    const qsizetype takenBefore = CachedLineEdit::LooksTaken();
    const QImage first = window.grab().toImage();
    EXPECT_TRUE(testing::PumpEventsUntil([&] { return CachedLineEdit::LooksTaken() > takenBefore; }))
        << "no look was kept";
    QImage kept = window.grab().toImage();
    EXPECT_EQ(kept, first) << "the kept look differs from the look it was taken from";
    return kept;
}

// A box drawn from its kept look against the same box drawn by QLineEdit:
// twins on grey parents, as the window's received boxes are.
class CachedLooks : public ::testing::Test {
protected:
    CachedLooks()
    {
        for (QWidget* parent : {&cachedParent, &plainParent}) {
            QPalette palette = parent->palette();
            palette.setColor(QPalette::Window, QColor(192, 192, 192));
            parent->setPalette(palette);
            parent->setAutoFillBackground(true);
            parent->resize(120, 60);
        }
        for (QLineEdit* box : Both()) {
            box->setGeometry(10, 10, 33, 21);
            box->setAlignment(Qt::AlignCenter);
            box->setReadOnly(true);
        }
    }

    std::array<QLineEdit*, 2> Both() { return {&cached, &plain}; }

    // What the cached box shows once its look is kept.
    QImage CachedImage() { return KeptImage(cachedParent); }

    QWidget cachedParent;
    QWidget plainParent;
    CachedLineEdit cached{&cachedParent};
    QLineEdit plain{&plainParent};
};

TEST_F(CachedLooks, AKeptLookIsWhatQLineEditPaints)
{
    struct Case {
        const char* What;
        std::function<void(QLineEdit&)> Change;
    };
    const auto colour = [](QPalette::ColorRole role, QColor c) {
        return [role, c](QLineEdit& box) {
            QPalette palette = box.palette();
            palette.setColor(role, c);
            box.setPalette(palette);
        };
    };
    const Case cases[] = {
        {"a number", [](QLineEdit& box) { box.setText("255"); }},
        {"the start text", [](QLineEdit& box) { box.setText("---"); }},
        {"a text wider than the box", [](QLineEdit& box) { box.setText("Pointer"); }},
        {"another background", colour(QPalette::Base, QColor(212, 208, 200))},
        {"another text colour", colour(QPalette::Text, Qt::blue)},
        {"another window colour", colour(QPalette::Window, Qt::darkGreen)},
        {"a bold font", [](QLineEdit& box) { box.setFont(QFont("Liberation Mono", 11, QFont::Bold)); }},
        {"another size", [](QLineEdit& box) { box.resize(41, 26); }},
        {"another alignment", [](QLineEdit& box) { box.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"no frame", [](QLineEdit& box) { box.setFrame(false); }},
        {"disabled", [](QLineEdit& box) { box.setEnabled(false); }},
        {"editable", [](QLineEdit& box) { box.setReadOnly(false); }},
    };
    for (const Case& c : cases) {
        for (QLineEdit* box : Both()) {
            c.Change(*box);
            box->setCursorPosition(0);
        }
        SCOPED_TRACE(c.What);
        EXPECT_EQ(CachedImage(), plainParent.grab().toImage());
    }
}

TEST_F(CachedLooks, ASelectionIsPaintedAsQLineEditPaintsIt)
{
    for (QLineEdit* box : Both()) {
        box->setText("17");
        box->setCursorPosition(0);
    }
    CachedImage();
    for (QLineEdit* box : Both())
        box->setSelection(1, -1);  // the cursor stays at the start
    EXPECT_EQ(cachedParent.grab().toImage(), plainParent.grab().toImage()) << "a selection";
}

// A box given ever new texts keeps the looks of the latest within the
// bound, so a stream of new values cannot grow the console's memory.
TEST(CachedLooksBound, EverNewTextsStayWithinTheBound)
{
    QWidget parent;
    parent.resize(420, 220);
    CachedLineEdit box(&parent);
    box.setGeometry(10, 10, 400, 200);  // about 320 KB a look
    box.setReadOnly(true);
    const qsizetype lookBytes = qsizetype{400} * 200 * 4;
    const qsizetype texts = 2 * CachedLineEdit::MostLookBytes / lookBytes;
    for (qsizetype i = 0; i < texts; ++i) {
        SetText(box, QString::number(i));
        KeptImage(parent);
        ASSERT_LE(CachedLineEdit::LookBytesKept(), CachedLineEdit::MostLookBytes) << "after text " << i;
    }
    EXPECT_LT(CachedLineEdit::LooksKept(), texts);
    const qsizetype taken = CachedLineEdit::LooksTaken();
    parent.grab();
    testing::PumpEventsFor(50);
    EXPECT_EQ(CachedLineEdit::LooksTaken(), taken) << "the latest look was not kept";
}

// The window as the operator sees it, its received boxes given the texts a
// stream leaves, is the same drawn from kept looks as drawn anew.
TEST(CachedLooksInTheWindow, TheWindowLooksTheSame)
{
    Declarations state;
    testing::FakeSerial serial;
    testing::RecordingBoxes boxes;
    Form1 form(state, serial, boxes);
    const FormControls& c = form.Controls();
    for (int row = 0; row < 16; ++row) {
        for (int i = 0; i < 4; ++i)
            SetText(*c.R[i][row], QString::number((row * 4 + i) * 4));
    }
    SetText(*c.rCMD, "31");
    const QImage kept = KeptImage(form);
    const qsizetype looks = CachedLineEdit::LooksKept();
    EXPECT_EQ(form.grab().toImage(), kept);
    testing::PumpEventsFor(50);
    EXPECT_EQ(CachedLineEdit::LooksKept(), looks) << "a box was painted anew although its look was kept";
}

}  // namespace
}  // namespace ostrel

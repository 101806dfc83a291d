// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "cached_line_edit.h"
#include "events.h"
#include "fake_serial.h"
#include "form1.h"
#include "received_view.h"
#include "recording_boxes.h"
#include "screen_reader_on.h"
#include "text_boxes.h"

namespace ostrel {
namespace {

std::vector<CachedLineEdit*> ReceivedBoxes(const QWidget& form)
{
    const QList<CachedLineEdit*> boxes = form.findChildren<CachedLineEdit*>(Qt::FindDirectChildrenOnly);
    return {boxes.begin(), boxes.end()};
}

// The received boxes as plain line edits over the same grey, in the same
// stacking order: each box as a plain line edit shows it.
class Oracle {
public:
    explicit Oracle(const QWidget& form)
    {
        window_.setPalette(form.palette());
        window_.setAutoFillBackground(true);
        window_.setFont(form.font());
        window_.resize(form.size());
        for (const CachedLineEdit* box : ReceivedBoxes(form)) {
            auto* twin = new QLineEdit(&window_);
            twin->setGeometry(box->geometry());
            twin->setFont(box->font());
            twin->setPalette(box->palette());
            twin->setAlignment(box->alignment());
            twin->setReadOnly(box->isReadOnly());
            twin->setText(box->Shown());
            twin->setCursorPosition(0);
        }
    }

    QImage Image() { return window_.grab().toImage(); }

private:
    QWidget window_;
};

// Every received box's pixels as the oracle shows them.
void ExpectBoxesAsTheOracle(const QWidget& form, const QImage& shown)
{
    const QImage oracle = Oracle(form).Image();
    ASSERT_EQ(shown.size(), oracle.size());
    for (const CachedLineEdit* box : ReceivedBoxes(form)) {
        EXPECT_EQ(shown.copy(box->geometry()), oracle.copy(box->geometry()))
            << box->objectName().toStdString() << " \"" << box->Shown().toStdString() << "\"";
    }
}

class ReceivedViewTest : public ::testing::Test {
protected:
    ReceivedViewTest() : form(state, serial, boxes) { }

    // The texts a stream leaves: every grid box, the command and Pointer.
    void StreamTexts(int shift)
    {
        const FormControls& c = form.Controls();
        for (int row = 0; row < 16; ++row) {
            for (int i = 0; i < 4; ++i)
                SetText(*c.R[i][row], QString::number(((row * 4 + i) * 4 + shift) % 256));
        }
        SetText(*c.rCMD, QString::number(16 + shift % 16));
        SetText(*c.Pointer, QString::number(16 + shift % 16));
    }

    // What the screen shows of the window once it has painted.
    QImage OnScreen()
    {
        testing::PumpEventsFor(50);
        return form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    void ShowActive()
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    Declarations state;
    testing::FakeSerial serial;
    testing::RecordingBoxes boxes;
    Form1 form;
};

TEST_F(ReceivedViewTest, OneViewDrawsEveryReceivedBox)
{
    const auto* view = form.findChild<ReceivedView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Boxes().size(), 5u + 1 + 64) << "rCMD, rDb1 to rDb4, Pointer and the R grid";
    for (const CachedLineEdit* box : view->Boxes())
        EXPECT_TRUE(view->geometry().contains(box->geometry())) << box->objectName().toStdString();
}

// Drawn anew, from kept looks, and frame after frame on the screen, where
// only what changed is repainted: each box as a plain line edit shows it.
TEST_F(ReceivedViewTest, TheBoxesLookAsPlainLineEdits)
{
    StreamTexts(0);
    ExpectBoxesAsTheOracle(form, form.grab().toImage().convertToFormat(QImage::Format_RGB32));
    const qsizetype taken = CachedLineEdit::LooksTaken();
    ASSERT_TRUE(testing::PumpEventsUntil([&] { return CachedLineEdit::LooksTaken() > taken; }));
    ExpectBoxesAsTheOracle(form, form.grab().toImage().convertToFormat(QImage::Format_RGB32));

    ShowActive();
    for (int shift = 1; shift <= 3; ++shift) {
        StreamTexts(shift);
        ExpectBoxesAsTheOracle(form, OnScreen());
        // Half the boxes change back, half stay: neighbours of either kind.
        SetText(*form.Controls().rDb[1], shift % 2 ? "---" : "255");
        ExpectBoxesAsTheOracle(form, OnScreen());
    }
}

// A click gives the box the focus; it is then the line edit in its place,
// and selecting and copying work as in any read-only line edit.
TEST_F(ReceivedViewTest, AClickedBoxIsALineEditToSelectAndCopy)
{
    ShowActive();
    StreamTexts(5);
    CachedLineEdit& box = *static_cast<CachedLineEdit*>(form.Controls().R[2][7]);
    QTest::mouseClick(&box, Qt::LeftButton);
    ASSERT_TRUE(box.hasFocus());
    EXPECT_TRUE(box.PaintsItself());
    box.selectAll();
    box.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "125");

    QTest::mouseClick(form.Controls().TxtDAD, Qt::LeftButton);
    ASSERT_TRUE(form.Controls().TxtDAD->hasFocus());
    EXPECT_FALSE(box.PaintsItself());
    EXPECT_EQ(box.Shown(), "125") << "focus and selection change nothing of the text";
    ExpectBoxesAsTheOracle(form, OnScreen());
}

// A screen reader, on while it lives.
class ScreenReader : public testing::ScreenReaderOn {
public:
    // The window's accessible child of that design name, which a box
    // carries as its description.
    static QAccessibleInterface* Find(QWidget& window, const QString& name)
    {
        QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(&window);
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            QAccessibleInterface* child = parent->child(i);
            if (child && child->text(QAccessible::Description) == name)
                return child;
        }
        return nullptr;
    }
};

// As a screen reader sees the window: each received box a read-only text
// object with its design name, its text, its place and size; the texts
// given before the reader started and those given while it runs. What the
// reader writes into one changes nothing.
TEST_F(ReceivedViewTest, EachBoxIsAnAccessibleTextWithItsNameTextAndPlace)
{
    ShowActive();
    StreamTexts(9);
    for (const int shift : {9, 10}) {
        const ScreenReader reader;
        StreamTexts(shift);
        for (const CachedLineEdit* box : ReceivedBoxes(form)) {
            const std::string name = box->objectName().toStdString();
            QAccessibleInterface* found = ScreenReader::Find(form, box->objectName());
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(found->role(), QAccessible::EditableText) << name;
            EXPECT_TRUE(found->state().readOnly) << name;
            EXPECT_FALSE(found->state().editable) << name;
            EXPECT_EQ(found->editableTextInterface(), nullptr) << name;
            EXPECT_FALSE(found->state().invisible) << name;
            EXPECT_EQ(found->text(QAccessible::Value), box->Shown()) << name;
            ASSERT_NE(found->textInterface(), nullptr) << name;
            EXPECT_EQ(found->textInterface()->text(0, found->textInterface()->characterCount()), box->Shown()) << name;
            EXPECT_EQ(found->rect(), QRect(box->mapToGlobal(QPoint(0, 0)), box->size())) << name;
            const QPoint middle = box->mapToGlobal(box->rect().center());
            EXPECT_EQ(QAccessible::queryAccessibleInterface(&form)->childAt(middle.x(), middle.y()), found)
                << name << ": pointing at the box finds it";
        }
        EXPECT_EQ(ScreenReader::Find(form, "R3(7)")->text(QAccessible::Value), QString::number(120 + shift));
    }
}

}  // namespace
}  // namespace ostrel

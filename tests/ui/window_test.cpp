// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "fake_serial.h"
#include "form1.h"
#include "received_view.h"
#include "recording_boxes.h"
#include "screen_reader_on.h"
#include "service_table.h"
#include "text_boxes.h"
#include "visible_controls_box.h"

namespace ostrel {
namespace {

// Design values in twips, 15 to a pixel. The places, captions and fonts in
// these tests are their own copy of the design, the oracle the window is
// held to; the design itself is the tables of src/ui/form_layout.cpp, and a
// change there is made here too, on purpose.
QRect Twips(int left, int top, int width, int height) { return {left / 15, top / 15, width / 15, height / 15}; }

// Each test gets a new form with fresh state, since googletest builds the fixture anew. The form
// is not shown; a test that depends on frames, screens or mapped places calls show() itself.
class Window : public ::testing::Test {
protected:
    Window() : form(state, serial, boxes) { }

    // Finds a control by its design name and its type, so a control of another type under that
    // name counts as missing. A miss is recorded but the null pointer is still returned, as an
    // ASSERT cannot be used in a function that returns a value; callers stop at their own ASSERT
    // before using it.
    template <typename T>
    T* Control(const QString& name)
    {
        T* control = form.findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    // Declared before the form because its constructor takes them, and so destroyed after it.
    Declarations state;
    testing::FakeSerial serial;
    testing::RecordingBoxes boxes;
    Form1 form;
};

TEST_F(Window, HasItsDesignSizeTitleAndCannotBeResized)
{
    EXPECT_EQ(form.windowTitle(), "Quorin Ostrel I");
    EXPECT_EQ(form.size(), QSize(373, 653));
    // Equal minimum and maximum sizes are what keep the operator from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(192, 192, 192));
}

TEST_F(Window, ButtonsHaveTheirCaptionsAndPlaces)
{
    struct Case {
        const char* Name;
        const char* Caption;
        QRect Place;
    };
    // The places are worked out in whole pixels: Twips(1320, 720, 735, 375) is a button at 88, 48
    // that is 49 wide and 25 high. The first column is the object name, which can differ from the
    // caption, as with "Debugme" and "Service".
    const Case cases[] = {
        {"Auto", "Auto", Twips(1320, 720, 735, 375)},        {"Manual", "Man", Twips(1320, 1200, 735, 375)},
        {"Start", "Start", Twips(2160, 720, 735, 375)},      {"Stop", "Stop", Twips(2160, 1200, 735, 375)},
        {"Left", "Left", Twips(3000, 720, 735, 375)},        {"Right", "Right", Twips(3000, 1200, 735, 375)},
        {"Scan_on", "Scan ON", Twips(4320, 720, 1095, 375)}, {"Scan_off", "Scan OFF", Twips(4320, 1200, 1095, 375)},
        {"Debugme", "Service", Twips(4320, 240, 1095, 375)}, {"CMDsend", "Command", Twips(240, 2400, 2535, 375)},
        {"TR00", "T00", Twips(240, 3240, 600, 285)},         {"TR30", "T30", Twips(240, 4320, 600, 285)},
        {"RE10", "R10", Twips(2880, 3600, 600, 285)},        {"RE20", "R20", Twips(2880, 3960, 600, 285)},
        {"DataSend", "Send", Twips(9360, 840, 1455, 375)},   {"More", "+1", Twips(9360, 1320, 1455, 375)},
    };
    for (const Case& c : cases) {
        auto* button = Control<QPushButton>(c.Name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.Caption) << c.Name;
        EXPECT_EQ(button->geometry(), c.Place) << c.Name;
        EXPECT_TRUE(button->font().bold()) << c.Name;
        EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 9.75) << c.Name;
    }
}

TEST_F(Window, TextBoxesStartWithTheirTextsAndProperties)
{
    struct Case {
        const char* Name;
        const char* Text;
        QRect Place;
        bool ReadOnly;
        Qt::Alignment Alignment;
    };
    // The grids are sampled at their corners and at rows out of order, such as T2(4) at 5760,
    // where an even step of 360 would put row 4 at 4680. Neighbouring columns start 480 twips
    // apart and are 495 wide, so they share one pixel column, 840 to 1335 against 1320.
    const Case cases[] = {
        {"TxtDAD", "4", Twips(240, 360, 855, 375), false, Qt::AlignHCenter},
        {"TxtSAD", "1", Twips(240, 1200, 855, 375), false, Qt::AlignHCenter},
        {"Command", "128", Twips(240, 1920, 615, 390), false, Qt::AlignHCenter},
        {"C1", "0", Twips(840, 1995, 495, 315), false, Qt::AlignHCenter},
        {"C4", "0", Twips(2280, 1995, 495, 315), false, Qt::AlignHCenter},
        {"rCMD", "---", Twips(2880, 1920, 615, 390), true, Qt::AlignHCenter},
        {"rDb1", "---", Twips(3480, 1995, 495, 315), true, Qt::AlignHCenter},
        {"rDb4", "---", Twips(4920, 1995, 495, 315), true, Qt::AlignHCenter},
        {"Pointer", "Pointer", Twips(3480, 3000, 495, 225), true, Qt::AlignHCenter},
        {"T1(0)", "0", Twips(840, 3240, 495, 285), false, Qt::AlignHCenter},
        {"T2(4)", "0", Twips(1320, 5760, 495, 285), false, Qt::AlignHCenter},
        {"T3(10)", "0", Twips(1800, 6120, 495, 285), false, Qt::AlignHCenter},
        {"T4(15)", "0", Twips(2280, 8640, 495, 285), false, Qt::AlignHCenter},
        {"R1(0)", "---", Twips(3480, 3240, 495, 315), true, Qt::AlignHCenter},
        {"R4(15)", "---", Twips(4920, 8640, 495, 315), true, Qt::AlignHCenter},
        {"Untreat(0)", "0", Twips(7200, 360, 495, 285), false, Qt::AlignHCenter},
        {"Untreat(1)", "0", Twips(10320, 3960, 495, 285), false, Qt::AlignHCenter},
        {"TxtData", "0", Twips(7680, 1320, 1455, 375), false, Qt::AlignHCenter},
    };
    for (const Case& c : cases) {
        auto* box = Control<QLineEdit>(c.Name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ShownText(*box), c.Text) << c.Name;
        EXPECT_EQ(box->geometry(), c.Place) << c.Name;
        EXPECT_EQ(box->isReadOnly(), c.ReadOnly) << c.Name;
        // A test of one bit: the alignment also carries a vertical flag, so comparing for equality
        // would fail.
        EXPECT_TRUE(box->alignment() & c.Alignment) << c.Name;
    }

    struct MultiLine {
        const char* Name;
        QRect Place;
        bool ReadOnly;
    };
    // Multi-line boxes are another widget class and would not be found as QLineEdit, so they have
    // a loop of their own. They start empty, where the line edits start with a text.
    for (const MultiLine& c : {MultiLine{"TxtReceive", Twips(5640, 360, 1455, 3855), false},
                               MultiLine{"Text1", Twips(7680, 1800, 3135, 1920), true},
                               MultiLine{"TelegramView", Twips(5640, 4320, 5175, 4695), false}}) {
        auto* box = Control<QPlainTextEdit>(c.Name);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->toPlainText().isEmpty()) << c.Name;
        EXPECT_EQ(box->geometry(), c.Place) << c.Name;
        EXPECT_EQ(box->isReadOnly(), c.ReadOnly) << c.Name;
    }
}

// A centred text wider than its box shows its end when the cursor stands
// there: "Pointer" showed as "nter".
TEST_F(Window, ReadOnlyBoxesShowTheStartOfTheirText)
{
    const QList<QLineEdit*> boxes = form.findChildren<QLineEdit*>();
    int readOnly = 0;
    for (QLineEdit* box : boxes) {
        if (!box->isReadOnly())
            continue;
        ++readOnly;
        // Checked before and after a write, because QLineEdit::setText moves the cursor to the
        // end; SetText has to leave it at the start.
        EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString();
        SetText(*box, QStringLiteral("a text wider than any of these boxes"));
        EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString();
    }
    // The count keeps the loop from passing when it finds too few boxes. The 64 are four columns
    // of 16 rows; Text1 is read-only as well but is no QLineEdit.
    EXPECT_EQ(readOnly, 5 + 1 + 64) << "rCMD, rDb1 to rDb4, Pointer and the R grid";
}

TEST_F(Window, TRowsStandInTheirDesignOrder)
{
    // Indexed by row number, not by place on the screen. Rows 4 to 7 stand upside down, and rows
    // 10 and 11 stand above 9 and 8. The R grid runs evenly in steps of 24 pixels, so T row 4, at
    // 384, is level with R row 7, while R row 4 is at 312. Sorting these values would break the
    // design.
    const int tops[] = {3240, 3600, 3960, 4320, 5760, 5400, 5040, 4680, 7200, 6840, 6120, 6480, 7560, 7920, 8280, 8640};
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(form.Controls().T[0][row]->y(), tops[row] / 15) << row;
        EXPECT_EQ(form.Controls().R[3][row]->y(), (3240 + 360 * row) / 15) << row;
    }
}

TEST_F(Window, LabelsHaveTheirCaptions)
{
    struct Case {
        const char* Name;
        const char* Caption;
        QRect Place;
    };
    // The trailing space in "Send Command " belongs to the caption. "Label3(1)" has a negative
    // top: it starts at -24 and is 17 high, so it lies wholly above the window and is still
    // expected there.
    const Case cases[] = {
        {"Label1", "Destination", Twips(240, 120, 855, 255)},
        {"Label2", "Source", Twips(240, 840, 615, 255)},
        {"Label8(0)", "Send Command ", Twips(240, 1680, 2535, 255)},
        {"Label8(1)", "Received Command", Twips(2880, 1680, 2535, 255)},
        {"Label5", "Received and decoded packet", Twips(5640, 120, 2415, 255)},
        {"Label6", "Untreated Strings", Twips(7800, 360, 1335, 255)},
        {"Label3(0)", "Data Byte Value", Twips(7680, 960, 1455, 255)},
        {"Label3(1)", "Data Byte Value", Twips(9120, -360, 1455, 255)},
        {"Label4", "Untreated Telegrams", Twips(8640, 3960, 1695, 255)},
    };
    for (const Case& c : cases) {
        auto* label = Control<QLabel>(c.Name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.Caption) << c.Name;
        EXPECT_EQ(label->geometry(), c.Place) << c.Name;
    }
    EXPECT_TRUE(Control<QLabel>("Label8(1)")->alignment() & Qt::AlignRight);
}

TEST_F(Window, FontsResolveToInstalledFamilies)
{
    // QFontInfo tells which font was really matched, where QFont::family() would only repeat what
    // was asked for. The test therefore needs the Liberation fonts installed.
    EXPECT_EQ(QFontInfo(form.font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(form.Controls().rDb[0]->font()).family(), "Liberation Mono");
    EXPECT_TRUE(QFontInfo(form.Controls().rDb[0]->font()).bold());
    EXPECT_TRUE(QFontInfo(form.Controls().TxtDAD->font()).fixedPitch());
}

// The boxes the program writes received texts into draw them in fonts
// that skip shaping; what they show is what the same box shows in a font
// that shapes its text.
QFont Shaped(QFont font)
{
    // Setting the strategy replaces the whole set of flags, so PreferNoShaping goes. The font is a
    // copy, and the box it came from keeps its own.
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

TEST_F(Window, ReceivedTablesLookAsShapedText)
{
    // The length of 14 carries the text past its zero byte. The other bytes mix control characters
    // with Latin-1 ones that stay as they are, so the picture covers dots and accented letters
    // alike.
    const QString bytes = QString::fromLatin1("U\x04\x01\x10\x00\xff\xe9\xa0\x7f\tU\x01\x04\x11", 14);
    const QString table = QStringLiteral("0->4-1-16-0-255-170-9-True-True-False-\n20->1-4-31-1-2-3-4-False-True-True-");
    for (const auto& [name, text] :
         {std::pair{"TxtReceive", WithVisibleControls(bytes)}, std::pair{"TelegramView", table}}) {
        const auto* box = Control<QPlainTextEdit>(name);
        ASSERT_NE(box, nullptr);
        // Without this the comparison below would prove nothing, since both twins could be drawn
        // with the same strategy.
        EXPECT_TRUE(box->font().styleStrategy() & QFont::PreferNoShaping) << name;
        QPlainTextEdit asShown;
        QPlainTextEdit asShaped;
        // The twins share size and text and differ only in whether their font shapes. The form's
        // own box lends its font and size and is never written, so the pictures do not depend on
        // what the form has set on it.
        for (QPlainTextEdit* twin : {&asShown, &asShaped}) {
            twin->resize(box->size());
            twin->setPlainText(text);
        }
        asShown.setFont(box->font());
        asShaped.setFont(Shaped(box->font()));
        EXPECT_EQ(asShown.grab().toImage(), asShaped.grab().toImage()) << name;
    }
}

TEST_F(Window, ReceivedValuesLookAsShapedText)
{
    // One box for each kind of place a received value or caption stands in: the command, a grid
    // cell, the "Pointer" caption and an editable count box.
    for (const char* name : {"rCMD", "R1(0)", "Pointer", "Untreat(0)"}) {
        const auto* box = Control<QLineEdit>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->font().styleStrategy() & QFont::PreferNoShaping) << name;
        QLineEdit asShown;
        QLineEdit asShaped;
        for (QLineEdit* twin : {&asShown, &asShaped}) {
            twin->resize(box->size());
            twin->setAlignment(box->alignment());
        }
        asShown.setFont(box->font());
        asShaped.setFont(Shaped(box->font()));
        for (const char* text : {"0", "187", "---", "Pointer"}) {
            for (QLineEdit* twin : {&asShown, &asShaped}) {
                twin->setText(text);
                // setText leaves the cursor at the end, which would scroll a wide text; at 0 both
                // twins show its start, as the form's read-only boxes do.
                twin->setCursorPosition(0);
            }
            EXPECT_EQ(asShown.grab().toImage(), asShaped.grab().toImage()) << name << " " << text;
        }
    }
}

TEST_F(Window, SourceBoxRefusesAFourthCharacter)
{
    // With the initial "1" selected, the first key replaces it. The box then takes "2" and "3" and
    // refuses "4", which leaves "123".
    form.Controls().TxtSAD->selectAll();
    QTest::keyClicks(form.Controls().TxtSAD, "1234");
    EXPECT_EQ(form.Controls().TxtSAD->text(), "123");
}

TEST_F(Window, ServiceButtonShowsAndHidesTheServicePanel)
{
    form.show();
    const char* servicePanel[] = {"TxtReceive", "TelegramView", "Text1",  "TxtData", "DataSend", "More",
                                  "Untreat(0)", "Untreat(1)",   "Label5", "Label6",  "Label4",   "Label3(0)"};
    // The panel is shown by widening the window, not by showing widgets, so isVisible() would tell
    // nothing. A control counts as visible when its last pixel column lies left of the form's
    // right edge; before that its left edge lies at or beyond it. TxtReceive starts at 376 in a
    // window 373 wide.
    const auto visibleWithin = [&](const char* name) {
        const QWidget* w = form.findChild<QWidget*>(name);
        return w->geometry().right() < form.width();
    };
    const auto hiddenBeyond = [&](const char* name) {
        return form.findChild<QWidget*>(name)->geometry().left() >= form.width();
    };
    for (const char* name : servicePanel)
        EXPECT_TRUE(hiddenBeyond(name)) << name;

    // Taken before the first click, as both later widths are held against it. It is the frame that
    // doubles, borders included, not the area inside.
    const int outer = form.frameGeometry().width();
    form.findChild<QPushButton*>("Debugme")->click();
    EXPECT_TRUE(state.ServiceMode);
    EXPECT_EQ(form.frameGeometry().width(), outer * 2);
    for (const char* name : servicePanel)
        EXPECT_TRUE(visibleWithin(name)) << name;

    form.findChild<QPushButton*>("Debugme")->click();
    EXPECT_FALSE(state.ServiceMode);
    EXPECT_EQ(form.frameGeometry().width(), outer);
}

// Widened beyond its screen's right edge, the window moves left just as
// far as it must to be whole on the screen; one that fits stays where it
// is, and narrowing moves nothing.
TEST_F(Window, ServiceKeepsTheWidenedWindowWholeOnItsScreen)
{
    form.show();
    const QRect screen = form.screen()->availableGeometry();
    const int outer = form.frameGeometry().width();
    struct Case {
        const char* What;
        int Left;
        int Widened;  // where the widened window's left edge is then
    };
    // QRect::right() is the last column inside, hence the 1 in the sums: the furthest left edge
    // that fits is right - 2 * outer + 1. On a screen from 0 to 1919 with an outer width of 373
    // that is 1174; a window at the right edge, at 1547, has to move there, and one at 1173 stays.
    const Case cases[] = {
        {"at the screen's left edge", screen.left(), screen.left()},
        {"fitting with a pixel to spare", screen.right() - 2 * outer, screen.right() - 2 * outer},
        {"a pixel too far right", screen.right() - 2 * outer + 2, screen.right() - 2 * outer + 1},
        {"at the screen's right edge", screen.right() - outer + 1, screen.right() - 2 * outer + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case places the window itself, since the one before may have left it moved. The top
        // is set as well, to show that widening shifts the window sideways only.
        form.move(c.Left, screen.top() + 10);
        form.findChild<QPushButton*>("Debugme")->click();
        EXPECT_EQ(form.frameGeometry().width(), 2 * outer);
        EXPECT_EQ(form.frameGeometry().left(), c.Widened);
        EXPECT_EQ(form.frameGeometry().top(), screen.top() + 10);
        form.findChild<QPushButton*>("Debugme")->click();
        EXPECT_EQ(form.frameGeometry().width(), outer);
        EXPECT_EQ(form.frameGeometry().left(), c.Widened) << "narrowing moves nothing";
    }
}

TEST_F(Window, OffersNoMaximize)
{
    // Maximizing would resize a window of fixed size, so its hint has to be absent while the other
    // title bar buttons stay.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowTitleHint);
}

using testing::ScreenReaderOn;

// Qt owns and caches the interface, so callers must not delete it, and asking again for the same
// widget gives the same pointer. Related relies on that when it compares pointers.
QAccessibleInterface* Accessible(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

// Tells whether "to" is among the objects that "from" names under the given relation. The
// direction matters, so a tie between a label and its box needs two calls with different
// relations.
bool Related(QAccessibleInterface* from, QAccessibleInterface* to, QAccessible::Relation relation)
{
    for (const auto& [other, kind] : from->relations(relation))
        if (other == to && (kind & relation))
            return true;
    return false;
}

// What a screen reader says of each control is what the operator reads
// beside it; the design's name is its description.
TEST_F(Window, AScreenReaderHearsTheOperatorsWords)
{
    // Has to be a named object: it is there until the test ends, where an unnamed one would be
    // gone after this statement.
    const ScreenReaderOn reader;
    form.show();
    // In the grid names the digit is the byte, counted from 1, and the number in brackets is the
    // row, counted from 0: "R4(3)" is spoken "R row 3 byte 4". "Command" is spoken without the
    // trailing space its label's caption has.
    const std::pair<const char*, const char*> spoken[] = {
        {"TxtDAD", "Destination"},
        {"TxtSAD", "Source"},
        {"Command", "Send Command"},
        {"C2", "Send Command data byte 2"},
        {"rCMD", "Received Command"},
        {"rDb3", "Received Command data byte 3"},
        {"R4(3)", "R row 3 byte 4"},
        {"T1(15)", "T row 15 byte 1"},
        {"TxtData", "Data Byte Value"},
        {"Untreat(0)", "Untreated Strings"},
        {"Untreat(1)", "Untreated Telegrams"},
        {"TxtReceive", "Received and decoded packet"},
        {"Text1", "Configuration lines"},
        {"Debugme", "Service"},
        {"More", "+1"},
        {"Label4", "Untreated Telegrams"},
    };
    for (const auto& [name, words] : spoken) {
        QAccessibleInterface* control = Accessible(form.findChild<QWidget*>(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->text(QAccessible::Name), words) << name;
    }
    // Direct children only: the edit boxes have inner widgets, such as a viewport and scroll bars,
    // that carry no design name and would fail these checks.
    for (QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The views that draw the boxes beneath them are no controls.
        if (qobject_cast<ReceivedView*>(control) || qobject_cast<TableView*>(control))
            continue;
        const std::string name = control->objectName().toStdString();
        EXPECT_EQ(Accessible(control)->text(QAccessible::Description), control->objectName()) << name;
        EXPECT_FALSE(Accessible(control)->text(QAccessible::Name).isEmpty()) << name;
        // Edit boxes have no caption of their own, so a name equal to the object name would mean
        // the operator's words are missing. Buttons are left out, because "Start" is rightly both.
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)) {
            EXPECT_NE(Accessible(control)->text(QAccessible::Name), control->objectName()) << name;
        }
    }
}

TEST_F(Window, LabelsAreTiedToTheirBoxes)
{
    const ScreenReaderOn reader;
    // "Label3(1)", which lies above the window, is not in the list.
    const std::pair<const char*, const char*> tied[] = {
        {"Label1", "TxtDAD"},     {"Label2", "TxtSAD"},     {"Label8(0)", "Command"}, {"Label8(1)", "rCMD"},
        {"Label5", "TxtReceive"}, {"Label6", "Untreat(0)"}, {"Label3(0)", "TxtData"}, {"Label4", "Untreat(1)"},
    };
    for (const auto& [label, box] : tied) {
        QAccessibleInterface* l = Accessible(form.findChild<QLabel*>(label));
        QAccessibleInterface* b = Accessible(form.findChild<QWidget*>(box));
        // Both directions are asked, since a reader may come from either end: the label must name
        // the box it labels, and the box must name its label.
        EXPECT_TRUE(Related(l, b, QAccessible::Labelled)) << label << " labels " << box;
        EXPECT_TRUE(Related(b, l, QAccessible::Label)) << box << " is labelled by " << label;
    }
}

// The boxes the operator cannot edit say so to a screen reader and offer
// it no text to write, while the program writes them as before.
TEST_F(Window, ReadOnlyBoxesRefuseAScreenReadersText)
{
    const ScreenReaderOn reader;
    form.show();
    int readOnly = 0;
    for (QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        auto* line = qobject_cast<QLineEdit*>(control);
        auto* lines = qobject_cast<QPlainTextEdit*>(control);
        // At most one of the two casts succeeds, and a label or button gives null for both, so
        // everything but a read-only edit box is skipped.
        if (!(line && line->isReadOnly()) && !(lines && lines->isReadOnly()))
            continue;
        ++readOnly;
        const std::string name = control->objectName().toStdString();
        QAccessibleInterface* box = Accessible(control);
        EXPECT_TRUE(box->state().readOnly) << name;
        EXPECT_FALSE(box->state().editable) << name;
        // The interface for writing is withheld while the one for reading stays, so a reader can
        // still speak the value.
        EXPECT_EQ(box->editableTextInterface(), nullptr) << name;
        ASSERT_NE(box->textInterface(), nullptr) << name;
    }
    // One more than the read-only line edits, because the multi-line Text1 counts here too.
    EXPECT_EQ(readOnly, 1 + 4 + 1 + 64 + 1) << "rCMD, rDb1 to rDb4, Pointer, the R grid and Text1";

    // These writes come from the program, after the checks above, and must reach both the box and
    // what the reader hears; read-only binds the operator alone.
    SetText(*form.Controls().rCMD, "17");
    SetText(*form.Controls().R[3][3], "201");
    AppendLines(*form.Controls().Text1, "COM1 9600,N,8,1\n");
    EXPECT_EQ(Accessible(form.Controls().rCMD)->text(QAccessible::Value), "17");
    QAccessibleTextInterface* grid = Accessible(form.Controls().R[3][3])->textInterface();
    EXPECT_EQ(grid->text(0, grid->characterCount()), "201");
    EXPECT_EQ(Accessible(form.Controls().Text1)->text(QAccessible::Value), "COM1 9600,N,8,1\n");
    // An editable box still takes a reader's text.
    ASSERT_NE(Accessible(form.Controls().TxtDAD)->editableTextInterface(), nullptr);
    // The box starts with "4", so replacing the range from 0 to 1 swaps its one character for "7"
    // rather than adding to it.
    Accessible(form.Controls().TxtDAD)->editableTextInterface()->replaceText(0, 1, "7");
    EXPECT_EQ(form.Controls().TxtDAD->text(), "7");
}

}  // namespace
}  // namespace ostrel

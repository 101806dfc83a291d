// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>

#include <locale.h>

#include <QLocale>
#include <QPushButton>

#include "events.h"
#include "fake_serial.h"
#include "form1.h"
#include "port_setup.h"
#include "pty_port.h"
#include "qt_serial_component.h"
#include "recording_boxes.h"
#include "telegram_text.h"

namespace ostrel {
namespace {

using testing::WireString;

// The window on a real pseudo-terminal reached through COM1; the test reads
// the line on the master side.
class SendButtons : public ::testing::Test {
protected:
    // Members are built in the order they are declared and destroyed in reverse, so the form,
    // declared last, is made from finished objects and is gone before any of them.
    SendButtons() : form(state, serial, boxes)
    {
        // The port settings follow the start values, so they hold whatever SetStartValues puts
        // there.
        SetStartValues(state);
        state.ComPort = 1;
        state.ComSettings = "9600,N,8,1";
        form.Form_Load();
        // A constructor cannot use the ASSERT macros, so a failed open is recorded as a warning;
        // the first test prints it, and tests that expect no warnings fail on it.
        if (const auto failure = OpenPort(serial, state))
            boxes.Warning(QString::fromStdString(failure->Message), QString::fromStdString(failure->Detail));
    }

    // The name must be the object name of a QPushButton in the form, as the result of findChild is
    // used directly.
    void Click(const char* button) { form.findChild<QPushButton*>(button)->click(); }

    // What one click put on the line, after the handler returned.
    std::string Sent(const char* button)
    {
        Click(button);
        // Reading empties the line, so each call returns only the bytes of its own click. An empty
        // string means that nothing was sent.
        return testing::DrainPumping(pty.Line());
    }

    // The order of these members matters: the form takes references to state, serial and boxes,
    // and has to stay below them.
    testing::PtyPort pty;
    Declarations state;
    QtSerialComponent serial;
    testing::RecordingBoxes boxes;
    Form1 form;
};

TEST_F(SendButtons, EachButtonSendsItsCommandWithTheStartTexts)
{
    // Without an open port every comparison below would fail, so the test stops here and shows the
    // warnings gathered while opening.
    ASSERT_TRUE(serial.PortOpen()) << boxes.Warnings.join(";").toStdString();
    struct Case {
        const char* Button;
        std::uint8_t Cmd;
    };
    // DataSend has no fixed code: the value in TxtData travels in the command byte, and the start
    // text there gives 0.
    const Case cases[] = {{"Auto", 0xFD},  {"Manual", 0xFC},  {"Start", 0xF5},    {"Stop", 0xF4}, {"Left", 0xF7},
                          {"Right", 0xF6}, {"Scan_on", 0xFF}, {"Scan_off", 0xFE}, {"RE00", 0x10}, {"RE10", 0x11},
                          {"RE20", 0x12},  {"RE30", 0x13},    {"TR00", 0x90},     {"TR10", 0x91}, {"TR20", 0x92},
                          {"TR30", 0x93},  {"CMDsend", 0x80}, {"DataSend", 0x00}};
    for (const Case& c : cases)
        EXPECT_EQ(Sent(c.Button), WireString(4, 1, c.Cmd)) << c.Button;
    // One telegram is spelled out byte by byte, so that WireString itself is checked. The last
    // byte is the XOR of those before it: 55 ^ 04 ^ 01 ^ FD = AD. The length 9 is given because
    // the string would otherwise end at the first zero byte.
    EXPECT_EQ(WireString(4, 1, 0xFD), std::string("\x55\x04\x01\xFD\0\0\0\0\xAD", 9));
    EXPECT_TRUE(boxes.Warnings.isEmpty());
}

TEST_F(SendButtons, RowButtonsSendTheirRowOfValues)
{
    // The grid is indexed by position first, then row. Each box gets its own value, such as 31 for
    // position 0 of row 3, so a swapped index or a wrong row shows in the bytes sent.
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 4; ++i)
            form.Controls().T[i][row]->setText(QString::number(row * 10 + i + 1));
    // This replaces the 11 in row 1. The blanks are dropped and the half rounds to the even
    // neighbour, so 2 is sent and not 3.
    form.Controls().T[0][1]->setText(" 2.5 ");
    EXPECT_EQ(Sent("TR00"), WireString(4, 1, 0x90, {1, 2, 3, 4}));
    EXPECT_EQ(Sent("TR10"), WireString(4, 1, 0x91, {2, 12, 13, 14}));
    EXPECT_EQ(Sent("TR30"), WireString(4, 1, 0x93, {31, 32, 33, 34}));
}

TEST_F(SendButtons, FieldsConvertAsTheOperatorTypedThem)
{
    struct Case {
        const char* What;
        std::function<void(const FormControls&)> Edit;
        const char* Button;
        std::string Wire;
    };
    // The command is read leniently: leading digits count and text without a number gives 0. The
    // data bytes beside it are strict, and RefusedFieldSendsNothingAndSaysWhy has the same "12abc"
    // refused there.
    const Case cases[] = {
        {"&H80 command", [](const FormControls& f) { f.Command->setText("&H80"); }, "CMDsend", WireString(4, 1, 128)},
        {"12abc command", [](const FormControls& f) { f.Command->setText("12abc"); }, "CMDsend", WireString(4, 1, 12)},
        {"abc command", [](const FormControls& f) { f.Command->setText("abc"); }, "CMDsend", WireString(4, 1, 0)},
        {"command data bytes",
         [](const FormControls& f) {
             // C[1] and C[2] keep their start texts, which go out as 0.
             f.Command->setText("33");
             f.C[0]->setText("85");
             f.C[3]->setText("255");
         },
         "CMDsend", WireString(4, 1, 33, {0x55, 0, 0, 255})},
        {"blanks around destination", [](const FormControls& f) { f.TxtDAD->setText(" 7 "); }, "Auto",
         WireString(7, 1, 0xFD)},
        {"2.5 rounds to even", [](const FormControls& f) { f.TxtData->setText("2.5"); }, "DataSend",
         WireString(4, 1, 2)},
        {"3.5 rounds to even", [](const FormControls& f) { f.TxtData->setText("3.5"); }, "DataSend",
         WireString(4, 1, 4)},
        {"source edited", [](const FormControls& f) { f.TxtSAD->setText("255"); }, "Auto", WireString(4, 255, 0xFD)},
        {"source zero", [](const FormControls& f) { f.TxtSAD->setText(""); }, "Auto", WireString(4, 0, 0xFD)},
    };
    // Only the addresses are put back, because every button used here sends them. Other edits
    // stay, so a case added after the data bytes case that clicks CMDsend would still find 85 and
    // 255 in its boxes.
    for (const Case& c : cases) {
        form.Controls().TxtDAD->setText("4");
        form.Controls().TxtSAD->setText("1");
        c.Edit(form.Controls());
        EXPECT_EQ(Sent(c.Button), c.Wire) << c.What;
    }
    EXPECT_TRUE(boxes.Warnings.isEmpty()) << boxes.Warnings.join(";").toStdString();
}

TEST_F(SendButtons, PlusOneStepsTheValueAndSendsIt)
{
    form.Controls().TxtData->setText("7");
    EXPECT_EQ(Sent("More"), WireString(4, 1, 8));
    EXPECT_EQ(form.Controls().TxtData->text(), "8");
    // DataSend sends the text that the step left in the box and adds nothing.
    EXPECT_EQ(Sent("DataSend"), WireString(4, 1, 8));

    // The box keeps the exact sum 3.5, while the byte sent is that sum rounded to even, 4.
    form.Controls().TxtData->setText("2.5");
    EXPECT_EQ(Sent("More"), WireString(4, 1, 4));
    EXPECT_EQ(form.Controls().TxtData->text(), "3.5");

    // The sum is written to the box before its range is judged: 256 stays there although nothing
    // is sent. The warning list covers the whole test, so it also shows that the earlier steps
    // gave none.
    form.Controls().TxtData->setText("255");
    EXPECT_EQ(Sent("More"), "");
    EXPECT_EQ(form.Controls().TxtData->text(), "256");
    EXPECT_EQ(boxes.Warnings, QStringList{"Not sent: Data Byte Value \"256\" is not a number from 0 to 255"});
}

// The operator's locale, as LC_ALL names it; the build runs this test once
// in each of several. Empty when the C library cannot load it.
std::string UsableLocaleName()
{
    const char* name = std::getenv("LC_ALL");
    std::string locale = name && *name ? name : "C";
    // Loading the locale as a separate object tests whether it exists without changing the locale
    // of the process.
    locale_t loaded = ::newlocale(LC_ALL_MASK, locale.c_str(), nullptr);
    if (!loaded)
        return {};
    ::freelocale(loaded);
    return locale;
}

// "+1" writes its sum as the lenient re-read knows numbers, whatever the
// operator's number format: Swedish writes "−" (U+2212) for minus, Persian
// its own digits, German a decimal comma. What the operator types is read in
// that format, thousands grouped as it groups them; only the very text "+1"
// wrote is read as it wrote it.
TEST_F(SendButtons, PlusOneWorksInTheOperatorsLocale)
{
    const std::string locale = UsableLocaleName();
    // The name is empty only when LC_ALL was set and could not be loaded, since an unset one falls
    // back to "C"; the getenv result streamed here is therefore not null.
    if (locale.empty())
        GTEST_SKIP() << "locale " << std::getenv("LC_ALL") << " is not installed here (utils/setup.sh generates it)";
    const QLocale system = QLocale::system();
    const std::optional<QString> again;  // "+1" pressed once more on what it wrote
    struct Case {
        std::optional<QString> Typed;
        QString Written;
        std::optional<std::uint8_t> Cmd;
    };
    // The order counts, as each "again" case starts from the text of the case above it. From 2.5
    // the box goes to 3.5, sent as 4, then to 4.5, also sent as 4. From -2.25 it goes to -1.25,
    // which is refused, then to -0.25, which rounds to 0 and is sent.
    const Case cases[] = {
        {system.toString(7), "8", 8},
        {"7", "8", 8},
        {"-5", "-4", std::nullopt},
        {system.toString(254), "255", 255},
        {system.toString(2.5), "3.5", 4},
        {again, "4.5", 4},
        {system.toString(-2.25), "-1.25", std::nullopt},
        {again, "-0.25", 0},
        // Its own text again, which German grouping would make 1125.
        {system.toString(0.125), "1.125", 1},
        {again, "2.125", 2},
        // One thousand, and more, as the operator's format groups them: in
        // German "1.000", never the one that the program's own format reads.
        {system.toString(1000), "1001", std::nullopt},
        {system.toString(1234567), "1234568", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(locale + ": " + (c.Typed ? "\"" + c.Typed->toStdString() + "\"" : "again"));
        boxes.Warnings.clear();
        if (c.Typed)
            form.Controls().TxtData->setText(*c.Typed);

        const std::string sent = Sent("More");

        EXPECT_EQ(form.Controls().TxtData->text(), c.Written);
        EXPECT_EQ(sent, c.Cmd ? WireString(4, 1, *c.Cmd) : "");
        // A warning must appear exactly when nothing is sent, so both a silent refusal and a
        // needless warning fail.
        EXPECT_EQ(boxes.Warnings.isEmpty(), c.Cmd.has_value()) << boxes.Warnings.join(";").toStdString();
    }
}

TEST_F(SendButtons, RefusedFieldSendsNothingAndSaysWhy)
{
    struct Case {
        std::function<void(const FormControls&)> Edit;
        const char* Button;
        const char* Warning;
    };
    // The wording follows the check that failed. "More" needs only a number to add to, so its
    // message for "x" names no range. A source that is a whole number out of range appears without
    // quotes.
    const Case cases[] = {
        {[](const FormControls& f) { f.TxtDAD->setText("abc"); }, "Auto",
         "Not sent: Destination \"abc\" is not a number from 0 to 255"},
        {[](const FormControls& f) { f.TxtDAD->setText("256"); }, "RE00",
         "Not sent: Destination \"256\" is not a number from 0 to 255"},
        {[](const FormControls& f) { f.C[0]->setText("12abc"); }, "CMDsend",
         "Not sent: Data byte 1 \"12abc\" is not a number from 0 to 255"},
        {[](const FormControls& f) { f.C[0]->setText("abc"); }, "CMDsend",
         "Not sent: Data byte 1 \"abc\" is not a number from 0 to 255"},
        {[](const FormControls& f) { f.Command->setText("300"); }, "CMDsend",
         "Not sent: Command \"300\" is not a number from 0 to 255"},
        {[](const FormControls& f) { f.T[2][3]->setText("-1"); }, "TR30",
         "Not sent: T30 data byte 3 \"-1\" is not a number from 0 to 255"},
        {[](const FormControls& f) { f.TxtData->setText("x"); }, "More",
         "Not sent: Data Byte Value \"x\" is not a number"},
        {[](const FormControls& f) { f.TxtSAD->setText("300"); }, "Auto",
         "Not sent: Source 300 is not an address from 0 to 255"},
        {[](const FormControls& f) { f.TxtSAD->setText("-1"); }, "Scan_on",
         "Not sent: Source -1 is not an address from 0 to 255"},
    };
    // Fields that several buttons read are reset, or a bad text left by an earlier case would be
    // named in place of the one under test. T[2][3] and TxtData stay bad, as no later case reads
    // them.
    for (const Case& c : cases) {
        form.Controls().TxtDAD->setText("4");
        form.Controls().TxtSAD->setText("1");
        form.Controls().Command->setText("1");
        for (auto* box : form.Controls().C)
            box->setText("0");
        // Clearing comes before the edit, so a warning raised by the edit itself would also count
        // against the single one expected.
        boxes.Warnings.clear();
        c.Edit(form.Controls());
        EXPECT_EQ(Sent(c.Button), "") << c.Warning;
        EXPECT_EQ(boxes.Warnings, QStringList{c.Warning});
    }
}

TEST_F(SendButtons, SourceTooLargeForAWholeNumberBlocksSending)
{
    // The warning comes from the edit alone, before any button is clicked. 9e9 is 9000000000, more
    // than 32 bits can hold.
    form.Controls().TxtSAD->setText("9e9");
    ASSERT_EQ(boxes.Warnings.size(), 1);
    EXPECT_TRUE(boxes.Warnings[0].startsWith("Source \"9e9\" is not a whole number"));
    EXPECT_EQ(Sent("Auto"), "");
    EXPECT_EQ(boxes.Warnings.last(), "Not sent: Source \"9e9\" is not a whole number");
    // A valid text is enough to allow sending again.
    form.Controls().TxtSAD->setText("2");
    EXPECT_EQ(Sent("Auto"), WireString(4, 2, 0xFD));
}

TEST(SendWithoutPort, TellsThePortIsNotOpen)
{
    Declarations state;
    SetStartValues(state);
    testing::FakeSerial serial;
    serial.Open = false;
    // The message takes its port number from the serial component, so the fake gets a number that
    // can be recognised there.
    serial.Port = 3;
    testing::RecordingBoxes boxes;
    Form1 form(state, serial, boxes);
    form.findChild<QPushButton*>("Auto")->click();
    EXPECT_EQ(boxes.Warnings, QStringList{"Not sent: COM-Port 3 is not open"});
}

// A send that timed out says whether any of it had left.
TEST(SendOnAStalledLine, SaysWhetherPartOfTheTelegramLeft)
{
    // The status code selects the opening words, "Not sent" or "May have been sent in part"; the
    // detail text follows unchanged after the port.
    const std::pair<SerialStatus, QString> cases[] = {
        {{WriteFailed, "Operation timed out"}, "Not sent: COM-Port 3: Operation timed out"},
        {{PartlySent, "Operation timed out; 4 of 9 bytes had gone out"},
         "May have been sent in part: COM-Port 3: Operation timed out; 4 of 9 bytes had gone out"},
    };
    // Each case builds its own window and boxes, so the list compared at the end holds the
    // warnings of one click.
    for (const auto& [failure, warning] : cases) {
        Declarations state;
        SetStartValues(state);
        testing::FakeSerial serial;
        serial.Port = 3;
        serial.FailOutput = failure;
        testing::RecordingBoxes boxes;
        Form1 form(state, serial, boxes);
        form.findChild<QPushButton*>("Auto")->click();
        EXPECT_EQ(boxes.Warnings, QStringList{warning});
    }
}

}  // namespace
}  // namespace ostrel

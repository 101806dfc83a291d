// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <optional>

#include "fake_serial.h"
#include "main_module.h"
#include "qt_serial_component.h"
#include "recording_boxes.h"
#include "temp_folder.h"
#include "text_boxes.h"

namespace ostrel {
namespace {

// A serial component that remembers the port number and settings it had
// when the port was opened, and this station's address then, and counts
// every write of the port number.
class OpeningSerial : public testing::FakeSerial {
public:
    // Keeps a reference, not a copy: the address is read at the moment of opening, so the state
    // must outlive this object.
    explicit OpeningSerial(const Declarations& state) : state_(state) { }

    std::string Settings;
    // -1 means never opened; 0 would not do, since a port number of 0 is a result the tests
    // expect.
    std::int16_t OpenedPort = -1;
    std::string OpenedSettings;
    std::optional<std::int32_t> OwnAddressAtOpen;
    int CommPortWrites = 0;

    SerialStatus SetSettings(std::string_view s) override
    {
        // Recorded before the base class answers, so settings it turns down are remembered too.
        Settings = s;
        return FakeSerial::SetSettings(s);
    }
    SerialStatus SetCommPort(std::int16_t p) override
    {
        ++CommPortWrites;
        return FakeSerial::SetCommPort(p);
    }
    SerialStatus SetPortOpen(bool o) override
    {
        // Only opening takes the snapshot; a close leaves it as it was, and a second opening
        // overwrites it. It is taken before the base call, so an attempt that fails counts as
        // well.
        if (o) {
            OpenedPort = Port;
            OpenedSettings = Settings;
            OwnAddressAtOpen = state_.OwnAddress;
        }
        return FakeSerial::SetPortOpen(o);
    }

private:
    const Declarations& state_;
};

// Runs StartUp against a fake port and recorded boxes in a folder of its own. Tests put values
// into state before calling Start, then compare what the serial component saw at opening with what
// state holds at the end.
class StartUpOrder : public ::testing::Test {
protected:
    // A null content writes no file, which is how the tests get a missing configuration; an empty
    // array would still create one.
    std::unique_ptr<Form1> Start(const QByteArray* content)
    {
        if (content)
            folder.Write("ostrel.INT", content->toStdString());
        // Set on the field and not through SetPortOpen, so this preparation bypasses the recording
        // override.
        serial.Open = false;
        // The callback collects the status instead of ending anything, so the test goes on and can
        // look at it afterwards.
        return StartUp(
            state, serial, boxes, [this](int status) { ends.push_back(status); },
            QString::fromStdString(folder.Path().string()));
    }

    testing::TempFolder folder;
    // Must stay declared before serial, whose initializer binds a reference to it. The form is a
    // local of the test body and so is destroyed before all of these members.
    Declarations state;
    OpeningSerial serial{state};
    testing::RecordingBoxes boxes;
    // Empty as long as start-up has not asked to end.
    std::vector<int> ends;
};

// The remark is not echoed, so COM2 is the first echoed line and the port opens with 2 and
// "9600,N,8,1". COM5 then changes port and settings in state, and GATE only the settings, leaving
// 5 and "300,N,8,1" there while the open port keeps its first values.
TEST_F(StartUpOrder, PortOpensWithTheValuesKnownAtTheFirstEchoedLine)
{
    const QByteArray content = "' station 2\r\nCOM2 9600,N,8,1\r\nCOM5 4800,E,7,1\r\nGATE 300,N,8,1\r\n";
    // Any value but the start value 1 would do: finding 77 at opening shows that the start values
    // had not been set yet.
    state.OwnAddress = 77;
    const auto form = Start(&content);
    ASSERT_TRUE(form);
    // An empty optional never equals 77, so this fails as well if the port was not opened at all.
    EXPECT_EQ(serial.OwnAddressAtOpen, 77) << "the port is set up in the configuration step, before the start values";
    EXPECT_EQ(serial.OpenedPort, 2);
    EXPECT_EQ(serial.OpenedSettings, "9600,N,8,1");
    EXPECT_EQ(serial.CommPortWrites, 1) << "the port is set up once";
    EXPECT_EQ(state.ComPort, 5);
    EXPECT_EQ(state.ComSettings, "300,N,8,1");
    EXPECT_EQ(form->Controls().Text1->toPlainText(), "COM2 9600,N,8,1\nCOM5 4800,E,7,1\nGATE 300,N,8,1\n");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(ends.empty());
}

// GATE carries settings but no port number, so ComPort is still 0 when this first echoed line
// opens the port; the COM1 line comes too late to change that.
TEST_F(StartUpOrder, GateFirstSetsUpThePortWithPortZero)
{
    const QByteArray content = "GATE 4800,O,8,1\r\nCOM1 9600,N,8,1\r\n";
    const auto form = Start(&content);
    ASSERT_TRUE(form);
    EXPECT_EQ(serial.OpenedPort, 0);
    EXPECT_EQ(serial.OpenedSettings, "4800,O,8,1");
}

// No line is echoed here, so nothing opens the port during reading. It is opened later, when the
// address has already gone from 77 to 1, with port 0 and empty settings because no line supplied
// any.
TEST_F(StartUpOrder, CommentOnlyFileCreatesTheWindowAfterTheStartValues)
{
    const QByteArray content = "' nothing but remarks\r\n' and another\r\n";
    state.OwnAddress = 77;
    const auto form = Start(&content);
    ASSERT_TRUE(form);
    EXPECT_EQ(serial.OwnAddressAtOpen, 1) << "the port was set up before the start values";
    EXPECT_EQ(serial.OpenedPort, 0);
    EXPECT_EQ(serial.OpenedSettings, "");
    EXPECT_TRUE(form->Controls().Text1->toPlainText().isEmpty());
    EXPECT_EQ(state.OwnAddress, 1);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(StartUpOrder, StartValues)
{
    const QByteArray content = "COM1 9600,N,8,1\r\n";
    // Everything set here differs from its start value, so the checks below fail if start-up
    // leaves one of them untouched.
    state.RxWrite = state.RxRead = 9;
    state.TelegramStrings[4] = "abcdefghU";
    state.Telegrams[3].Treated = false;
    state.ServiceMode = true;
    const auto form = Start(&content);
    ASSERT_TRUE(form);
    EXPECT_EQ(state.OwnAddress, 1);
    EXPECT_EQ(state.RxWrite, 0);
    EXPECT_EQ(state.RxRead, 0);
    for (int i = 0; i < TelegramSlots; ++i) {
        // Eight blanks and a T, the same nine characters in length as the string put into slot 4
        // above.
        EXPECT_EQ(state.TelegramStrings[i], "        T");
        EXPECT_TRUE(state.Telegrams[i].Treated);
    }
    EXPECT_EQ(state.StringIndex, 0);
    EXPECT_FALSE(state.ServiceMode);
}

TEST_F(StartUpOrder, MissingFileEndsWithAnErrorAndNoWindowOrPort)
{
    const auto form = Start(nullptr);
    EXPECT_FALSE(form);
    ASSERT_EQ(boxes.Errors.size(), 1);
    EXPECT_TRUE(boxes.Errors[0].contains("ostrel.INT"));
    EXPECT_EQ(ends, std::vector<int>{1});
    // Not one property was written: start-up gave up before it touched the serial component.
    EXPECT_TRUE(serial.PropertyWrites.empty());
}

// The details say where to put what: the folder looked in on a line of its
// own, a port line to copy, and the path of the port's link.
TEST_F(StartUpOrder, MissingFileDetailsNameTheFolderALineAndTheLink)
{
    const auto form = Start(nullptr);
    ASSERT_EQ(boxes.Details.size(), 1);
    const QStringList lines = boxes.Details[0].split(QLatin1Char('\n'));
    const QString path = QString::fromStdString(folder.Path().string());
    // On a list, contains compares whole lines, so the path must stand alone; the check for the ln
    // command below searches the text and accepts it within a line.
    EXPECT_TRUE(lines.contains(path)) << boxes.Details[0].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("COM1 9600,N,8,1"))) << boxes.Details[0].toStdString();
    EXPECT_TRUE(boxes.Details[0].contains(QStringLiteral("ln -s /dev/ttyUSB0 '%1/COM1'").arg(path)))
        << boxes.Details[0].toStdString();
}

// With ostrel-port installed beside the console, the first-run box and the
// box of a missing device name it as the way to a bus folder; without it,
// neither does.
TEST(StartUpWithThePortTool, TheBoxesNameItWhereItHelps)
{
    // The empty string stands for a console without the tool; each expectation below is compared
    // with !tool.empty(), so one body covers both cases.
    for (const std::string tool : {"", "/usr/local/bin/ostrel-port"}) {
        SCOPED_TRACE(tool);
        const testing::WorkFolder folder;
        const QString path = QString::fromStdString(folder.Path().string());
        Declarations state;
        QtSerialComponent serial;
        // One recorder per run, so that index 0 is the first box of that run.
        testing::RecordingBoxes firstRun, noDevice;

        ::testing::internal::CaptureStderr();
        // ostrel.INT does not exist yet, so this run ends without a window.
        EXPECT_FALSE(StartUp(
            state, serial, firstRun, [](int) {}, path, tool));
        folder.Write("ostrel.INT", "COM1 9600,N,8,1\r\n");
        // The link's target is never created, which makes opening fail with "No such file or
        // directory".
        folder.Link("COM1", folder.Path() / "ttyUSB7");
        const auto form = StartUp(
            state, serial, noDevice, [](int) {}, path, tool);
        ::testing::internal::GetCapturedStderr();

        ASSERT_EQ(firstRun.Details.size(), 1);
        const QString folderLine = QString::fromStdString(tool) + " folder '" + path + "'";
        EXPECT_EQ(firstRun.Details[0].split(QLatin1Char('\n')).contains(folderLine), !tool.empty())
            << firstRun.Details[0].toStdString();
        EXPECT_EQ(firstRun.Details[0].contains(QStringLiteral("ostrel-port")), !tool.empty());
        ASSERT_EQ(noDevice.Warnings, QStringList{QStringLiteral("No contact with COM-Port  1")});
        std::string detail = "./COM1 → " + (folder.Path() / "ttyUSB7").string() + ": No such file or directory";
        if (!tool.empty())
            detail.append("; ")
                .append(tool)
                .append(" list shows the serial devices there are, and ")
                .append(tool)
                .append(" folder DIR makes a bus folder for one");
        EXPECT_EQ(noDevice.Details[0].toStdString(), detail);
    }
}

// The reason behind a start-up box is its detailed text and, the same, a
// line on standard error.
TEST(StartUpFailure, TheBoxesCarryTheReasonAndStandardErrorGetsIt)
{
    // Each case fills either Warning or Error, never both; the empty one means that no such box
    // may appear. An Error also means that start-up ends with status 1, while after a Warning it
    // does not ask to end.
    struct Case {
        QByteArray Content;
        QString Warning;
        QString Error;
        QString Detail;
    };
    // Parity X is refused as an invalid value, which is an error. The lowercase "com1" is not
    // taken for a port line, so the port stays 0 and there is only a warning.
    const Case cases[] = {
        {"COM1 9600,X,8,1\r\n",
         {},
         "Unexpected error # 380 occured: Invalid property value",
         "settings \"9600,X,8,1\": parity \"X\" is not one of N, E, O, M, S"},
        {"com1 9600,N,8,1\r\n",
         "No contact with COM-Port  0",
         {},
         "port 0 names no device; no line starting with COM was found in ostrel.INT before its first line that is "
         "not a comment, or its port number is not 1 to 9 (e.g. COM1 9600,N,8,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Content.toStdString());
        const testing::TempFolder folder;
        folder.Write("ostrel.INT", c.Content.toStdString());
        Declarations state;
        QtSerialComponent serial;
        testing::RecordingBoxes boxes;
        std::vector<int> ends;

        ::testing::internal::CaptureStderr();
        const auto form = StartUp(
            state, serial, boxes, [&](int status) { ends.push_back(status); },
            QString::fromStdString(folder.Path().string()));
        const std::string standardError = ::testing::internal::GetCapturedStderr();

        const QString& box = c.Error.isEmpty() ? c.Warning : c.Error;
        EXPECT_EQ(boxes.Warnings, c.Warning.isEmpty() ? QStringList{} : QStringList{c.Warning});
        EXPECT_EQ(boxes.Errors, c.Error.isEmpty() ? QStringList{} : QStringList{c.Error});
        EXPECT_EQ(boxes.Details, QStringList{c.Detail});
        // Compared whole, so a second line or a repeated message on standard error fails the test
        // too.
        EXPECT_EQ(standardError, "ostrel: " + (box + ": " + c.Detail).toStdString() + "\n");
        EXPECT_EQ(ends, c.Error.isEmpty() ? std::vector<int>{} : std::vector<int>{1});
    }
}

// The file has 8001 lines, so this holds only while MostShownLines is no smaller than that;
// otherwise the text would end in a note.
TEST_F(StartUpOrder, EveryLineOfALongFileIsEchoedInOrder)
{
    QByteArray content = "COM1 9600,N,8,1\r\n";
    QString expected = "COM1 9600,N,8,1\n";
    for (int i = 0; i < 8000; ++i) {
        content += "line " + QByteArray::number(i) + "\r\n";
        expected += QStringLiteral("line %1\n").arg(i);
    }
    const auto form = Start(&content);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Controls().Text1->toPlainText(), expected);
    EXPECT_EQ(serial.OpenedPort, 1);
    EXPECT_TRUE(form->isVisible());
}

// The line is read whole (its first characters are what counts) and shown
// cut, with a note of how much was left out.
TEST_F(StartUpOrder, AHugeLineIsShownCutWithANote)
{
    // 1048512 characters; with the two 17-byte lines around it and its own line ending the file
    // has 1048548 bytes, 28 short of 1 MiB.
    const qsizetype length = (1 << 20) - 64;
    const QByteArray content = "COM1 9600,N,8,1\r\n" + QByteArray(length, 'x') + "\r\nGATE 4800,N,8,1\r\n";
    const auto form = Start(&content);
    ASSERT_TRUE(form);
    // The note follows the cut text on the same line, and its number is the full length less
    // LongestShownLine.
    const QString expected = "COM1 9600,N,8,1\n" + QString(LongestShownLine, 'x')
        + QStringLiteral(" [%1 more characters not shown]\nGATE 4800,N,8,1\n").arg(length - LongestShownLine);
    EXPECT_EQ(form->Controls().Text1->toPlainText(), expected);
    // Shows that reading went on correctly after the huge line.
    EXPECT_EQ(state.ComSettings, "4800,N,8,1");
    EXPECT_TRUE(form->isVisible());
}

// Every line is read (the last one still sets the settings); past the
// bound the box shows how many more there were instead of the lines.
TEST_F(StartUpOrder, LinesPastTheBoundAreCountedNotShown)
{
    QByteArray content = "COM1 9600,N,8,1\r\n";
    QString expected = "COM1 9600,N,8,1\n";
    // Counts from 1 because the COM1 line already takes one place, so exactly MostShownLines lines
    // are expected in the box.
    for (qsizetype i = 1; i < MostShownLines; ++i) {
        content += "x\n";
        expected += "x\n";
    }
    // These four and the GATE line below make the 5 in the expected note.
    for (int i = 0; i < 4; ++i)
        content += "x\n";
    content += "GATE 4800,N,8,1\r\n";
    const auto form = Start(&content);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Controls().Text1->toPlainText(), expected + "[5 more lines not shown]\n");
    EXPECT_EQ(state.ComSettings, "4800,N,8,1");
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <filesystem>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "fake_serial.h"
#include "port_watch.h"
#include "receive.h"
#include "recording_boxes.h"
#include "telegram.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

// Drives a PortWatch over a fake serial port and recorded message boxes through loss, retry and
// return. serial.Lose takes the device away, FailOpen makes opening fail until it is cleared, and
// boxes.Notices keeps what the operator would be told. Check stands for a pass of the program's
// loop, while the retries come from a timer, so a test that expects the port back has to run Qt's
// events. Waits for a condition give up after Deadline milliseconds.
constexpr int Deadline = 10000;

// Copies by iterator, so zero bytes in a telegram do not end the string.
std::string Bytes(const wire::Bytes& t) { return std::string(t.begin(), t.end()); }

class PortWatchTest : public ::testing::Test {
protected:
    PortWatchTest() { serial.Port = 1; }

    Declarations state;
    testing::FakeSerial serial;
    testing::RecordingBoxes boxes;
    // Declared last: members are built in order, and the watch is given the other three.
    PortWatch watch{state, serial, boxes};
};

TEST_F(PortWatchTest, ALostPortIsToldOnceRetriedByTheTimerAndFramedCleanWhenBack)
{
    const std::string before = Bytes(wire::MakeTelegram(1, 4, 20, {1, 2, 3, 4}));
    // Leaves a telegram half received: 55 01 04 14 01 in hex, five of its nine bytes.
    serial.Pending = before.substr(0, 5);
    ReceiveBytes(state, serial, [] {});
    ASSERT_EQ(state.RxAvail, 5);

    serial.Lose("Input/output error");
    serial.FailOpen = {DeviceUnavailable, "Device unavailable"};
    QElapsedTimer clock;
    clock.start();
    // Several passes see the same loss; just the first may tell it.
    for (int pass = 0; pass < 3; ++pass)
        watch.Check();
    ASSERT_EQ(boxes.Notices.size(), 1);
    EXPECT_TRUE(boxes.Notices[0].startsWith("No contact with COM-Port  1\nLost at ")) << boxes.Notices[0].toStdString();
    EXPECT_TRUE(boxes.Notices[0].contains("COM1: Input/output error.")) << boxes.Notices[0].toStdString();
    EXPECT_TRUE(watch.Lost());

    // Nothing but the timer tries again, never faster than its interval (a
    // coarse timer may fire a few per cent early). A loaded machine may make
    // the waits longer, never the attempts more.
    const auto mostAttempts = [&] { return clock.elapsed() / (PortWatch::RetryIntervalMs * 9 / 10); };
    // A quarter of the interval over nine tenths of it is 0 in whole numbers, so on an idle
    // machine no attempt is allowed yet: noticing the loss must not itself count as one.
    QTest::qWait(PortWatch::RetryIntervalMs / 4);
    EXPECT_LE(watch.Attempts(), mostAttempts());
    // qWaitFor runs the event loop, without which the timer could not fire.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.Attempts() >= 2; }, Deadline));
    EXPECT_LE(watch.Attempts(), mostAttempts());
    EXPECT_EQ(boxes.Notices.size(), 1) << "failed attempts are not told";

    serial.FailOpen = {};
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.Lost(); }, Deadline));
    ASSERT_TRUE(serial.Open);
    ASSERT_EQ(boxes.Notices.size(), 2);
    EXPECT_TRUE(boxes.Notices[1].startsWith("COM-Port 1 is open again\nOpen again at "))
        << boxes.Notices[1].toStdString();

    const std::string after = Bytes(wire::MakeTelegram(1, 4, 21, {5, 6, 7, 8}));
    serial.Pending = after;
    ReceiveBytes(state, serial, [] {});
    // Had the five old bytes stayed, the first nine would be 55 01 04 14 01 55 01 04 15. Their XOR
    // is 0, so the checksum would hold and a telegram nobody sent would be accepted; the checksum
    // cannot stand in for clearing the buffer.
    EXPECT_EQ(state.TelegramStrings[0], after.substr(1) + UntreatedMark) << "half a telegram from before is not joined";
    // Old bytes left in place would show here too: 5 + 9 received less one telegram of 9 leaves 5.
    EXPECT_EQ(state.RxAvail, 0);
    const int attempts = watch.Attempts();
    // One and a half intervals, long enough for a timer still running to fire again.
    QTest::qWait(PortWatch::RetryIntervalMs * 3 / 2);
    EXPECT_EQ(watch.Attempts(), attempts) << "no more attempts once the port is back";
    watch.Check();
    EXPECT_EQ(boxes.Notices.size(), 2);
}

// A box that waits for the operator runs an event loop of its own, in which
// the loop's passes do not run: the device goes and comes back while it is
// up, and both are told and the port open again before it closes.
TEST_F(PortWatchTest, ADeviceLostAndBackBehindAModalBoxIsToldAndTakenBackWhileItIsUp)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("ostrel"), QStringLiteral("Destination"), QMessageBox::Ok);
    // Set before the loss, so that the device stays away until the script has seen the first
    // notice.
    serial.FailOpen = {DeviceUnavailable, "Device unavailable"};
    bool backWhileUp = false;
    QTimer script;
    // Moves one step on each tick: lose the device, wait for the notice of the loss, let opening
    // succeed, then wait for the second notice and close the box. Check is not called, so the
    // watch has to notice the loss by itself.
    QObject::connect(&script, &QTimer::timeout, &box, [&] {
        if (serial.Open && !watch.Lost() && boxes.Notices.isEmpty())
            serial.Lose("Input/output error");
        else if (boxes.Notices.size() == 1)
            serial.FailOpen = {};
        if (boxes.Notices.size() == 2 && serial.Open) {
            backWhileUp = true;
            box.done(QMessageBox::Ok);
        }
    });
    script.start(10);
    // Closes the box if the script gets stuck, so the test fails on backWhileUp instead of hanging
    // in exec.
    QTimer::singleShot(Deadline, &box, [&] { box.done(QMessageBox::Ok); });
    box.exec();

    EXPECT_TRUE(backWhileUp) << boxes.Notices.join(QStringLiteral("\n---\n")).toStdString();
    ASSERT_EQ(boxes.Notices.size(), 2);
    EXPECT_TRUE(boxes.Notices[0].startsWith("No contact with COM-Port  1\nLost at ")) << boxes.Notices[0].toStdString();
    EXPECT_TRUE(boxes.Notices[1].startsWith("COM-Port 1 is open again\n")) << boxes.Notices[1].toStdString();
}

TEST_F(PortWatchTest, APortThatNeverOpenedOrWasClosedIsLeftAlone)
{
    serial.Open = false;
    watch.Check();
    ASSERT_TRUE(serial.SetPortOpen(true).Ok());
    // Closed by the program, not lost: the watch must neither tell it nor open the port again.
    ASSERT_TRUE(serial.SetPortOpen(false).Ok());
    watch.Check();
    EXPECT_FALSE(watch.Lost());
    EXPECT_TRUE(boxes.Notices.isEmpty());
}

TEST_F(PortWatchTest, AFlappingDeviceIsToldEachTimeItGoesAndComesBack)
{
    for (int round = 0; round < 2; ++round) {
        serial.Lose("Resource temporarily unavailable");
        watch.Check();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.Lost(); }, Deadline));
    }
    // Two notices a round, loss and return; indexes 2 and 3 belong to the second round and show
    // that a repeated loss is not taken for one already told.
    ASSERT_EQ(boxes.Notices.size(), 4);
    EXPECT_TRUE(boxes.Notices[2].startsWith("No contact with COM-Port  1\n"));
    EXPECT_TRUE(boxes.Notices[3].startsWith("COM-Port 1 is open again\n"));
}

// While the COM1 link is away the port number leads to /dev/ttyS0, another
// device; the port waits for the link.
TEST_F(PortWatchTest, APortLostWithItsLinkWaitsForTheLink)
{
    const testing::WorkFolder folder;
    const std::filesystem::path link = std::filesystem::current_path() / "COM1";
    std::filesystem::create_symlink("/dev/null", link);
    // The second argument is the link the port was open through. FailOpen stays empty, so no set
    // failure holds the port back while the link is away.
    serial.Lose("Input/output error", link.string());
    // Removed before Check, so the link is already gone when the loss is noticed.
    std::filesystem::remove(link);
    watch.Check();

    // Attempts are counted even while the link is missing, so two of them show that the port was
    // tried and stayed shut.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.Attempts() >= 2; }, Deadline));
    EXPECT_FALSE(serial.Open) << "opened without its link";
    EXPECT_TRUE(watch.Lost());
    EXPECT_EQ(boxes.Notices.size(), 1);

    // With the link back the running timer is enough; Check is not called again.
    std::filesystem::create_symlink("/dev/null", link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.Lost(); }, Deadline));
    EXPECT_TRUE(serial.Open);
    ASSERT_EQ(boxes.Notices.size(), 2);
    EXPECT_TRUE(boxes.Notices[1].startsWith("COM-Port 1 is open again\n")) << boxes.Notices[1].toStdString();
}

}  // namespace
}  // namespace ostrel

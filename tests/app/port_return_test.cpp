// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <malloc.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <utility>

#include <QApplication>
#include <QLabel>

#include "events.h"
#include "on_display.h"
#include "port_setup.h"
#include "port_watch.h"
#include "pty_port.h"
#include "qt_serial_component.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

// What malloc has handed out and not had back.
std::size_t HeapInUse() { return ::mallinfo2().uordblks; }

// The far end of the line goes away and a new one is published under the
// same link, again and again, as an adapter pulled and plugged back in. The
// boxes are drawn on a real X display: what a box keeps of its drawing is
// what grew.
class PortReturns : public OnDisplay {
protected:
    void SetUp() override
    {
        OnDisplay::SetUp();
        if (IsSkipped())
            return;
        state.ComPort = 1;
        state.ComSettings = "19200,N,8,1";
        const auto published = line.Publish(folder.Path() / "COM1");
        ASSERT_TRUE(published) << published.Error();
    }

    // One loss and return, told and taken back as the loop does.
    ::testing::AssertionResult Cycle()
    {
        Pty next = testing::OpenPty();
        line.HangUp();
        if (!testing::PumpEventsUntil([&] { return watch.Check(), watch.Lost(); }, 10000))
            return ::testing::AssertionFailure() << "the loss was not noticed";
        if (const auto published = next.Publish(folder.Path() / "COM1"); !published)
            return ::testing::AssertionFailure() << published.Error();
        if (!testing::PumpEventsUntil([&] { return !watch.Lost() && serial.PortOpen(); }, 10000))
            return ::testing::AssertionFailure() << "the port was not opened again";
        line = std::move(next);
        return ::testing::AssertionSuccess();
    }

    testing::WorkFolder folder;
    Pty line = testing::OpenPty();
    Declarations state;
    QtSerialComponent serial;
    QtMessageBoxes boxes;
    PortWatch watch{state, serial, boxes, 1ms};
};

TEST_F(PortReturns, EachLossAndReturnGivesBackWhatItTook)
{
    ASSERT_FALSE(OpenPort(serial, state).has_value());
    for (int cycle = 0; cycle < 10; ++cycle)
        ASSERT_TRUE(Cycle()) << "cycle " << cycle;
    const std::size_t after10 = HeapInUse();
    for (int cycle = 10; cycle < 300; ++cycle)
        ASSERT_TRUE(Cycle()) << "cycle " << cycle;
    const std::size_t after300 = HeapInUse();
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            shown << window->windowTitle() + ": " + window->findChild<QLabel*>("qt_msgbox_label")->text();
    EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(), "ostrel: COM-Port 1 is open again");

    // A few hundred bytes kept per cycle would add up to more than this.
    EXPECT_LT(after300, after10 + std::size_t{64} * 1024)
        << "after 10 cycles " << after10 << " bytes, after 300 " << after300;
}

}  // namespace
}  // namespace ostrel

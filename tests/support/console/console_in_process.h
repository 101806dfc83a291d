// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QStringList>
#include <gtest/gtest.h>

#include "declarations.h"
#include "form1.h"
#include "frame_pacer.h"
#include "qt_serial_component.h"
#include "recording_boxes.h"
#include "temp_folder.h"

namespace ostrel::testing {

// The console in the test's process against a far end of the test's own,
// on a line published as COM1 in folder: its state, port, recorded boxes
// and window, and its loop run pass by pass.
class ConsoleInProcess : public ::testing::Test {
protected:
    // Writes an ostrel.INT for COM1 with these settings ("115200,N,8,1")
    // into folder and starts the console up there, its port open.
    ::testing::AssertionResult StartConsole(const std::string& settings);

    // Clicks the window's button of that design name.
    ::testing::AssertionResult Click(const char* name) const;

    // Runs loop passes until done() holds or within has passed; whether
    // done() held.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds within = std::chrono::seconds(10));
    void RunFor(std::chrono::milliseconds time);

    // Nothing waits in the port or the ring: a moment's rest for the far
    // end instead of spinning.
    void Idle();

    // The four values shown in one row of the received grid.
    QStringList Row(int row) const;

    WorkFolder folder;
    Declarations state;
    QtSerialComponent serial;
    RecordingBoxes boxes;
    std::unique_ptr<Form1> form;
    // The window's frames, written after every pass.
    std::optional<FramePacer> frames;
};

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include <QElapsedTimer>

#include "fake_serial.h"
#include "frame_pacer.h"
#include "main_module.h"
#include "port_watch.h"
#include "recording_boxes.h"
#include "telegram.h"
#include "text_boxes.h"

namespace ostrel {
namespace {

// Telegrams for this station, each with a command and data of its own.
std::string Stream(std::uint8_t& next, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i, ++next) {
        const wire::Bytes t = wire::MakeTelegram(1, 4, 16 + next % 16, {next, 0, 0, 0});
        bytes.append(t.begin(), t.end());
    }
    return bytes;
}

// Under a stream that never lets up, bytes wait in the port at the end of
// every turn of the loop; the received boxes must still be written, frame
// after frame, not only once the stream stops.
TEST(Loop, UnderAStreamThatNeverStopsTheBoxesChangeFrameAfterFrame)
{
    Declarations state;
    SetStartValues(state);
    testing::FakeSerial serial;
    serial.Port = 1;
    testing::RecordingBoxes boxes;
    Form1 form(state, serial, boxes);
    form.show();
    PortWatch watch(state, serial, boxes);
    FramePacer frames(form);
    Naps naps;

    std::uint8_t next = 0;
    std::set<QString> shown;
    QElapsedTimer clock;
    clock.start();
    int turns = 0;
    while (shown.size() < 6 && clock.elapsed() < 10000) {
        if (serial.Pending.size() < 1000)
            serial.Pending += Stream(next, 200);
        RunLoopTurn(state, serial, form, watch, frames, naps);
        ASSERT_GT(serial.InBufferCount(), 0) << "bytes wait at the end of every turn";
        shown.insert(ShownText(*form.Controls().rDb[0]));
        ++turns;
    }
    EXPECT_GE(shown.size(), 6u) << "the first data box showed " << shown.size() << " texts in " << turns
                                << " turns while bytes were waiting";
}

}  // namespace
}  // namespace ostrel

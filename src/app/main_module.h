// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "declarations.h"
#include "form1.h"
#include "message_boxes.h"
#include "port_watch.h"
#include "serial_component.h"

namespace ostrel {

// Ends the process with the given status: when the window is closed and
// when the port set-up fails beyond repair.
using ProgramEnd = std::function<void(int status)>;

// Reads the configuration (the first echoed line creates and loads the
// window, and opens the port; a set-up failure is told in its box), sets the start values and shows the
// window. Null when the configuration could not be read; end was called.
// portTool, when given, is how the operator runs ostrel-port, which the
// boxes about a missing configuration or device name.
std::unique_ptr<Form1> StartUp(Declarations& state, SerialComponent& serial, MessageBoxes& boxes, const ProgramEnd& end,
                               const QString& folder, const std::string& portTool = {});

class FramePacer;

// Receive, decode, show, and the service view while it is on; the boxes are
// written at the pacer's next frame.
void RunPass(Declarations& state, SerialComponent& serial, Form1& form, FramePacer& frames);

// Runs every pending window event; never waits.
void PumpPendingEvents();

// Under a stream of telegrams, what arrives before the next frame is shown
// in that frame anyway: with no bytes waiting and texts pending, the loop
// naps until the frame, answering window events only, the bytes gather in
// the port meanwhile and are
// taken in a few full passes instead of one wake-up each. A nap lasts no
// longer than it takes the stream seen in the nap before to bring
// NapBytes, and never less than ShortestNap: 4 ms of a pseudo-terminal at
// 400,000 telegrams a second are about 14 KB, which the operating system's
// buffers hold. NapBytes is half of what one read of a terminal takes (its
// 4 KB line buffer): what a nap gathered is then all in the port after it,
// and a nap that gathered more than one read takes is followed by a
// shorter one. A slow stream, a real line at any speed among them, naps
// until the frame. With nothing pending the loop sleeps until the next
// window event or byte from the port.
constexpr std::chrono::milliseconds ShortestNap{4};
constexpr qint64 NapBytes = 2 << 10;

class Naps {
public:
    std::chrono::nanoseconds Next(std::chrono::nanoseconds untilFrame) const { return std::min(untilFrame, longest_); }

    // Whether the last nap gathered bytes, and no more than a read takes in
    // the shortest nap: a stream is coming whose next bytes may be far off.
    bool SlowStream() const { return longest_ > ShortestNap && longest_ != std::chrono::nanoseconds::max(); }

    // A nap of this length gathered so many bytes.
    void Gathered(std::chrono::nanoseconds slept, qint64 bytes)
    {
        longest_ = bytes > 0 ? std::max<std::chrono::nanoseconds>(ShortestNap, slept * NapBytes / bytes)
                             : std::chrono::nanoseconds::max();
    }

private:
    std::chrono::nanoseconds longest_ = ShortestNap;
};

// One turn of the polling loop: a pass, the watch's look at the port, the
// boxes written when their frame is due, then the window's events.
void RunLoopTurn(Declarations& state, SerialComponent& serial, Form1& form, PortWatch& watch, FramePacer& frames,
                 Naps& naps);

// The polling loop; the program ends inside it when the window is closed.
// The boxes are written once per frame of the window's screen; between
// passes the watch tells a lost port and brings it back.
[[noreturn]] void RunLoop(Declarations& state, SerialComponent& serial, Form1& form, PortWatch& watch);

}  // namespace ostrel

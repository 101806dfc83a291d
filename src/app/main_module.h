#pragma once

#include <functional>
#include <memory>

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
// window, which opens the port), sets the start values and shows the
// window. Null when the configuration could not be read; end was called.
std::unique_ptr<Form1> StartUp(Declarations& state, SerialComponent& serial, MessageBoxes& boxes, const ProgramEnd& end,
                               const QString& folder);

class FramePacer;

// Receive, decode, show, and the service view while it is on; the boxes are
// written at the pacer's next frame.
void RunPass(Declarations& state, SerialComponent& serial, Form1& form, FramePacer& frames);

// Runs every pending window event; never sleeps.
void PumpPendingEvents();

// The polling loop; the program ends inside it when the window is closed.
// The boxes are written once per frame of the window's screen; between
// passes the watch tells a lost port and brings it back.
[[noreturn]] void RunLoop(Declarations& state, SerialComponent& serial, Form1& form, PortWatch& watch);

}  // namespace ostrel

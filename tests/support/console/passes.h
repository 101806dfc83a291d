// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>

#include "declarations.h"
#include "form1.h"
#include "frame_pacer.h"
#include "serial_component.h"

namespace ostrel::testing {

// Runs the program's loop pass by pass, each pass's frame written right
// after it and the window's events after that, until done() holds or within
// passed; returns whether done() held. Between passes, between() gets its
// turn: to feed the line or to let the far end catch up.
bool RunPassesUntil(
    Declarations& state, SerialComponent& serial, Form1& form, FramePacer& frames, const std::function<bool()>& done,
    std::chrono::milliseconds within, const std::function<void()>& between = [] {});

}  // namespace ostrel::testing

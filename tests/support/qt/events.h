// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "pty.h"

namespace ostrel::testing {

// Runs the Qt event loop, which is where QSerialPort takes in received bytes
// and hands over written ones, until done() holds or the time is up;
// returns done().
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs = 3000);
void PumpEventsFor(int milliseconds);

// What the console sent on the line, until count bytes are in or the time
// is up, with the event loop running meanwhile.
std::string ReadPumping(const Pty& line, std::size_t count,
                        std::chrono::milliseconds within = std::chrono::milliseconds(2000));

// Whatever the console has sent by now, after a short wait.
std::string DrainPumping(const Pty& line);

}  // namespace ostrel::testing

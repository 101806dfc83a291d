// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

#include "declarations.h"
#include "serial_component.h"

namespace ostrel {

struct StartupFailure {
    bool Fatal;  // false: a warning, start-up goes on; true: an error, then the program ends
    std::string Message;
    // Why, for the box's details and standard error: the device the port
    // number led to, the system's reason and the fix where one is known.
    std::string Detail;
};

// "No contact with COM-Port  1": what the operator is told of a port whose
// device cannot be reached, at start-up or when it goes away later.
std::string NoContactText(int port);

// The one line standard error gets: the message, then the detail.
std::string StartupFailureLine(const StartupFailure& failure);

// Gives the port its number, settings and line state from the shared state
// and opens it. The first write that fails ends the set-up; its failure is
// told as the message the window shows. portTool, when given, is how the
// operator runs ostrel-port, named where the port's device is missing.
std::optional<StartupFailure> OpenPort(SerialComponent& serial, const Declarations& state,
                                       const std::string& portTool = {});

// Closes the port; a failure to close is of no use to anyone at that point.
void ClosePort(SerialComponent& serial);

}  // namespace ostrel

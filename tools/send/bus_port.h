// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "declarations.h"
#include "result.h"
#include "serial_component.h"
#include "telegram.h"

// The bus of the current folder's port as the console opens it, for the
// tools that reach a bus folder: ostrel-send and ostrel-bridge.
namespace ostrel::bus {

// Which port, with which settings; what is not given comes from ostrel.INT.
struct PortChoice {
    std::optional<int> Port;
    std::optional<std::string> Settings;
};

// The port number and settings the console opens its port with: those
// ostrel.INT has set at its first line that is not a comment (the console
// opens its port there), unless the choice names them; with both named the
// file is not read. The rest of the state has the start values the console
// gives it. Why not, in one line, when the file cannot be read.
Result<Declarations> ChosenPort(const PortChoice& choice);

// Opens the port of the state with the console's set-up, its refusals
// included; the start-up failure in one line ("No contact with COM-Port  1:
// ./COM1 → ...").
Result<> OpenAsTheConsole(SerialComponent& serial, const Declarations& state);

// The same, and what the device had received before it was opened is
// dropped: it came while nobody owned the line, at times nobody can tell,
// and answers nothing sent from now on. For a component that can drop it:
// ostrel-send's over termios, ostrel-bridge's over QSerialPort.
template <typename Component>
Result<> Open(Component& serial, const Declarations& state)
{
    if (auto opened = OpenAsTheConsole(serial, state); !opened)
        return opened;
    serial.DiscardInput();
    return {};
}

// One telegram through the console's own sending: "not sent: COM-Port 1:
// WHY" when it did not go out whole.
Result<> Send(Declarations& state, SerialComponent& serial, std::uint8_t to, std::uint8_t from, std::uint8_t cmd,
              const std::array<std::uint8_t, wire::DataBytes>& data);

// "COM-Port 1 lost: ./COM1 → /dev/pts/3: Input/output error".
std::string LossText(int port, const PortLoss& loss);

}  // namespace ostrel::bus

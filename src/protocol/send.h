// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "declarations.h"
#include "serial_component.h"

namespace ostrel {

struct SendResult {
    enum class Outcome { Sent, SourceRefused, PortFailed };
    Outcome Result = Outcome::Sent;
    SerialStatus Port;  // the component's failure, with PortFailed

    bool Sent() const { return Result == Outcome::Sent; }
};

// Builds the telegram from TxTelegram and OwnAddress and writes its nine
// bytes to the port in one write. A source that is not a byte sends nothing.
SendResult SendTelegram(Declarations& state, SerialComponent& serial);

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>

#include "declarations.h"
#include "serial_component.h"

namespace ostrel {

// Runs every pending window event and returns at once; never sleeps.
using EventPump = std::function<void()>;

// Hears of each byte the framing drops, as it drops it; StringIndex is then
// the slot the next telegram will be framed into. ostrel-bridge publishes
// them as the line's noise; the console passes none.
using DroppedByte = std::function<void(std::uint8_t byte)>;

// Takes waiting bytes from the port into the receive ring, as many as the
// ring has free cells, and frames every start byte with the eight bytes
// after it into a free telegram string marked untreated. Bytes that cannot
// start a telegram are dropped one by one. Framing pauses while every slot
// waits for the decoder; what is left is framed, in order, on later calls.
void ReceiveBytes(Declarations& state, SerialComponent& serial, const EventPump& pumpEvents,
                  const DroppedByte& dropped = {});

// The unread bytes in the ring count as read, so framing starts clean with
// the next byte that arrives. For a port opened again after its device was
// lost: half a telegram from before must not be joined to bytes from after.
void ForgetUnreadBytes(Declarations& state);

}  // namespace ostrel

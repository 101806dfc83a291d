// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "declarations.h"

namespace ostrel {

// Puts part of the shared state at its start values and leaves the other fields untouched.
void SetStartValues(Declarations& state)
{
    state.OwnAddress = 1;
    state.OwnAddressFailed = false;
    state.RxWrite = 0;
    state.RxRead = 0;
    state.TelegramStrings = BlankSlots();
    // Records begin untreated by default; without this the first ShowTelegrams would write their
    // zero bytes into the boxes.
    for (auto& record : state.Telegrams)
        record.Treated = true;
    state.StringIndex = 0;
    state.ServiceMode = false;
}

}  // namespace ostrel

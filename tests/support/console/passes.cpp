// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "passes.h"

#include "main_module.h"

namespace ostrel::testing {

bool RunPassesUntil(Declarations& state, SerialComponent& serial, Form1& form, FramePacer& frames,
                    const std::function<bool()>& done, std::chrono::milliseconds within,
                    const std::function<void()>& between)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The condition is tested only after a pass, so with no time given the result is false even if
    // done() would already hold.
    while (std::chrono::steady_clock::now() < deadline) {
        RunPass(state, serial, form, frames);
        frames.Flush();
        PumpPendingEvents();
        // Tested after the events are handled, so done() sees their effects, and before between()
        // can change anything further.
        if (done())
            return true;
        between();
    }
    return false;
}

}  // namespace ostrel::testing

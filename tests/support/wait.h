// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>

namespace ostrel::testing {

// Asks done() every few milliseconds until it says yes (true) or within
// has passed (false): for what another process brings about in its time.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds within = std::chrono::seconds(10));

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <ostream>

#include "port_setup.h"
#include "settings_text.h"

// Readable failure output for the types these tests compare.
namespace ostrel {

inline void PrintTo(const StartupFailure& failure, std::ostream* out)
{
    *out << (failure.Fatal ? "fatal: " : "warning: ") << failure.Message;
}

inline void PrintTo(const LineSettings& settings, std::ostream* out) { *out << SettingsText(settings); }

}  // namespace ostrel

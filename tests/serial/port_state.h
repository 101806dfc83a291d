// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "declarations.h"

namespace ostrel::testing {

// The state as the configuration leaves it for the port: its number and
// its settings text.
inline Declarations StateFor(std::int32_t port, std::string settings = "9600,N,8,1")
{
    Declarations state;
    state.ComPort = port;
    state.ComSettings = std::move(settings);
    return state;
}

}  // namespace ostrel::testing

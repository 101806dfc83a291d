// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "mqtt_client.h"
#include "options.h"
#include "result.h"

namespace ostrel::bridge {

// What both roles give the broker: the first connection's time to be
// accepted, the time to hand over what waits at the end, and how long the
// broker keeps a session while its client is away: long enough for a
// restart of the broker, short enough that an operator end away for long
// does not get a flood of old telegrams when it comes back.
inline constexpr std::chrono::seconds FirstConnectionTime{10};
inline constexpr std::chrono::seconds FinishTime{2};
inline constexpr std::uint32_t SessionExpirySeconds = 60;

// "ostrel-bridge: LINE" on standard error.
void Tell(const std::string& line);

// The client of a role: the broker and TLS files of the options, the
// password from its file (its first line), and a client id that stays the
// same from run to run, so that the broker finds the session again:
// ostrel-bridge-HOST-BUS for a gateway, and the link's full path after it
// for an operator end.
Result<ClientSettings> ClientSettingsFor(const Options& opts, const std::string& bus, std::uint32_t sessionExpiry);

}  // namespace ostrel::bridge

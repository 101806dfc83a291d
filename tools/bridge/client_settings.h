// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "mqtt_client.h"
#include "options.h"
#include "result.h"

namespace ostrel::bridge {

// The client of a role: the broker and TLS files of the options, the
// password from its file (its first line), and a client id that stays the
// same from run to run, so that the broker finds the session again:
// ostrel-bridge-HOST-BUS for a gateway, and the link's full path after it
// for an operator end.
Result<ClientSettings> ClientSettingsFor(const Options& opts, const std::string& bus, std::uint32_t sessionExpiry);

}  // namespace ostrel::bridge

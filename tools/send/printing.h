// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "telegram.h"

namespace ostrel::send {

// "from 5 to 1 cmd 16 row-request data 1 2 3 4 checksum 67 ok" ("wrong"
// when the checksum fails), in the words a script's expect line uses.
std::string TelegramText(const wire::Bytes& t);

// The same as one JSON object: from, to, cmd, name (null when the code has
// none), data, checksum, checksum_ok.
std::string TelegramJson(const wire::Bytes& t);

}  // namespace ostrel::send

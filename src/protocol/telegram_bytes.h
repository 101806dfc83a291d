// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string_view>

#include "declarations.h"
#include "telegram.h"

namespace ostrel {

// The eight bytes after the start byte, as a slot holds them.
TelegramBytes ReadTelegramBytes(std::string_view eightBytes);

// The nine bytes on the wire, the start byte first, the checksum as stored.
wire::Bytes WireBytes(const TelegramBytes& t);

}  // namespace ostrel

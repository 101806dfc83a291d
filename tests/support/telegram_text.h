// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "telegram.h"

namespace ostrel::testing {

// Bytes as the serial component hands them over: one a character.
std::string Bytes(std::initializer_list<int> values);

// A telegram's nine bytes in that form, checksum included.
std::string WireString(const wire::Bytes& telegram);
std::string WireString(std::uint8_t dest, std::uint8_t source, std::uint8_t cmd,
                       std::array<std::uint8_t, wire::DataBytes> data = {});

// A telegram as the simulated node logs it: "55 04 01 FD 00 00 00 00 AD".
std::string LoggedHex(std::uint8_t dest, std::uint8_t source, std::uint8_t cmd,
                      std::array<std::uint8_t, wire::DataBytes> data = {});

}  // namespace ostrel::testing

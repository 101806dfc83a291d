// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace ostrel {

// The parity by its letter in a Settings text.
enum class Parity : char { None = 'N', Even = 'E', Odd = 'O', Mark = 'M', Space = 'S' };

enum class StopBits { One, OneAndHalf, Two };

// The line settings a Settings text stands for.
struct LineSettings {
    std::int32_t BaudRate = 9600;
    ostrel::Parity Parity = Parity::None;
    int DataBits = 8;  // 5 to 8
    ostrel::StopBits StopBits = StopBits::One;

    bool operator==(const LineSettings&) const = default;
};

// "baud,parity,data bits,stop bits", e.g. "9600,N,8,1": baud a positive whole
// number of digits only that fits 32 bits; parity one of N, E, O, M, S in
// either case; data bits 5 to 8; stop bits 1, 1.5 or 2. Blanks may stand
// around a field. Anything else is refused, naming the text and its first
// wrong field.
Result<LineSettings> ParseSettingsText(std::string_view text);

// "19200,E,7,2", as ostrel.INT writes the settings.
std::string SettingsText(const LineSettings& settings);

}  // namespace ostrel

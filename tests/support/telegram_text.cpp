// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "telegram_text.h"

#include "report.h"

namespace ostrel::testing {

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    // The cast keeps one byte a value: 0xFF becomes a single character, and a zero is stored like
    // the others without ending the string.
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Built from the iterator range, so zero bytes in the telegram are kept.
std::string WireString(const wire::Bytes& telegram) { return {telegram.begin(), telegram.end()}; }

std::string WireString(std::uint8_t dest, std::uint8_t source, std::uint8_t cmd,
                       std::array<std::uint8_t, wire::DataBytes> data)
{
    return WireString(wire::MakeTelegram(dest, source, cmd, data));
}

std::string LoggedHex(std::uint8_t dest, std::uint8_t source, std::uint8_t cmd,
                      std::array<std::uint8_t, wire::DataBytes> data)
{
    // Leaves the format to node::TelegramHex, so a change there carries over to the expected text.
    return node::TelegramHex(wire::MakeTelegram(dest, source, cmd, data));
}

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "report.h"

#include <cstdio>

namespace ostrel::node {

// Turns telegrams and running counts into the text the node prints, building each line as a
// returned string and leaving the printing to the caller.
std::string TelegramHex(const wire::Bytes& telegram)
{
    std::string text;
    for (std::uint8_t b : telegram) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", b);
        text += hex;
    }
    return text;
}

std::string TelegramLine(double seconds, Way way, const wire::Bytes& telegram)
{
    // Indexed by the value of Way, so the order must follow the enum; three characters each keep
    // the hex column aligned.
    static constexpr const char* Names[] = {"in ", "out", "bad"};
    char head[32];
    std::snprintf(head, sizeof head, "%8.3f %s ", seconds, Names[static_cast<int>(way)]);
    return head + TelegramHex(telegram);
}

std::string SummaryLine(const Tally& t)
{
    return "ostrel-node: telegrams in " + std::to_string(t.In) + ", out " + std::to_string(t.Out) + ", bad "
        + std::to_string(t.Bad) + ", foreign " + std::to_string(t.Foreign) + ", noise " + std::to_string(t.Noise);
}

}  // namespace ostrel::node

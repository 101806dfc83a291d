// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>

#include "telegram.h"

namespace ostrel::node {

// The lines scripts and tests read; the format is part of --help.

enum class Way { In, Out, Bad };

struct Tally {
    std::uint64_t In = 0;
    std::uint64_t Out = 0;
    std::uint64_t Bad = 0;
    std::uint64_t Foreign = 0;
    std::uint64_t Noise = 0;
};

// "55 04 01 FD 00 00 00 00 AD"
std::string TelegramHex(const wire::Bytes& telegram);

// "   1.234 in  55 04 01 FD 00 00 00 00 AD"
std::string TelegramLine(double seconds, Way way, const wire::Bytes& telegram);

// "ostrel-node: telegrams in 1, out 1, bad 0, foreign 0, noise 0"
std::string SummaryLine(const Tally& tally);

}  // namespace ostrel::node

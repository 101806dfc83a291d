// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "output.h"

#include <cstdio>

namespace ostrel::node {

void Say(const std::string& line) { std::printf("%s\n", line.c_str()); }

}  // namespace ostrel::node

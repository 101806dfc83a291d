// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdio>
#include <cstdlib>

namespace ostrel::fuzz {

// A broken invariant: says which, then crashes so the fuzzer keeps the input.
inline void Require(bool holds, const char* target, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

}  // namespace ostrel::fuzz

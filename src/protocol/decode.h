// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "declarations.h"

namespace ostrel {

// Decodes every untreated telegram string into a free record, with its
// checksum and addressing flags, and marks the string treated. Records for
// this station stay untreated until they are shown.
void DecodeTelegrams(Declarations& state);

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "telegram.h"

namespace ostrel::bridge {

// Whether a telegram answers a command the gateway put on the line, as the
// node firmware answers: from the command's destination to its source, the
// checksum right, and the command a node answers it with: a row write
// (144 + r) by its row read back (16 + r), every other command by itself.
bool Answers(const wire::Bytes& command, const wire::Bytes& telegram);

}  // namespace ostrel::bridge

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "telegram.h"

namespace ostrel::bridge {

// Whether a telegram answers a command the gateway put on the line, as
// ostrel-send takes an answer: from the command's destination to its
// source, the checksum right, and the command the bus answers it with
// (wire::AnswerCommand: a row write by its row's request, every other
// command by itself).
bool Answers(const wire::Bytes& command, const wire::Bytes& telegram);

}  // namespace ostrel::bridge

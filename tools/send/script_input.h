// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "result.h"

namespace ostrel::send {

// The text of a script file, or of standard input for "-", read whole
// while the ending signals are let in (ending_signals.h): a pipe left open
// or a FIFO nobody writes can keep it waiting for ever, and an ending
// signal ends it then. At most one byte past MaximumScriptSize is read, so
// that an endless input is refused.
Result<std::string> ReadScript(const std::string& name);

}  // namespace ostrel::send

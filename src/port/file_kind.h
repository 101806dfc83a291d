// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>

namespace ostrel {

// What kind of file a mode says, in the words every refusal of a path
// uses: "a FIFO (named pipe)", "a character device", "a folder", ..., "a
// regular file".
std::string FileKind(mode_t mode);

}  // namespace ostrel

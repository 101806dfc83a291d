// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program_beside.h"

namespace ostrel {

// The command-line tools are built for Linux only; on Windows none is
// installed beside the console for its boxes to name.
std::string CommandBeside(const std::filesystem::path&, std::string_view) { return {}; }

std::filesystem::path ThisProgramsFolder() { return {}; }

}  // namespace ostrel

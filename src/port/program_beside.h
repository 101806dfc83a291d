// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel {

// How a user starts the program of that name installed beside another, in
// the same folder: its bare name when the PATH of this process finds that
// very file first, else its full path (a build folder, a root of its own);
// empty when there is no such program there.
std::string CommandBeside(const std::filesystem::path& folder, std::string_view program);

// The folder of the program this process runs; empty when it cannot be told.
std::filesystem::path ThisProgramsFolder();

}  // namespace ostrel

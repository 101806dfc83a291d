// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>

namespace ostrel::cli {

// A file of the project that a tool uses or names (a firmware image, the
// Wireshark dissector). The program in the build folder has the build's
// own; an installed one the file installed with it, found by the way from
// the program's folder to it (installed, relative), so that a package
// unpacked under any root finds its own.
std::filesystem::path BuiltOrInstalled(const std::filesystem::path& program, const std::filesystem::path& buildFolder,
                                       const std::filesystem::path& built, const std::filesystem::path& installed);

// The same for the running program; the built file when where the program
// is cannot be read.
std::filesystem::path BuiltOrInstalled(const std::filesystem::path& buildFolder, const std::filesystem::path& built,
                                       const std::filesystem::path& installed);

}  // namespace ostrel::cli

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>

namespace ostrel::avrbus {

// The firmware image a plain `ostrel-avrbus` runs. The program in the build
// folder runs that build's image; an installed one runs the image installed
// beside it, found from where the program is, so that a package unpacked
// under any root finds its own.
std::filesystem::path DefaultFirmware(const std::filesystem::path& program, const std::filesystem::path& buildFolder,
                                      const std::filesystem::path& builtImage,
                                      const std::filesystem::path& installedImage);

// DefaultFirmware for the running program and what this build knows.
std::filesystem::path DefaultFirmware();

}  // namespace ostrel::avrbus

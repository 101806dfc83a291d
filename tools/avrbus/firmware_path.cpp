// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "firmware_path.h"

#include "project_file.h"

namespace ostrel::avrbus {

namespace fs = std::filesystem;

// Leaves the choice between the built and the installed image to cli::BuiltOrInstalled: one
// overload passes on the paths it is given, the other the build's own macros, without a program
// path.
fs::path DefaultFirmware(const fs::path& program, const fs::path& buildFolder, const fs::path& builtImage,
                         const fs::path& installedImage)
{
    return cli::BuiltOrInstalled(program, buildFolder, builtImage, installedImage);
}

fs::path DefaultFirmware()
{
    return cli::BuiltOrInstalled(OSTREL_AVRBUS_BUILD_FOLDER, OSTREL_AVRBUS_FIRMWARE, OSTREL_AVRBUS_INSTALLED_FIRMWARE);
}

}  // namespace ostrel::avrbus

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "firmware_path.h"

#include <system_error>

namespace ostrel::avrbus {

namespace fs = std::filesystem;

// Symbolic links are resolved in both folders before they are compared, so starting the built
// program through a link still selects the build's image.
fs::path DefaultFirmware(const fs::path& program, const fs::path& buildFolder, const fs::path& builtImage,
                         const fs::path& installedImage)
{
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(program, error).parent_path();
    if (error || folder == fs::weakly_canonical(buildFolder, error))
        return builtImage;
    // For a program in /usr/bin, an installed image of ../share/x gives /usr/share/x.
    return (folder / installedImage).lexically_normal();
}

fs::path DefaultFirmware()
{
    std::error_code error;
    // On Linux this link names the running executable, however it was called.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return OSTREL_AVRBUS_FIRMWARE;
    return DefaultFirmware(program, OSTREL_AVRBUS_BUILD_FOLDER, OSTREL_AVRBUS_FIRMWARE,
                           OSTREL_AVRBUS_INSTALLED_FIRMWARE);
}

}  // namespace ostrel::avrbus

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "project_file.h"

#include <system_error>

namespace ostrel::cli {

namespace fs = std::filesystem;

// Chooses between the build's copy of a file and the installed one by comparing the program's
// folder, symlinks resolved, with the build folder. The shorter overload finds the running program
// through /proc/self/exe and passes it on.
fs::path BuiltOrInstalled(const fs::path& program, const fs::path& buildFolder, const fs::path& built,
                          const fs::path& installed)
{
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(program, error).parent_path();
    if (error || folder == fs::weakly_canonical(buildFolder, error))
        return built;
    // Folder /usr/bin with ../share/x gives /usr/share/x; the path is normalised as text, without
    // checking that the file exists.
    return (folder / installed).lexically_normal();
}

fs::path BuiltOrInstalled(const fs::path& buildFolder, const fs::path& built, const fs::path& installed)
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return built;
    return BuiltOrInstalled(program, buildFolder, built, installed);
}

}  // namespace ostrel::cli

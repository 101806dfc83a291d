// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program_beside.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace ostrel {

namespace {

bool IsProgram(const fs::path& file)
{
    // With an error code to fill, a missing or unreachable path counts as no program instead of
    // throwing.
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
#ifdef _WIN32
    return true;
#else
    return ::access(file.c_str(), X_OK) == 0;
#endif
}

// The file a shell would run for the bare name.
fs::path OnPath(std::string_view program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
#ifdef _WIN32
    const char separator = ';';
#else
    const char separator = ':';
#endif
    for (std::string folder; std::getline(folders, folder, separator);) {
        // An empty PATH entry means the current folder: "/usr/bin::/bin" looks in "." second.
        fs::path file = fs::path(folder.empty() ? "." : folder) / program;
        if (IsProgram(file))
            return file;
    }
    return {};
}

}  // namespace

// Gives the bare name when the PATH search ends at this very file, otherwise its absolute path;
// empty when the folder is empty or holds no such program.
std::string CommandBeside(const fs::path& folder, std::string_view program)
{
    const fs::path beside = folder / program;
    if (folder.empty() || !IsProgram(beside))
        return {};
    std::error_code error;
    const fs::path found = OnPath(program);
    // Compares the files themselves, not their paths, so a link on PATH to the same program
    // counts; a failed comparison falls through to the full path.
    if (!found.empty() && fs::equivalent(found, beside, error))
        return std::string(program);
    return fs::absolute(beside, error).lexically_normal().string();
}

fs::path ThisProgramsFolder()
{
#ifdef _WIN32
    return {};
#else
    std::error_code error;
    // A link that cannot be read gives an empty folder, which CommandBeside answers with an empty
    // command.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
#endif
}

}  // namespace ostrel

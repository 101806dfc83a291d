// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program_beside.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace ostrel {

namespace {

// Works out the command that starts a program lying in a given folder. CommandBeside requires an
// executable file there, then walks PATH and gives the bare name only when the first match is that
// same file. A folder can pass the X_OK test too, so only regular files count as programs.
bool IsProgram(const fs::path& file)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    return ::access(file.c_str(), X_OK) == 0;
}

// The file a shell would run for the bare name.
fs::path OnPath(std::string_view program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    const char separator = ':';
    for (std::string folder; std::getline(folders, folder, separator);) {
        // An empty entry, as in /usr/bin::/bin, stands for the current folder.
        fs::path file = fs::path(folder.empty() ? "." : folder) / program;
        if (IsProgram(file))
            return file;
    }
    return {};
}

}  // namespace

std::string CommandBeside(const fs::path& folder, std::string_view program)
{
    const fs::path beside = folder / program;
    if (folder.empty() || !IsProgram(beside))
        return {};
    std::error_code error;
    const fs::path found = OnPath(program);
    // equivalent compares the files themselves, so a link on PATH to this program still counts;
    // when it fails it gives false and the full path is used.
    if (!found.empty() && fs::equivalent(found, beside, error))
        return std::string(program);
    return fs::absolute(beside, error).lexically_normal().string();
}

fs::path ThisProgramsFolder()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ostrel::testing {

// Reads files, splits text and makes folders that vanish with their object; WorkFolder also
// changes the current directory, which the whole process shares, so nested ones must end in
// reverse order.
std::string FileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // An empty line is kept, and a last line feed adds none: "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TempFolder::TempFolder()
{
    // mkdtemp() writes the chosen name over the six X in place, so the pattern must be a
    // modifiable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& name, std::string_view content) const
{
    std::ofstream file(path_ / name, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file)
        throw std::runtime_error("cannot write " + (path_ / name).string());
}

void TempFolder::Link(const std::string& name, const std::filesystem::path& target) const
{
    std::filesystem::create_symlink(target, path_ / name);
}

WorkFolder::WorkFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(Path()); }

// Runs before ~TempFolder(), so the process has left the folder when it is removed; the error code
// keeps a vanished previous_ from throwing out of a destructor.
WorkFolder::~WorkFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The README's map of the tree, in its "Source layout" tables, against the
// tree itself: a folder moved, added or removed without the map following
// would send a newcomer to the wrong place.

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace ostrel::readme {
namespace {

namespace fs = std::filesystem;

const fs::path Source = OSTREL_SOURCE;

// The paths in backquotes in the first cell of each table row of the
// section, each without a trailing slash.
std::set<std::string> MappedPaths(const std::string& readme)
{
    const auto start = readme.find("\n## Source layout\n");
    const auto end = readme.find("\n## ", start + 1);
    std::istringstream section(readme.substr(start, end - start));
    const std::regex path("`([A-Za-z0-9_./-]+)`");
    std::set<std::string> paths;
    for (std::string line; std::getline(section, line);) {
        if (!line.starts_with("| "))
            continue;
        const std::string cell = line.substr(0, line.find(" |", 1));
        for (std::sregex_iterator it(cell.begin(), cell.end(), path), last; it != last; ++it) {
            std::string found = (*it)[1];
            if (found.ends_with('/'))
                found.pop_back();
            paths.insert(found);
        }
    }
    return paths;
}

// The top-level folders .gitignore keeps out of the tree (/build/,
// /build-*/): build folders, not the project's.
std::vector<std::string> IgnoredFolders()
{
    std::istringstream ignore(testing::FileText(Source / ".gitignore"));
    std::vector<std::string> patterns;
    for (std::string line; std::getline(ignore, line);) {
        if (line.size() > 2 && line.starts_with('/') && line.ends_with('/'))
            patterns.push_back(line.substr(1, line.size() - 2));
    }
    return patterns;
}

bool Ignored(const std::string& name, const std::vector<std::string>& patterns)
{
    for (const auto& pattern : patterns) {
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
    }
    return false;
}

// The top-level folders of the project, without hidden and build folders.
std::vector<std::string> TopFolders()
{
    const auto ignored = IgnoredFolders();
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(Source)) {
        const std::string name = entry.path().filename();
        if (entry.is_directory() && !name.starts_with('.') && !Ignored(name, ignored))
            folders.push_back(name);
    }
    return folders;
}

// What a newcomer meets in the tree: the top-level folders, and what lies
// in src/, tools/ and utils/, as paths from the top.
std::vector<std::string> TreeEntries()
{
    std::vector<std::string> entries = TopFolders();
    for (const std::string folder : {"src", "tools", "utils"}) {
        for (const auto& entry : fs::directory_iterator(Source / folder)) {
            if (entry.path().filename() != "CMakeLists.txt")
                entries.push_back(entry.path().lexically_relative(Source).string());
        }
    }
    return entries;
}

// An entry is mapped when the map names it or something inside it.
bool Mapped(const std::string& entry, const std::set<std::string>& paths)
{
    return std::ranges::any_of(paths, [&](const std::string& path) {
        return path == entry || (path.starts_with(entry) && path[entry.size()] == '/');
    });
}

TEST(ReadmeFolderMap, NamesEveryFolderOfTheTreeAndNoneThatIsGone)
{
    const auto paths = MappedPaths(testing::FileText(Source / "README.md"));
    ASSERT_FALSE(paths.empty()) << "README.md has no tables under \"## Source layout\"";
    for (const auto& entry : TreeEntries())
        EXPECT_TRUE(Mapped(entry, paths)) << entry << " is not in README.md's map";
    for (const auto& path : paths)
        EXPECT_TRUE(fs::exists(Source / path)) << "README.md's map names " << path << ", which is not there";
}

}  // namespace
}  // namespace ostrel::readme

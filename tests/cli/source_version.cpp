// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "source_version.h"

#include <regex>

#include "temp_folder.h"

namespace ostrel::testing {

// Returns the digits and dots after "project(ostrel VERSION" in the source tree's top
// CMakeLists.txt, or an empty string when the text has no match.
std::string SourceVersion()
{
    const std::string text = FileText(std::string(OSTREL_SOURCE_DIR) + "/CMakeLists.txt");
    static const std::regex Project(R"(project\(\s*ostrel\s+VERSION\s+([0-9.]+))");
    std::smatch m;
    return std::regex_search(text, m, Project) ? m[1].str() : std::string();
}

}  // namespace ostrel::testing

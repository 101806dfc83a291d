// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ostrel::testing {

// The version as the top CMakeLists.txt of the source tree sets it, read
// from the file when the test runs: not through the build's PROJECT_VERSION,
// which a nested project() would leave empty.
std::string SourceVersion();

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "system_root.h"

#include <cstdlib>

namespace ostrel {

// Reads the variable at each call and joins by plain concatenation: root "/tmp/r" turns
// "/dev/serial" into "/tmp/r/dev/serial"; empty counts as unset.
std::string SystemPath(std::string_view path)
{
    const char* root = std::getenv("OSTREL_SYSTEM_ROOT");
    if (root == nullptr || *root == '\0')
        return std::string(path);
    return std::string(root) + std::string(path);
}

}  // namespace ostrel

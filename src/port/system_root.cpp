// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "system_root.h"

#include <cstdlib>

namespace ostrel {

// Moves a system path under a substitute root: with /tmp/t, /sys/class becomes /tmp/t/sys/class.
// relative_path drops the leading slash, as joining an absolute path would discard the root.
std::filesystem::path SystemPath(const std::filesystem::path& path)
{
    const char* root = std::getenv("OSTREL_SYSTEM_ROOT");
    if (root == nullptr || *root == '\0')
        return path;
    return std::filesystem::path(root) / path.relative_path();
}

}  // namespace ostrel

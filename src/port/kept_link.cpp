// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kept_link.h"

#include <system_error>

namespace ostrel {

namespace fs = std::filesystem;

// Names the place beside a link where the displaced one is kept, and words how to restore it when
// it is still there.
fs::path KeptLink(const fs::path& link) { return fs::path(link).concat(".before-ostrel-tap"); }

std::string KeptLinkNote(const fs::path& entry)
{
    std::error_code error;
    const fs::path kept = KeptLink(entry);
    // The kept entry itself is tested, not its target, so a dangling link still gets the note.
    if (!fs::is_symlink(kept, error))
        return {};
    const std::string name = entry.filename().string();
    const std::string keptName = kept.filename().string();
    return "; " + keptName + " beside it is the link that was there (→ " + fs::read_symlink(kept, error).string()
        + "), kept by an ostrel-tap that did not end: ostrel-tap " + name + " puts it back, as does mv " + keptName
        + " " + name;
}

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>

namespace ostrel {

// While ostrel-tap stands in for a bus folder's COMn link, the link that
// was there is kept beside it under this name ("COM1.before-ostrel-tap"),
// to be put back when the tap ends. A tap that was killed leaves it there.
std::filesystem::path KeptLink(const std::filesystem::path& link);

// For a port that could not be opened through entry: how to put back the
// link a tap that did not end kept beside it, to follow the reason; empty
// when there is none. The console tells it and leaves the folder as it is.
std::string KeptLinkNote(const std::filesystem::path& entry);

}  // namespace ostrel

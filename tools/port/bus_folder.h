// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "choice.h"
#include "result.h"

namespace ostrel::port {

// What a folder holds in the places a bus folder's files go: "" when
// neither is there, else "DIR/COM1 is there already, a link to ..." for
// each.
std::string InTheWay(const std::filesystem::path& folder);

// The ostrel.INT of a bus folder: a comment line naming the device, then
// the port line, each ended by CR LF.
std::string ConfigurationText(const SerialDevice& device, const std::string& settings);

// Makes the folder (and the folders above it that are missing) with COM1,
// a link to linkTo, and ostrel.INT. On a failure whatever it made is taken
// away again.
Result<> MakeBusFolder(const std::filesystem::path& folder, const std::string& linkTo,
                       const std::string& configuration);

// ostrel-port folder: the exit status.
int Folder(const Options& o);

}  // namespace ostrel::port

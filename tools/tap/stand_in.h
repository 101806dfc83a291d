// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "result.h"

namespace ostrel::tap {

// The tap's link to its pseudo-terminal, in the place of the link that
// was there (a bus folder's COM1 to the adapter, say). That one is kept
// beside it as KeptLink(path) (kept_link.h), a second name of the same
// link made before the switch; the tap's link takes its place in one
// rename(2), and the kept one is renamed back at the end. At every moment,
// a SIGKILL or a power cut included, the folder holds the link that was
// there under one name or both. A tap that did not end leaves the kept
// one; Recover, at the next tap's start, puts it back.
class StandIn {
public:
    // Mends what a tap that did not end left at path: the kept link put
    // back where the tap's dead link is, or where nothing is. What to say
    // about it, empty when there was nothing to mend; a failure when the
    // kept link is there beside something it cannot tell is dead (another
    // tap that runs, or a link changed since), which is left alone.
    static Result<std::string> Recover(const std::filesystem::path& path);

    // A link at path to device; a link already there is kept, anything
    // else is left alone and refused.
    static Result<StandIn> Take(const std::filesystem::path& path, const std::string& device);

    StandIn(StandIn&& other) noexcept;
    StandIn& operator=(StandIn&&) = delete;
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    ~StandIn();

    // Puts the kept link back, or removes the tap's where none was kept;
    // a link someone changed meanwhile stays, and the kept one beside it.
    void PutBack();

private:
    void PutKeptBack(const std::filesystem::path& path) const;

    StandIn(std::filesystem::path path, std::string device, bool kept)
        : path_(std::move(path)), device_(std::move(device)), kept_(kept)
    {
    }

    std::filesystem::path path_;  // empty once put back
    std::string device_;
    bool kept_;
};

}  // namespace ostrel::tap

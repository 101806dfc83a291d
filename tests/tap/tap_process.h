// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>

#include "child.h"
#include "temp_folder.h"
#include "wait.h"

namespace ostrel::testing {

// How long the tap's tests wait for what the tap does.
inline constexpr std::chrono::seconds Deadline{10};

// The built tap, its standard output and error in files of its folder.
class TapProcess {
public:
    // out: where standard output goes, by default tap.out in folder.
    TapProcess(const std::filesystem::path& folder, std::vector<std::string> args, std::filesystem::path out = {})
        : out_(out.empty() ? folder / "tap.out" : std::move(out)), err_(folder / "tap.err"),
          child_(Launch{Argv(std::move(args)), EnvironmentWith({}), folder, out_, err_})
    {
    }

    std::string Out() const { return FileText(out_); }
    std::string Errors() const { return FileText(err_); }
    bool SaysOnError(const std::string& text, std::chrono::milliseconds within = Deadline) const
    {
        return WaitUntil([&] { return Errors().find(text) != std::string::npos; }, within);
    }
    bool Ready() const { return SaysOnError(", line at "); }
    std::optional<int> End(int signal = SIGINT)
    {
        child_.Signal(signal);
        return child_.WaitForExit(Deadline);
    }
    std::optional<int> Exit() { return child_.WaitForExit(Deadline); }

private:
    static std::vector<std::string> Argv(std::vector<std::string> args)
    {
        args.insert(args.begin(), OSTREL_TAP_PATH);
        return args;
    }

    std::filesystem::path out_;
    std::filesystem::path err_;
    Child child_;
};

}  // namespace ostrel::testing

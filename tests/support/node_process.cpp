// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "node_process.h"

#include "temp_folder.h"

#include <signal.h>

#include <thread>

namespace ostrel::testing {

namespace {

// The program's path goes first, as argv[0], which Spawn also uses to find it.
std::vector<std::string> Argv(const std::filesystem::path& program, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

std::vector<std::string> BehindLink(const std::filesystem::path& link, const std::vector<std::string>& options)
{
    std::vector<std::string> args{"--link", link.string()};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

// child_ is started from logPath_ and errorPath_, so both must stay declared before it in the
// class. EnvironmentWith({}) hands on the test's environment unchanged.
NodeProcess::NodeProcess(const std::filesystem::path& program, const std::filesystem::path& folder,
                         const std::vector<std::string>& args)
    : program_(program.filename().string()), logPath_(folder / "node.log"), errorPath_(folder / "node.err"),
      child_(Launch{Argv(program, args), EnvironmentWith({}), folder, logPath_, errorPath_})
{
}

std::string NodeProcess::Log() const { return FileText(logPath_); }

std::string NodeProcess::Errors() const { return FileText(errorPath_); }

std::vector<std::string> NodeProcess::LogLines() const { return Lines(Log()); }

// Reads the whole log anew every 5 ms. The check comes before the clock, so even a limit of 0
// looks once.
bool NodeProcess::WaitForLine(const std::string& text, std::chrono::milliseconds within) const
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    do {
        for (const std::string& line : LogLines())
            if (line.find(text) != std::string::npos)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

::testing::AssertionResult NodeProcess::Ready(std::chrono::milliseconds within) const
{
    // Stopping at "node" lets the same text match both "node 4 on" and "nodes 4,5 on"; program_ is
    // the bare file name, without its folder.
    if (WaitForLine(program_ + ": node", within))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no ready line from " << program_ << "; stdout: " << Log()
                                         << " stderr: " << Errors();
}

std::optional<int> NodeProcess::Wait(std::chrono::milliseconds within) { return child_.WaitForExit(within); }

std::optional<int> NodeProcess::Terminate(std::chrono::milliseconds within)
{
    // A stopped process keeps SIGTERM pending. Sending SIGCONT second means the request to end is
    // already there when it resumes.
    child_.Signal(SIGTERM);
    child_.Signal(SIGCONT);
    return child_.WaitForExit(within);
}

}  // namespace ostrel::testing

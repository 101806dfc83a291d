/*
 * Runs the node program as a child process, sends its stdout and stderr to two files in the given
 * folder, and reads those files afresh for each question about its output. The methods share pid_:
 * it is positive while a child still has to be reaped and -1 when there is none, which is how
 * Wait, Terminate and the destructor know whether there is a process to act on. A timeout leaves
 * pid_ set, so a later call can still reap the child.
 */
#include "node_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace ostrel::testing {

namespace {

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

NodeProcess::NodeProcess(const std::filesystem::path& folder, const std::vector<std::string>& args)
    : logPath_(folder / "node.log"), errorPath_(folder / "node.err")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC gives a later node in the same folder an empty log, so WaitForLine can't match a
    // line of an earlier run.
    posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(OSTREL_NODE_PATH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    started_ = posix_spawn(&pid_, OSTREL_NODE_PATH, &actions, nullptr, argv.data(), environ) == 0;
    // A failed spawn leaves the pid unspecified, and the destructor must not kill whatever process
    // it might name.
    if (!started_)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

NodeProcess::~NodeProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string NodeProcess::Log() const { return ReadWhole(logPath_); }

std::string NodeProcess::Errors() const { return ReadWhole(errorPath_); }

std::vector<std::string> NodeProcess::LogLines() const
{
    std::vector<std::string> lines;
    std::istringstream log(Log());
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

bool NodeProcess::WaitForLine(const std::string& text, std::chrono::milliseconds within) const
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The log is read at least once, even when the time allowed is zero.
    do {
        for (const std::string& line : LogLines())
            if (line.find(text) != std::string::npos)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::optional<int> NodeProcess::Wait(std::chrono::milliseconds within)
{
    if (pid_ <= 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + within;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    // A node ended by a signal reports as in a shell: SIGTERM is 15, so the result is 128 + 15 =
    // 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> NodeProcess::Terminate(std::chrono::milliseconds within)
{
    if (pid_ <= 0)
        return std::nullopt;
    ::kill(pid_, SIGTERM);
    return Wait(within);
}

}  // namespace ostrel::testing

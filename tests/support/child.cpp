// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

// Starts programs with posix_spawnp, follows them to their end and reads their signal sets from
// /proc. Both ways of starting, the lasting Child and the one-shot Run, queue their redirections
// in a FileActions and hand it to Spawn, which adds folder, environment and process group. A
// Child's state is pid_ and status_: Reap fills status_ once the process has ended, and signals go
// out only while it is empty. Run drains both pipes through Pipes before it collects the exit
// status.
extern char** environ;

namespace ostrel::testing {

namespace {

using Clock = std::chrono::steady_clock;

// An entry without "=" is its own name, since find then gives npos and substr takes the whole
// string.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The pointers borrow the strings' own buffers, so the strings must outlive the result and stay
// unchanged. The closing null is how exec finds the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const auto& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// An exit code comes back as it is; a death by SIGKILL (9) becomes 128 + 9 = 137.
int StatusOf(int wait) { return WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait); }

class FileActions {
public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class Attributes {
public:
    explicit Attributes(bool ownProcessGroup)
    {
        ::posix_spawnattr_init(&attributes_);
        // Group 0 means a group whose id is the child's own pid, which is what lets SignalGroup
        // address it as -pid_.
        if (ownProcessGroup) {
            ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
            ::posix_spawnattr_setpgroup(&attributes_, 0);
        }
    }
    ~Attributes() { ::posix_spawnattr_destroy(&attributes_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Argv must hold at least the program's name.
pid_t Spawn(const Launch& launch, FileActions& actions)
{
    // File actions run in the order they were added, so the change of folder comes after the
    // caller's opens: relative output paths count from the test's folder, a relative program path
    // from the new one.
    if (!launch.Folder.empty())
        ::posix_spawn_file_actions_addchdir_np(actions.Get(), launch.Folder.c_str());
    const auto argv = Pointers(launch.Argv);
    const auto envp = Pointers(launch.Variables);
    const Attributes attributes(launch.OwnProcessGroup);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], actions.Get(), attributes.Get(), argv.data(), envp.data());
    // posix_spawnp returns its error number instead of setting errno.
    if (error != 0)
        throw std::runtime_error("cannot start " + launch.Argv[0] + ": " + std::strerror(error));
    return pid;
}

}  // namespace

// With the changes "A=1" and "B", inherited entries named A and B are both dropped, then only
// "A=1" is appended, as "B" has no "=".
Environment EnvironmentWith(const std::vector<std::string>& changes)
{
    Environment result;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || NameOf(change) == NameOf(entry);
        if (!replaced)
            result.push_back(entry);
    }
    for (const auto& change : changes)
        if (change.find('=') != std::string::npos)
            result.push_back(change);
    return result;
}

// Both sets stay 0 if the status file cannot be read, for instance because the process is gone.
SignalSets SignalSetsOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    SignalSets sets;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0)
            sets.Blocked = std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("SigCgt:", 0) == 0)
            sets.Caught = std::stoull(line.substr(7), nullptr, 16);
    }
    return sets;
}

std::uint64_t EndingSignalSet()
{
    // Signal n sits at bit n - 1, so SIGHUP (1), SIGINT (2) and SIGTERM (15) give 0x4003.
    const auto bit = [](int signal) { return std::uint64_t{1} << (signal - 1); };
    return bit(SIGINT) | bit(SIGTERM) | bit(SIGHUP);
}

Child::Child(const Launch& launch)
{
    FileActions actions;
    if (launch.Input >= 0)
        ::posix_spawn_file_actions_adddup2(actions.Get(), launch.Input, 0);
    else
        ::posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    // Without O_TRUNC, text already in the file stays and new output goes after it.
    const std::string output = launch.Output.empty() ? std::string("/dev/null") : launch.Output.string();
    ::posix_spawn_file_actions_addopen(actions.Get(), 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // This copies fd 1 as it is by then, so it has to come after the action that opens stdout.
    if (launch.Errors.empty())
        ::posix_spawn_file_actions_adddup2(actions.Get(), 1, 2);
    else
        ::posix_spawn_file_actions_addopen(actions.Get(), 2, launch.Errors.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                           0644);
    if (launch.Descriptor3 >= 0)
        ::posix_spawn_file_actions_adddup2(actions.Get(), launch.Descriptor3, 3);
    pid_ = Spawn(launch, actions);
}

Child::~Child()
{
    // Once status_ is set the pid has been given back to the system and may name another process,
    // so it must not be signalled any more.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        // Waits without WNOHANG, so no zombie remains.
        Reap(0);
    }
}

// With WNOHANG, waitpid returns 0 while the child still runs, which gives false and leaves status_
// empty. Call it only while status_ is empty, since a pid can be collected just once.
bool Child::Reap(int options)
{
    int wait = 0;
    pid_t r;
    do
        r = ::waitpid(pid_, &wait, options);
    while (r < 0 && errno == EINTR);
    if (r != pid_)
        return false;
    status_ = StatusOf(wait);
    return true;
}

bool Child::Running() { return !status_ && !Reap(WNOHANG); }

void Child::Signal(int signal)
{
    // Running collects a child that has ended. One that ends right after this check stays a zombie
    // and keeps its pid, so the signal cannot reach a stranger.
    if (Running())
        ::kill(pid_, signal);
}

void Child::SignalGroup(int signal)
{
    if (Running())
        ::kill(-pid_, signal);
}

std::optional<int> Child::WaitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    // Running is asked before the clock, so a limit of 0 still checks once and an exit during the
    // last sleep is still noticed.
    while (Running() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return status_;
}

namespace {

// The read ends of a child's stdout and stderr, read into texts as they come.
class Pipes {
public:
    // Keeps pointers to both texts, which must outlive this object.
    Pipes(std::string& out, std::string& err) : texts_{&out, &err} { }
    Pipes(const Pipes&) = delete;
    Pipes& operator=(const Pipes&) = delete;
    ~Pipes()
    {
        for (const auto& f : fds_)
            if (f.fd >= 0)
                ::close(f.fd);
    }

    // Takes over the descriptor, to be closed at its end or in the destructor. Both slots must be
    // filled before ReadToEnd, because open_ starts at 2.
    void Watch(std::size_t i, int fd) { fds_[i] = {fd, POLLIN, 0}; }

    // Reads until both ends closed; false if the deadline came first.
    bool ReadToEnd(Clock::time_point deadline)
    {
        while (open_ > 0) {
            // Rounded down to whole milliseconds, so less than one left counts as late.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            if (::poll(fds_.data(), fds_.size(), static_cast<int>(left)) < 0 && errno != EINTR)
                return true;
            for (std::size_t i = 0; i < fds_.size(); ++i)
                ReadSome(i);
        }
        return true;
    }

private:
    void ReadSome(std::size_t i)
    {
        // A closed write end with nothing left to read may report POLLHUP alone; the read then
        // returns 0 and the slot is closed.
        if (fds_[i].fd < 0 || !(fds_[i].revents & (POLLIN | POLLHUP | POLLERR)))
            return;
        char buffer[4096];
        // One read per stream and pass keeps both pipes draining, so a child that writes much to
        // one is not stalled while the other is awaited.
        const ssize_t n = ::read(fds_[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            texts_[i]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(fds_[i].fd);
            // poll skips negative descriptors, and the destructor will not close this one again.
            fds_[i].fd = -1;
            --open_;
        }
    }

    std::array<pollfd, 2> fds_{{{-1, 0, 0}, {-1, 0, 0}}};
    std::array<std::string*, 2> texts_;
    int open_ = 2;
};

std::array<int, 2> Pipe()
{
    std::array<int, 2> ends{};
    // Close-on-exec keeps the original ends out of started programs; the copies dup2 makes as fd 1
    // and 2 do not carry the flag.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    return ends;
}

}  // namespace

Outcome Run(const std::vector<std::string>& argv, const Environment& environment, std::chrono::milliseconds limit)
{
    Outcome outcome;
    // Declared after outcome, whose strings it fills.
    Pipes pipes(outcome.Out, outcome.Err);
    const auto out = Pipe();
    pipes.Watch(0, out[0]);
    const auto err = Pipe();
    pipes.Watch(1, err[0]);

    FileActions actions;
    ::posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.Get(), out[1], 1);
    ::posix_spawn_file_actions_adddup2(actions.Get(), err[1], 2);
    pid_t pid = -1;
    try {
        // Spawn does not look at the output, error and input fields of Launch; the actions above
        // already set up all three streams.
        pid = Spawn({argv, environment, {}, {}, {}, -1}, actions);
    } catch (...) {
        ::close(out[1]);
        ::close(err[1]);
        throw;
    }
    ::close(out[1]);
    ::close(err[1]);

    // The end of a stream shows only when no write end is open, so the parent's own copies had to
    // be closed first.
    const bool late = !pipes.ReadToEnd(Clock::now() + limit);
    if (late)
        ::kill(pid, SIGKILL);
    // The child is collected also after a kill; Status then stays empty, while Out and Err keep
    // what was read up to the limit.
    int wait = 0;
    while (::waitpid(pid, &wait, 0) < 0 && errno == EINTR) { }
    if (!late)
        outcome.Status = StatusOf(wait);
    return outcome;
}

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_output.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli.h"
#include "options.h"

namespace ostrel::tap {

namespace {

// About a minute of lines at 1,000 telegrams a second.
constexpr std::size_t LongestWait = std::size_t{4} << 20;
constexpr int CloseWaitMs = 1000;

// A pipe that polls writable takes PIPE_BUF bytes without waiting; a
// terminal only some.
std::size_t ChunkFor(int fd)
{
    struct stat info { };
    const bool device = ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
    return device ? 256 : PIPE_BUF;
}

}  // namespace

TextOutput::TextOutput(int fd) : fd_(fd), chunk_(ChunkFor(fd)) { }

void TextOutput::Add(const std::string& line)
{
    if (stopped_)
        return;
    pending_ += line;
    pending_ += '\n';
    if (pending_.size() > LongestWait)
        Stop("standard output took no lines for " + std::to_string(LongestWait >> 20) + " MiB of them");
}

void TextOutput::Flush()
{
    while (!stopped_ && !pending_.empty() && WriteSome(0)) { }
}

void TextOutput::Close()
{
    while (!stopped_ && !pending_.empty() && WriteSome(CloseWaitMs)) { }
}

// One write of what the output takes without waiting; false when it takes
// nothing now.
bool TextOutput::WriteSome(int waitMs)
{
    pollfd out{fd_, POLLOUT, 0};
    if (::poll(&out, 1, waitMs) <= 0)
        return false;
    if ((out.revents & (POLLERR | POLLHUP)) != 0 && (out.revents & POLLOUT) == 0) {
        Stop("standard output was closed");
        return false;
    }
    const ssize_t n = ::write(fd_, pending_.data(), std::min(chunk_, pending_.size()));
    if (n < 0) {
        if (errno != EAGAIN && errno != EINTR)
            Stop(std::strerror(errno));
        return errno == EINTR;
    }
    pending_.erase(0, static_cast<std::size_t>(n));
    return n > 0;
}

void TextOutput::Stop(const std::string& why)
{
    stopped_ = true;
    pending_.clear();
    cli::Complain(Program, "text output stopped: " + why + "; the bytes go on", cli::Done);
}

}  // namespace ostrel::tap

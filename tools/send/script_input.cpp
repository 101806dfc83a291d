// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "script_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "ending_signals.h"
#include "script.h"

namespace ostrel::send {

namespace {

// The script's descriptor, closed with it unless it is standard input.
class ScriptFile {
public:
    explicit ScriptFile(const std::string& name)
        // Without O_NONBLOCK, opening a FIFO waits for a writer, deaf to
        // every signal.
        : fd_(name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), owned_(name != "-")
    {
    }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;
    ~ScriptFile()
    {
        if (owned_ && fd_ >= 0)
            ::close(fd_);
    }

    // Whether it can be read: standard input may be closed.
    bool Open() const { return fd_ >= 0 && ::fcntl(fd_, F_GETFL) != -1; }
    int Fd() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

Failure CannotRead(const std::string& name, int number)
{
    return Failure{"cannot read the script \"" + name + "\": " + std::strerror(number)};
}

// Until the descriptor has something to say (bytes or its end) or an
// ending signal came.
void WaitUntilReadable(int fd)
{
    pollfd script{fd, POLLIN, 0};
    const sigset_t mask = MaskWhileWaiting();
    while (!EndRequested() && ::ppoll(&script, 1, nullptr, &mask) <= 0) { }
}

// What one read added to text; whether the end came.
Result<bool> ReadMore(const ScriptFile& file, const std::string& name, std::string& text)
{
    char chunk[16384];
    const ssize_t got = ::read(file.Fd(), chunk, sizeof chunk);
    if (got == 0)
        return true;
    if (got < 0)
        return errno == EAGAIN || errno == EINTR ? Result<bool>(false) : CannotRead(name, errno);
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > MaximumScriptSize)
        return Failure{"the script \"" + name + "\" is longer than " + std::to_string(MaximumScriptSize)
                       + " bytes (1 MiB)"};
    return false;
}

}  // namespace

Result<std::string> ReadScript(const std::string& name)
{
    const ScriptFile file(name);
    if (!file.Open())
        return CannotRead(name, errno);
    std::string text;
    for (;;) {
        WaitUntilReadable(file.Fd());
        if (EndRequested())
            return Failure{"ended by a signal while reading the script \"" + name + "\"; nothing sent"};
        const auto end = ReadMore(file, name, text);
        if (!end)
            return Failure{end.Error()};
        if (end.Value())
            return text;
    }
}

}  // namespace ostrel::send

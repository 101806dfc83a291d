// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pty_port.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "port_locks.h"

namespace ostrel::testing {

// Opens pseudo-terminals for the tests and clears the lock files left under each one's name before
// handing it out; failing to open or link one throws std::runtime_error.
Pty OpenPty()
{
    auto pty = Pty::Open();
    if (!pty)
        throw std::runtime_error(pty.Error());
    RemoveLeftLocks(pty.Value().SlaveName());
    return std::move(pty.Value());
}

UnopenedPty::UnopenedPty() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    std::array<char, 64> name{};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0
        || ::ptsname_r(master_, name.data(), name.size()) != 0) {
        // Taken before close(), which may overwrite errno.
        const std::string why = std::strerror(errno);
        // The destructor does not run for a constructor that throws, so the master is closed here.
        if (master_ >= 0)
            ::close(master_);
        throw std::runtime_error("no pseudo-terminal: " + why);
    }
    slaveName_ = name.data();
    RemoveLeftLocks(slaveName_);
}

UnopenedPty::~UnopenedPty() { ::close(master_); }

PtyPort::PtyPort(int port) : pty_(OpenPty())
{
    if (auto link = pty_.Publish(folder_.Path() / ("COM" + std::to_string(port))); !link)
        throw std::runtime_error(link.Error());
}

}  // namespace ostrel::testing

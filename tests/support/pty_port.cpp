// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pty_port.h"

#include <stdexcept>

namespace ostrel::testing {

Pty OpenPty()
{
    auto pty = Pty::Open();
    if (!pty)
        throw std::runtime_error(pty.Error());
    // Value() refers into the local result, so the return would not move from it by itself.
    return std::move(pty.Value());
}

PtyPort::PtyPort(int port) : pty_(OpenPty())
{
    // folder_ is declared before pty_, so it exists by now.
    if (auto link = pty_.Publish(folder_.Path() / ("COM" + std::to_string(port))); !link)
        throw std::runtime_error(link.Error());
}

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace ostrel::testing {

// A TCP port of the loopback interface that nobody listens on now; 0 if
// none could be had.
int UnusedPort();

// Whether something listens on 127.0.0.1:port, as /proc/net/tcp tells it;
// asking by connecting would make a server such as ser2net open its line.
bool Listening(int port);

}  // namespace ostrel::testing

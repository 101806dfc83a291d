// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace ostrel::testing {

// A TCP port of the loopback interface that nobody listens on now; 0 if
// none can be had.
int UnusedTcpPort();

// Whether something listens on 127.0.0.1:port, as /proc/net/tcp tells it;
// asking by connecting would count as a client (ser2net would open its
// line).
bool ListeningOn(int port);

}  // namespace ostrel::testing

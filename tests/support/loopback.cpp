// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace ostrel::testing {

// The address asks for port 0, so bind lets the kernel pick a free one and getsockname reads it
// back. If socket fails, bind fails on its -1 and the result is 0.
int UnusedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(s);
    return bound ? ntohs(address.sin_port) : 0;
}

// A line of /proc/net/tcp: "0100007F:1F90 00000000:0000 0A" is the local
// address, the remote one, and the state LISTEN.
bool Listening(int port)
{
    char local[32];
    // Port 8080 gives "0100007F:1F90". A listener on all interfaces has the address 00000000 and
    // so does not match.
    std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
    std::ifstream table("/proc/net/tcp");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        // The table's heading line also splits into four words, but its second is no address and
        // never matches.
        if (fields >> slot >> address >> remote >> state && address == local && state == "0A")
            return true;
    }
    return false;
}

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Holds a port until its standard input closes, so tests can see a port kept
// busy by another program: "holder N" opens port N the way the console does;
// "holder --flock PATH" only takes the advisory lock that picocom, minicom
// and other terminal programs take; "holder --open PATH" only has the device
// open, as a program that shares a line does. Prints "open" or "locked" once
// it holds the port, "failed N" or "busy" when it cannot.
#include <cstdlib>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>

#include "qt_serial_component.h"

namespace {

bool HoldLikeTheConsole(int port)
{
    static ostrel::QtSerialComponent serial;
    serial.SetCommPort(static_cast<std::int16_t>(port));
    const ostrel::SerialStatus status = serial.SetPortOpen(true);
    std::cout << (status.Ok() ? std::string("open") : "failed " + std::to_string(status.Number)) << std::endl;
    return status.Ok();
}

bool HoldWithFlock(const char* path)
{
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    std::cout << (locked ? "locked" : "busy") << std::endl;
    return locked;
}

bool KeepOpen(const char* path)
{
    const bool opened = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK) >= 0;
    std::cout << (opened ? "open" : "failed") << std::endl;
    return opened;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    bool held = false;
    if (argc == 2)
        held = HoldLikeTheConsole(std::atoi(argv[1]));
    else if (argc == 3 && mode == "--flock")
        held = HoldWithFlock(argv[2]);
    else if (argc == 3 && mode == "--open")
        held = KeepOpen(argv[2]);
    else
        return 2;
    for (std::string line; std::getline(std::cin, line);) { }
    return held ? 0 : 1;
}

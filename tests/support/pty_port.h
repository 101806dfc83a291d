// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

#include "pty.h"
#include "temp_folder.h"

namespace ostrel::testing {

// A new pseudo-terminal; throws std::runtime_error with the reason if there
// is none to be had.
Pty OpenPty();

// A pseudo-terminal whose slave no process has open, as a device that no
// program holds: only its master is kept. Throws std::runtime_error with
// the reason if there is none to be had.
class UnopenedPty {
public:
    UnopenedPty();
    UnopenedPty(const UnopenedPty&) = delete;
    UnopenedPty& operator=(const UnopenedPty&) = delete;
    ~UnopenedPty();

    const std::string& SlaveName() const { return slaveName_; }
    int Master() const { return master_; }

private:
    int master_ = -1;
    std::string slaveName_;
};

// A pseudo-terminal reached through a COMn link in a fresh folder that is
// also made the current directory, the way an operator points the console
// at an adapter. The test plays the far end of the line.
class PtyPort {
public:
    explicit PtyPort(int port = 1);

    const TempFolder& Folder() const { return folder_; }
    const Pty& Line() const { return pty_; }
    Pty& Line() { return pty_; }

    void WriteConfiguration(const std::string& content) const { folder_.Write("ostrel.INT", content); }

private:
    WorkFolder folder_;
    Pty pty_;
};

}  // namespace ostrel::testing

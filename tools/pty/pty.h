// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace ostrel {

// A pseudo-terminal standing in for a serial adapter: a console opens the
// slave side, its name or a COMn link to it; the holder of this object is
// the far end of the line on the master side, which never blocks.
//
// One descriptor of the slave stays open here too: while it is, the master
// never sees a hang-up, so a console may close and reopen the port as often
// as it likes. HangUp() is the device being pulled.
class Pty {
public:
    // A new pair, both ends open, the line raw.
    static Result<Pty> Open();

    Pty(Pty&& other) noexcept;
    Pty& operator=(Pty&& other) noexcept;
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    ~Pty();

    int Master() const { return master_; }
    int Slave() const { return slave_; }
    const std::string& SlaveName() const { return slaveName_; }

    // A symbolic link at path to the slave, the way an operator points a
    // console at an adapter. A link already there is replaced; anything
    // else is left alone and refused. Close() removes the link again.
    Result<> Publish(const std::filesystem::path& path);

    // The bytes the line took, 0 while it is full.
    Result<std::size_t> Write(std::span<const std::uint8_t> bytes) const;
    // The bytes that came from the console, 0 while none are waiting.
    Result<std::size_t> Read(std::span<std::uint8_t> into) const;

    // Writes every byte, waiting while the line is full; false if that took
    // longer than within.
    bool WriteAll(std::string_view bytes, std::chrono::milliseconds within) const;
    // Reads until count bytes came or within passed; whatever came.
    std::string ReadFor(std::size_t count, std::chrono::milliseconds within) const;

    // Closes the master: whoever holds the slave sees the device vanish.
    void HangUp();
    // Closes both ends and removes the published link, if it still points here.
    void Close();

private:
    Pty() = default;
    void RemoveLink();

    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    std::filesystem::path link_;
};

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framing.h"
#include "pcapng.h"

namespace ostrel::capture {

// How a capture file names the tool that wrote it: "ostrel-node 0.3.1".
std::string Application(std::string_view program);

// What is buffered for a capture file reaches it at least this often.
inline constexpr std::chrono::milliseconds FlushEvery{100};

// A capture file beside a line: its first failure to write stops it with
// one line on standard error, "PROGRAM: capture stopped: WHY; the line goes
// on", and the tool goes on without it.
class CaptureFile {
public:
    // program: the tool the line starts with; goesOn: what goes on
    // without it, "the line goes on" or "the bytes go on".
    CaptureFile(PcapngWriter writer, std::string program, std::string goesOn);

    void Write(const Record& record);
    // Hands what is buffered to the system.
    void Flush();
    void Close();
    // Whether it still takes records.
    bool Open() const { return writer_.has_value(); }

private:
    void Stop(const std::string& why);

    std::optional<PcapngWriter> writer_;
    std::string program_;
    std::string goesOn_;
};

// Both directions of a simulated line framed into a capture file, for
// ostrel-node and ostrel-avrbus (--pcapng). The line comes first: the first
// failure to write stops the capture with one line on standard error, and
// the tool goes on.
class LineCapture {
public:
    // program: the tool the line on standard error starts with.
    LineCapture(PcapngWriter writer, std::string program);
    // A capture into file, made as PcapngWriter::Create makes it, which
    // names the tool and its version as the application that wrote it, and
    // line as its interface.
    static Result<LineCapture> Open(const std::filesystem::path& file, PcapngWriter::Existing existing,
                                    std::string_view program, const std::string& line);

    void Take(Direction way, std::span<const std::uint8_t> bytes, Timestamp time, bool garbled = false);
    // Frames what is left and closes the file.
    void Close();

private:
    void Write();

    CaptureFile file_;
    Framing in_{Direction::Inbound};
    Framing out_{Direction::Outbound};
    std::vector<Record> records_;
    std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

// Now, as a capture counts time.
Timestamp Now();

}  // namespace ostrel::capture

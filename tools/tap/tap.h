// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framing.h"
#include "line.h"
#include "line_capture.h"
#include "options.h"
#include "pcapng.h"
#include "pty.h"
#include "serial_line.h"
#include "text_output.h"
#include "timed_bytes.h"

namespace ostrel::tap {

// Where the records go: the capture file, the text lines, or both. Each
// stops at its first failure with one line on standard error; the line
// goes on without it.
class Outputs {
public:
    Outputs(std::optional<capture::PcapngWriter> file, std::optional<TextOutput> text);

    void Write(const std::vector<capture::Record>& records);
    // Hands what is buffered to the system.
    void Flush();
    void Close();

private:
    std::optional<capture::CaptureFile> file_;
    std::optional<TextOutput> text_;
};

// The tap's one loop: bytes from the device go to the pseudo-terminal and
// bytes from it to the device at once, as far as each side takes them; only
// then are they framed and recorded. What the device took was delivered;
// what the pseudo-terminal took was delivered once the console has read
// it. Only what was delivered is recorded. Changes the console makes to the
// pseudo-terminal's settings reach the device.
class Tap {
public:
    // pty: the console's end, in packet mode; none when listening.
    Tap(const Options& options, SerialLine device, std::optional<Pty> pty, Outputs outputs, LineSettings format);

    // Until an ending signal (status 0) or the device goes away (1).
    int Run();

private:
    using Clock = std::chrono::steady_clock;

    // One direction: its framing, the bytes the far side has not taken
    // yet, and those the pseudo-terminal took that the console may not have
    // read yet.
    struct Way {
        capture::Framing Framing;
        TimedBytes Backlog;
        TimedBytes Unread;
        Clock::time_point LastByte{};
        bool Quiet = true;
    };

    bool Turn();
    static short Events(const Way& from, const Way& to);
    bool Wait();
    bool FromDevice();
    void FromConsole();
    void ConsoleChangedSettings();
    std::optional<std::size_t> WriteNow(int to, std::span<const std::uint8_t> bytes);
    void Pass(int to, Way& way, std::span<const std::uint8_t> bytes, capture::Timestamp time);
    bool Drain(int to, Way& way);
    void Delivered(Way& way, std::span<const std::uint8_t> bytes, capture::Timestamp time);
    void Record(Way& way, std::span<const std::uint8_t> bytes, capture::Timestamp time);
    void RecordWhatWasRead();
    std::size_t TakeBackUnread();
    std::string Undelivered();
    void Tidy();
    std::optional<Clock::duration> UntilTidy() const;

    Options options_;
    SerialLine device_;
    std::optional<Pty> pty_;
    Outputs outputs_;
    LineSettings format_;
    Way in_{capture::Framing(capture::Direction::Inbound), {}, {}};
    Way out_{capture::Framing(capture::Direction::Outbound), {}, {}};
    std::vector<capture::Record> records_;
    Clock::time_point lastFlush_ = Clock::now();
    bool unflushed_ = false;
    bool deviceReadable_ = false;
    bool deviceWritable_ = false;
    bool consoleReadable_ = false;
    bool consoleWritable_ = false;
    std::string lost_;
};

}  // namespace ostrel::tap

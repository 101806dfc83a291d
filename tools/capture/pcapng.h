// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "record.h"
#include "result.h"

namespace ostrel::capture {

// LINKTYPE_USER0: the records are ours, told apart by their first byte
// (record.h); the Wireshark dissector tools/wireshark/ostrel.lua reads them.
inline constexpr std::uint16_t LinkType = 147;

// A pcapng file of one section and one interface, the line. Each record is
// an enhanced packet block: microsecond time, the direction in the packet
// flags, the comment "garbled by a collision" where one did. Written through
// a buffer; Flush() hands it to the system. After a failure the writer
// writes nothing more, and what is in the file up to the last whole block
// stays readable.
class PcapngWriter {
public:
    // What Create does with a file already at the path.
    enum class Existing { Refuse, Replace };

    // Creates file and writes the section and interface headers; a regular
    // file already there is refused, or emptied when existing says so.
    // Anything else there is refused unopened, a dangling symbolic link
    // too: a capture is never written through a link (its target would be
    // overwritten) and never waits for the reader of a FIFO.
    // application names the program, line the device or what stands for it.
    static Result<PcapngWriter> Create(const std::filesystem::path& file, Existing existing,
                                       std::string_view application, std::string_view line);
    // The same into fd, a file already open for writing, which the writer
    // takes over (closed also on failure); file names it in what it says.
    static Result<PcapngWriter> Adopt(int fd, const std::filesystem::path& file, std::string_view application,
                                      std::string_view line);

    Result<> Write(const Record& record);
    // Hands what is buffered to the system, and fails when the file is no
    // longer in any folder (removed with its folder): what is written
    // there is lost at the close.
    Result<> Flush();
    Result<> Close();

    const std::filesystem::path& Path() const { return path_; }

private:
    struct CloseFile {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    PcapngWriter(std::filesystem::path path, std::FILE* file) : path_(std::move(path)), file_(file) { }
    Result<> Put(const std::string& block);
    Failure Failed(const std::string& what);

    std::filesystem::path path_;
    std::unique_ptr<std::FILE, CloseFile> file_;
};

}  // namespace ostrel::capture

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record.h"
#include "result.h"

namespace ostrel::capture {

// Reads the records of a capture as PcapngWriter writes them, and of any
// pcapng file whose packets lie on the ostrel line (LINKTYPE_USER0):
// enhanced packet blocks in either byte order, in one section or several,
// at any time resolution. Blocks of other types (names, statistics, a
// tool's own) are passed over unread; a file that is no pcapng, is cut
// short or holds what no ostrel tool writes is refused in one line that
// says where. It holds one block at a time, however long the file.
class PcapngReader {
public:
    // The file, a regular one; name is how the failures name it.
    static Result<PcapngReader> Open(const std::filesystem::path& file);
    PcapngReader(std::unique_ptr<std::istream> in, std::string name);

    // The next record, nothing at the end of the file, or why the file
    // cannot be read on; after a failure there is nothing more.
    Result<std::optional<Record>> Next();

private:
    struct Interface {
        std::uint16_t LinkType = 0;
        std::uint8_t Resolution = 6;  // if_tsresol: 10^-6 s unless it says otherwise
        std::int64_t Offset = 0;      // if_tsoffset, seconds
    };
    struct Packet {
        std::string_view Bytes;
        std::uint32_t Flags;
    };

    Result<bool> ReadBlock();
    Result<> ReadExactly(std::string& into, std::uint64_t at);
    Result<> ReadSection(const std::string& head, std::uint64_t at);
    Result<> ReadOther(const std::string& head, std::uint64_t at);
    Result<> Skip(std::uint64_t bytes, std::uint64_t at);
    Result<> Take(std::uint32_t type, std::string_view body, std::uint64_t at);
    Result<> TakeInterface(std::string_view body, std::uint64_t at);
    void TakeInterfaceOption(Interface& line, std::uint16_t code, std::string_view value) const;
    Result<Packet> PacketOf(std::string_view body, const std::string& which) const;
    Result<> TakePacket(std::string_view body, std::uint64_t at);
    Result<Interface> LineOf(std::uint32_t interface, const std::string& which) const;
    Result<Timestamp> TimeOf(std::uint64_t units, const Interface& line, const std::string& which) const;
    Result<Record> RecordOf(std::string_view payload, std::uint32_t flags, const std::string& which) const;
    bool ForEachOption(std::string_view options,
                       const std::function<void(std::uint16_t, std::string_view)>& take) const;
    std::uint32_t Word(const char* bytes) const;
    std::uint16_t Half(const char* bytes) const;
    Failure Bad(std::uint64_t at, const std::string& what) const;
    Failure CutShort(std::uint64_t at) const;
    Failure NotPcapng(std::string_view head) const;

    std::unique_ptr<std::istream> in_;
    std::string name_;
    bool swapped_ = false;
    bool inSection_ = false;
    bool failed_ = false;
    std::uint64_t offset_ = 0;  // bytes read so far
    std::uint64_t records_ = 0;
    std::vector<Interface> interfaces_;
    std::optional<Record> record_;  // the one the last block held
};

// Reads a capture through once: how many records it holds, or why it
// cannot be used.
Result<std::uint64_t> CheckCapture(const std::filesystem::path& file);

}  // namespace ostrel::capture

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "pcapng.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "pcapng_format.h"

namespace ostrel::capture {

namespace {

using namespace pcapng;

// The file is written in this machine's byte order, which the byte-order
// magic tells every reader.
template <typename T>
void Append(std::string& to, T value)
{
    to.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void Pad(std::string& to)
{
    while (to.size() % 4 != 0)
        to.push_back('\0');
}

void Option(std::string& to, std::uint16_t code, std::string_view value)
{
    Append(to, code);
    Append(to, static_cast<std::uint16_t>(value.size()));
    to.append(value);
    Pad(to);
}

// A block: its type, its total length before and after the body.
std::string Block(std::uint32_t type, std::string body)
{
    Pad(body);
    std::string block;
    const auto length = static_cast<std::uint32_t>(body.size() + BlockFrame);
    Append(block, type);
    Append(block, length);
    block += body;
    Append(block, length);
    return block;
}

std::string SectionHeader(std::string_view application)
{
    std::string body;
    Append(body, ByteOrderMagic);
    Append(body, std::uint16_t{1});
    Append(body, std::uint16_t{0});
    Append(body, std::int64_t{-1});  // section length not given
    Option(body, ShbUserApplication, application);
    Option(body, EndOfOptions, {});
    return Block(SectionHeaderBlock, std::move(body));
}

std::string InterfaceDescription(std::string_view line)
{
    std::string body;
    Append(body, LinkType);
    Append(body, std::uint16_t{0});
    Append(body, std::uint32_t{0});  // no snapshot length: records are kept whole
    Option(body, IfName, line);
    Option(body, IfTimestampResolution, std::string_view(reinterpret_cast<const char*>(&Microseconds), 1));
    Option(body, EndOfOptions, {});
    return Block(InterfaceDescriptionBlock, std::move(body));
}

std::string EnhancedPacket(const Record& record)
{
    const std::vector<std::uint8_t> payload = RecordPayload(record);
    const auto micros = static_cast<std::uint64_t>(record.Time.time_since_epoch().count());
    std::string body;
    Append(body, std::uint32_t{0});  // the one interface
    Append(body, static_cast<std::uint32_t>(micros >> 32));
    Append(body, static_cast<std::uint32_t>(micros));
    Append(body, static_cast<std::uint32_t>(payload.size()));
    Append(body, static_cast<std::uint32_t>(payload.size()));
    body.append(reinterpret_cast<const char*>(payload.data()), payload.size());
    Pad(body);
    const std::uint32_t flags = record.Way == Direction::Inbound ? FlagInbound : FlagOutbound;
    Option(body, EpbFlags, std::string_view(reinterpret_cast<const char*>(&flags), sizeof flags));
    if (record.Collision)
        Option(body, Comment, "garbled by a collision");
    Option(body, EndOfOptions, {});
    return Block(EnhancedPacketBlock, std::move(body));
}

}  // namespace

Result<PcapngWriter> PcapngWriter::Create(const std::filesystem::path& file, std::string_view application,
                                          std::string_view line)
{
    std::FILE* f = std::fopen(file.c_str(), "wbe");
    if (!f)
        return Failure{"cannot write " + file.string() + ": " + std::strerror(errno)};
    PcapngWriter writer(file, f);
    if (auto put = writer.Put(SectionHeader(application) + InterfaceDescription(line)); !put)
        return Failure{put.Error()};
    if (auto flushed = writer.Flush(); !flushed)
        return Failure{flushed.Error()};
    return writer;
}

Result<> PcapngWriter::Write(const Record& record) { return Put(EnhancedPacket(record)); }

Result<> PcapngWriter::Put(const std::string& block)
{
    if (!file_)
        return Failure{"the capture file " + path_.string() + " is closed"};
    if (std::fwrite(block.data(), 1, block.size(), file_.get()) != block.size())
        return Failed("cannot write");
    return {};
}

Result<> PcapngWriter::Flush()
{
    if (!file_)
        return Failure{"the capture file " + path_.string() + " is closed"};
    if (std::fflush(file_.get()) != 0)
        return Failed("cannot write");
    struct stat info { };
    if (::fstat(::fileno(file_.get()), &info) == 0 && info.st_nlink == 0 && S_ISREG(info.st_mode)) {
        file_.reset();
        return Failure{path_.string() + " was removed"};
    }
    return {};
}

Result<> PcapngWriter::Close()
{
    if (!file_)
        return {};
    const bool flushed = std::fflush(file_.get()) == 0;
    const int error = errno;
    const bool closed = std::fclose(file_.release()) == 0;
    if (!flushed || !closed)
        return Failure{"cannot write " + path_.string() + ": " + std::strerror(flushed ? errno : error)};
    return {};
}

Failure PcapngWriter::Failed(const std::string& what)
{
    const int error = errno;
    file_.reset();
    return {what + " " + path_.string() + ": " + std::strerror(error)};
}

}  // namespace ostrel::capture

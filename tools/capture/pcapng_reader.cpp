// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "pcapng_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <system_error>

#include "bus.h"
#include "pcapng.h"
#include "pcapng_format.h"

namespace ostrel::capture {

namespace {

using namespace pcapng;

// A block this reader holds whole: far beyond the records an ostrel tool
// writes (at most a kilobyte of noise). Blocks of other types are passed
// over, however long.
constexpr std::uint32_t LargestBlock = 1 << 20;

// The pcap format's magic numbers, each in both byte orders.
constexpr std::array<std::uint32_t, 4> PcapMagics{0xa1b2c3d4, 0xd4c3b2a1, 0xa1b23c4d, 0x4d3cb2a1};

// Reverses the four bytes, each term moving one of them: 0x1A2B3C4D becomes 0x4D3C2B1A.
constexpr std::uint32_t Swapped(std::uint32_t w)
{
    return (w >> 24) | ((w >> 8) & 0xff00) | ((w << 8) & 0xff0000) | (w << 24);
}

std::string Hex(std::string_view bytes)
{
    std::string text;
    for (const char b : bytes) {
        // Room for a space, two digits and the closing zero. The cast below keeps a byte above
        // 0x7f from being widened as a negative number, which would print more than two digits.
        char two[4];
        std::snprintf(two, sizeof two, "%s%02x", text.empty() ? "" : " ", static_cast<unsigned char>(b));
        text += two;
    }
    return text;
}

// 10^n, for the decimal resolutions a 64-bit count can have.
std::optional<std::uint64_t> PowerOfTen(unsigned n)
{
    // 10^19 still fits in 64 unsigned bits, whose largest value is about 1.8 * 10^19; 10^20 does
    // not.
    constexpr unsigned LargestPower = 19;
    if (n > LargestPower)
        return std::nullopt;
    std::uint64_t p = 1;
    for (unsigned i = 0; i < n; ++i)
        p *= 10;
    return p;
}

constexpr std::uint64_t PerSecond = 1000000;

// Units of 2^-exponent s in microseconds.
std::optional<std::uint64_t> FromBinary(std::uint64_t units, unsigned exponent)
{
    // The fraction is below 2^40 and a million is below 2^20, so their product further down stays
    // below 2^60.
    constexpr unsigned FinestBinary = 40;
    if (exponent > FinestBinary)
        return std::nullopt;
    // Whole seconds and the fraction are scaled apart, because units times a million could
    // overflow long before the result does. With exponent 10, 1536 units are 1 whole second and a
    // part of 512, which gives 1000000 + 512 * 1000000 / 1024 = 1500000.
    const std::uint64_t whole = units >> exponent;
    const std::uint64_t part = units & ((std::uint64_t{1} << exponent) - 1);
    if (whole > std::numeric_limits<std::uint64_t>::max() / PerSecond)
        return std::nullopt;
    return whole * PerSecond + ((part * PerSecond) >> exponent);
}

// Units of 10^-exponent s in microseconds.
std::optional<std::uint64_t> FromDecimal(std::uint64_t units, unsigned exponent)
{
    // Units as fine as a microsecond or finer are divided and the remainder is dropped: with
    // exponent 9 the divisor is 1000, and 1234567 units become 1234.
    if (exponent >= pcapng::Microseconds) {
        const auto divisor = PowerOfTen(exponent - pcapng::Microseconds);
        return divisor ? std::optional(units / *divisor) : std::nullopt;
    }
    // Units coarser than a microsecond are multiplied: with exponent 3 the factor is 1000, and 5
    // units become 5000. The power is at most 6 here, so PowerOfTen() has a value to give.
    const std::uint64_t factor = *PowerOfTen(pcapng::Microseconds - exponent);
    if (units > std::numeric_limits<std::uint64_t>::max() / factor)
        return std::nullopt;
    return units * factor;
}

// Units of if_tsresol in microseconds; nothing where they do not fit.
std::optional<std::int64_t> InMicroseconds(std::uint64_t units, std::uint8_t resolution)
{
    // The low seven bits are the exponent and the top bit chooses the base: 0x06 stands for 10^-6
    // s and 0x8A for 2^-10 s.
    const unsigned exponent = resolution & ~BinaryResolution;
    const auto micros =
        (resolution & BinaryResolution) != 0 ? FromBinary(units, exponent) : FromDecimal(units, exponent);
    // The helpers count unsigned, but a timestamp is built from a signed count, so the upper half
    // of the unsigned range is refused as well.
    if (!micros || *micros > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(*micros);
}

}  // namespace

Result<PcapngReader> PcapngReader::Open(const std::filesystem::path& file)
{
    std::error_code error;
    // Looked at before the file is opened, since opening a FIFO could wait for a writer. status()
    // follows links, so a link to a regular file can be read.
    const auto status = std::filesystem::status(file, error);
    if (error)
        return Failure{"cannot read " + file.string() + ": " + error.message()};
    if (!std::filesystem::is_regular_file(status))
        return Failure{file.string() + " is not a capture file but "
                       + (std::filesystem::is_directory(status) ? "a folder" : "a device, FIFO or socket")};
    auto in = std::make_unique<std::ifstream>(file, std::ios::binary);
    if (!*in)
        return Failure{"cannot read " + file.string() + ": " + std::strerror(errno)};
    return PcapngReader(std::move(in), file.string());
}

PcapngReader::PcapngReader(std::unique_ptr<std::istream> in, std::string name)
    : in_(std::move(in)), name_(std::move(name))
{
}

// Gives the next record, an empty optional at the end of the file, or a failure. A failure is told
// once; the calls after it answer as if the file had ended, because the place of the next block is
// no longer known.
Result<std::optional<Record>> PcapngReader::Next()
{
    if (failed_)
        return std::optional<Record>();
    // A block that holds no packet leaves record_ empty, and the loop reads on. This is how
    // section headers, interface descriptions and skipped blocks are passed.
    while (!record_) {
        auto block = ReadBlock();
        failed_ = !block;
        if (!block)
            return Failure{block.Error()};
        if (!block.Value())
            return std::optional<Record>();
    }
    std::optional<Record> record = std::move(record_);
    // A moved-from optional still counts as filled. Without the reset the next call would skip the
    // loop and hand out the emptied record.
    record_.reset();
    return record;
}

// Reads a word in the byte order of the current section. It copies the bytes because they may lie
// at an address that is not aligned for a word; the caller has to make sure that four are there.
std::uint32_t PcapngReader::Word(const char* bytes) const
{
    std::uint32_t w = 0;
    std::memcpy(&w, bytes, sizeof w);
    return swapped_ ? Swapped(w) : w;
}

std::uint16_t PcapngReader::Half(const char* bytes) const
{
    std::uint16_t h = 0;
    std::memcpy(&h, bytes, sizeof h);
    return swapped_ ? static_cast<std::uint16_t>((h >> 8) | (h << 8)) : h;
}

Failure PcapngReader::Bad(std::uint64_t at, const std::string& what) const
{
    return {name_ + ": the block at byte " + std::to_string(at) + " " + what};
}

// The offset is that of the block's start, not of the place where the bytes ran out. The count
// tells how many records before it were read whole.
Failure PcapngReader::CutShort(std::uint64_t at) const
{
    return {name_ + " is cut short: its block at byte " + std::to_string(at) + " ends past the end of the file, after "
            + std::to_string(records_) + " whole records"};
}

// The size of the string says how many bytes to read, so the caller sizes it first. The offset
// moves on by what was really read, also when that is too little.
Result<> PcapngReader::ReadExactly(std::string& into, std::uint64_t at)
{
    in_->read(into.data(), static_cast<std::streamsize>(into.size()));
    offset_ += static_cast<std::uint64_t>(in_->gcount());
    if (in_->gcount() < static_cast<std::streamsize>(into.size()))
        return CutShort(at);
    return {};
}

Failure PcapngReader::NotPcapng(std::string_view head) const
{
    std::uint32_t first = 0;
    // A file can be shorter than a word, so no more is copied than there is, and the magic numbers
    // are compared only with a full word.
    std::memcpy(&first, head.data(), std::min(head.size(), sizeof first));
    for (const std::uint32_t magic : PcapMagics)
        if (head.size() >= sizeof first && first == magic)
            return {name_ + " is a pcap capture, not pcapng, which ostrel-tap writes"};
    return {name_ + " is not a pcapng capture: it begins with " + Hex(head)};
}

// True for a block read, false at the end of the file.
Result<bool> PcapngReader::ReadBlock()
{
    const std::uint64_t at = offset_;
    // The type and the length, which each block begins with. The length is left alone until the
    // byte order is known.
    std::string head(8, '\0');
    in_->read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto got = static_cast<std::size_t>(in_->gcount());
    offset_ += got;
    // No byte at all means that the file ended between two blocks, which is a proper end once a
    // section has begun. A few bytes and then the end are a block cut short.
    if (got == 0)
        return inSection_ ? Result<bool>(false) : Failure{name_ + " is empty, not a pcapng capture"};
    std::uint32_t type = 0;
    std::memcpy(&type, head.data(), std::min(got, sizeof type));
    // The type is compared without regard to byte order: the bytes of 0x0A0D0D0A read the same
    // from both ends. The first block has to be a section header, as nothing before one can be
    // decoded.
    if (!inSection_ && (got < sizeof type || type != SectionHeaderBlock))
        return NotPcapng(std::string_view(head).substr(0, got));
    if (got < head.size())
        return CutShort(at);
    auto read = type == SectionHeaderBlock ? ReadSection(head, at) : ReadOther(head, at);
    if (!read)
        return Failure{read.Error()};
    return true;
}

// The byte order is the section's own, told by the magic after the head.
Result<> PcapngReader::ReadSection(const std::string& head, std::uint64_t at)
{
    // Read before the length is looked at, because the magic decides how the length and all later
    // numbers of the section are to be read.
    std::string magic(4, '\0');
    if (auto read = ReadExactly(magic, at); !read)
        return read;
    std::uint32_t order = 0;
    std::memcpy(&order, magic.data(), sizeof order);
    if (order != ByteOrderMagic && order != Swapped(ByteOrderMagic))
        return Failure{name_ + " is not a pcapng capture: the section at byte " + std::to_string(at)
                       + " has no byte-order magic"};
    swapped_ = order != ByteOrderMagic;
    inSection_ = true;
    // Interfaces are numbered from zero again in each section, so a packet must not find one of an
    // earlier section.
    interfaces_.clear();
    const std::uint32_t length = Word(head.data() + 4);
    // The 8 bytes of the head, 4 of the magic, 4 of the version, 8 of the section length and 4 of
    // the closing length make 28.
    constexpr std::uint32_t SmallestSection = 28;
    if (length < SmallestSection || length % 4 != 0 || length > LargestBlock)
        return Bad(at, "is a section header of " + std::to_string(length) + " bytes, which no pcapng file has");
    // The smallest section leaves 28 - 8 - 4 = 16 bytes here. The test above keeps this
    // subtraction from wrapping around and bounds what is allocated.
    std::string rest(length - head.size() - magic.size(), '\0');
    if (auto read = ReadExactly(rest, at); !read)
        return read;
    if (Word(rest.data() + rest.size() - 4) != length)
        return Bad(at, "does not end with its length: it is not a whole pcapng block");
    // The major number has to be 1, and any minor one is accepted. The section length and the
    // options after it are not looked at.
    if (const std::uint16_t major = Half(rest.data()); major != 1)
        return Failure{name_ + ": pcapng version " + std::to_string(major) + "." + std::to_string(Half(rest.data() + 2))
                       + ", of which only 1.x can be read"};
    return {};
}

Result<> PcapngReader::ReadOther(const std::string& head, std::uint64_t at)
{
    const std::uint32_t type = Word(head.data());
    const std::uint32_t length = Word(head.data() + 4);
    // Twelve bytes are a block with an empty body. Anything less would make the subtractions of
    // the head below wrap around.
    if (length < BlockFrame || length % 4 != 0)
        return Bad(at, "has a length of " + std::to_string(length) + ", which no pcapng block has");
    const bool read = type == InterfaceDescriptionBlock || type == EnhancedPacketBlock || type == SimplePacketBlock
        || type == ObsoletePacketBlock;
    // Comes before the limit on size, since a skipped block is not held in memory. Its closing
    // length is not compared either.
    if (!read)
        return Skip(length - head.size(), at);
    // Stops a damaged length from asking for gigabytes of memory before the read could find out
    // that the file is shorter.
    if (length > LargestBlock)
        return Bad(at, "is " + std::to_string(length) + " bytes long, more than a record of an ostrel line");
    std::string body(length - head.size(), '\0');
    if (auto got = ReadExactly(body, at); !got)
        return got;
    if (Word(body.data() + body.size() - 4) != length)
        return Bad(at, "does not end with its length: it is not a whole pcapng block");
    // What Take() gets is the body alone, without the closing length, so that the options end
    // where the body does.
    body.resize(body.size() - 4);
    return Take(type, body, at);
}

Result<> PcapngReader::Skip(std::uint64_t bytes, std::uint64_t at)
{
    in_->ignore(static_cast<std::streamsize>(bytes));
    offset_ += static_cast<std::uint64_t>(in_->gcount());
    // ignore() stops quietly at the end of the file; the count of bytes it passed shows whether
    // the block was whole.
    if (static_cast<std::uint64_t>(in_->gcount()) < bytes)
        return CutShort(at);
    return {};
}

Result<> PcapngReader::Take(std::uint32_t type, std::string_view body, std::uint64_t at)
{
    if (type == InterfaceDescriptionBlock)
        return TakeInterface(body, at);
    if (type == EnhancedPacketBlock)
        return TakePacket(body, at);
    // ReadOther() lets four types through, and the two handled above leave the simple and the
    // obsolete packet. They are refused rather than skipped, so that no packet goes missing
    // unnoticed.
    return Bad(at,
               std::string("is a ") + (type == SimplePacketBlock ? "simple" : "obsolete")
                   + " packet block, which carries no time; ostrel-tap writes enhanced packet blocks");
}

// Calls take(code, value) for each option of the run; false if one runs
// past its end.
bool PcapngReader::ForEachOption(std::string_view options,
                                 const std::function<void(std::uint16_t, std::string_view)>& take) const
{
    while (options.size() >= 4) {
        const std::uint16_t code = Half(options.data());
        const std::size_t length = Half(options.data() + 2);
        // The end mark finishes the run whatever its length field says, and bytes after it are
        // ignored.
        if (code == EndOfOptions)
            return true;
        // Values are filled up to a multiple of four, but the length does not count the fill. A
        // length of 5 gives 8, so 12 bytes are taken off with the option's head, and take() still
        // sees 5.
        const std::size_t padded = (length + 3) / 4 * 4;
        if (4 + padded > options.size())
            return false;
        take(code, options.substr(4, length));
        options.remove_prefix(4 + padded);
    }
    // A run may also end without the end mark, as long as nothing is left over. One to three stray
    // bytes are too few for an option and count as a damaged run.
    return options.empty();
}

void PcapngReader::TakeInterfaceOption(Interface& line, std::uint16_t code, std::string_view value) const
{
    // An option of the wrong size is passed over like an unknown one, and the interface keeps the
    // value it had.
    if (code == IfTimestampResolution && value.size() == 1)
        line.Resolution = static_cast<std::uint8_t>(value[0]);
    if (code != IfTimestampOffset || value.size() != sizeof(std::int64_t))
        return;
    const std::uint64_t first = Word(value.data()), second = Word(value.data() + 4);
    // A 64-bit value is in the section's byte order as a whole.
    line.Offset = static_cast<std::int64_t>(swapped_ ? (first << 32) | second : (second << 32) | first);
}

Result<> PcapngReader::TakeInterface(std::string_view body, std::uint64_t at)
{
    // The link type, two reserved bytes and the snapshot length: 2 + 2 + 4. The options follow
    // them.
    constexpr std::size_t Fixed = 8;
    if (body.size() < Fixed)
        return Bad(at, "is an interface description too short to hold one");
    Interface line;
    line.LinkType = Half(body.data());
    const bool whole = ForEachOption(body.substr(Fixed), [&](std::uint16_t code, std::string_view value) {
        TakeInterfaceOption(line, code, value);
    });
    if (!whole)
        return Bad(at, "is an interface description whose options run past its end");
    // The place in this list is the number by which packets name the interface, so each
    // description is added, also one of a foreign link type.
    interfaces_.push_back(line);
    return {};
}

// The interface a packet names, which must be an ostrel line.
Result<PcapngReader::Interface> PcapngReader::LineOf(std::uint32_t interface, const std::string& which) const
{
    if (interface >= interfaces_.size())
        return Failure{name_ + ": " + which + " names interface " + std::to_string(interface)
                       + ", which the file does not describe"};
    // The link type is tested when a packet uses the interface, so a file may describe foreign
    // interfaces as long as no packet is on one of them.
    const Interface& line = interfaces_[interface];
    if (line.LinkType != LinkType)
        return Failure{name_ + ": " + which + " is on an interface of link type " + std::to_string(line.LinkType)
                       + ", not on an ostrel line (" + std::to_string(LinkType) + ", LINKTYPE_USER0)"};
    return line;
}

Result<Timestamp> PcapngReader::TimeOf(std::uint64_t units, const Interface& line, const std::string& which) const
{
    const auto micros = InMicroseconds(units, line.Resolution);
    std::int64_t offset = 0;
    std::int64_t total = 0;
    // The offset is in whole seconds and can be any 64-bit number, so both steps are checked; the
    // builtins return true on overflow. An offset of 2 adds 2000000 microseconds.
    if (!micros || __builtin_mul_overflow(line.Offset, static_cast<std::int64_t>(PerSecond), &offset)
        || __builtin_add_overflow(*micros, offset, &total))
        return Failure{name_ + ": " + which + " has a time beyond what can be counted in microseconds"};
    // The packet's own count is not negative, so this takes a negative offset larger than the
    // count.
    if (total < 0)
        return Failure{name_ + ": " + which + " has a time before 1970"};
    return Timestamp{std::chrono::microseconds(total)};
}

// The packet's bytes and its flags, which follow them.
Result<PcapngReader::Packet> PcapngReader::PacketOf(std::string_view body, const std::string& which) const
{
    constexpr std::size_t Fixed = 20;
    // The body must hold the 20 fixed bytes, which TakePacket() checks before it calls. The
    // lengths stand after the interface number and the two halves of the time: 4 + 8 = 12.
    const std::uint32_t captured = Word(body.data() + 12);
    const std::uint32_t original = Word(body.data() + 16);
    // Widened before the sum, so that with a 64-bit size a length close to 2^32 does not wrap
    // around to a small one and pass the next test.
    const std::size_t padded = (std::size_t{captured} + 3) / 4 * 4;
    if (padded > body.size() - Fixed)
        return Failure{name_ + ": " + which + " holds more bytes than its block"};
    if (captured < original)
        return Failure{name_ + ": " + which + " was cut to " + std::to_string(captured) + " of its "
                       + std::to_string(original) + " bytes when it was captured"};
    // The flags start at zero and stay so when the packet has no flags option of the right size.
    // RecordOf() takes that as no direction given.
    Packet packet{body.substr(Fixed, captured), 0};
    const bool whole = ForEachOption(body.substr(Fixed + padded), [&](std::uint16_t code, std::string_view value) {
        if (code == EpbFlags && value.size() == sizeof packet.Flags)
            packet.Flags = Word(value.data());
    });
    if (!whole)
        return Failure{name_ + ": " + which + " has options that run past its end"};
    return packet;
}

Result<> PcapngReader::TakePacket(std::string_view body, std::uint64_t at)
{
    constexpr std::size_t Fixed = 20;
    // Counts from one and names the record being read, as records_ goes up only once a record has
    // been accepted.
    const std::string which =
        "record " + std::to_string(records_ + 1) + " (the block at byte " + std::to_string(at) + ")";
    // Has to come before the fixed fields are read, since Word() does not check how many bytes
    // there are.
    if (body.size() < Fixed)
        return Failure{name_ + ": " + which + " is too short to be an enhanced packet"};
    const auto line = LineOf(Word(body.data()), which);
    if (!line)
        return Failure{line.Error()};
    const auto packet = PacketOf(body, which);
    if (!packet)
        return Failure{packet.Error()};
    auto record = RecordOf(packet.Value().Bytes, packet.Value().Flags, which);
    // The high half of the time comes first in either byte order: the words 1 and 5 make 2^32 + 5
    // units.
    const auto time = TimeOf(std::uint64_t{Word(body.data() + 4)} << 32 | Word(body.data() + 8), line.Value(), which);
    // Both results are there by now; if both failed, the fault in the record is the one told.
    if (!record || !time)
        return Failure{!record ? record.Error() : time.Error()};
    record.Value().Time = time.Value();
    // Filling record_ is what ends the loop in Next(). It is done after the checks, so a refused
    // packet leaves nothing behind.
    record_ = std::move(record.Value());
    ++records_;
    return {};
}

Result<Record> PcapngReader::RecordOf(std::string_view payload, std::uint32_t flags, const std::string& which) const
{
    if (payload.empty())
        return Failure{name_ + ": " + which + " is empty"};
    Record r;
    // The first byte carries the kind and, as one bit, the collision mark. The line's own bytes
    // come after it, so a telegram's payload is one byte longer than the telegram.
    const auto kind = static_cast<std::uint8_t>(payload[0]);
    r.Collision = (kind & CollisionMark) != 0;
    r.Bytes.assign(payload.begin() + 1, payload.end());
    const std::uint8_t bare = kind & ~CollisionMark;
    if (bare == static_cast<std::uint8_t>(RecordKind::Telegram) && r.Bytes.size() != wire::TelegramLength)
        return Failure{name_ + ": " + which + " is a telegram of " + std::to_string(r.Bytes.size())
                       + " bytes; a telegram has " + std::to_string(int{wire::TelegramLength})};
    if (bare == static_cast<std::uint8_t>(RecordKind::Noise) && r.Bytes.empty())
        return Failure{name_ + ": " + which + " is noise of no bytes"};
    // Checked before the cast below, so that Kind does not get a number outside the known kinds.
    if (bare > static_cast<std::uint8_t>(RecordKind::Noise))
        return Failure{name_ + ": " + which + " is of kind " + std::to_string(bare) + ", which no ostrel tool writes"};
    r.Kind = static_cast<RecordKind>(bare);
    // The two lowest bits are the direction: 0 for none given, 1 inbound, 2 outbound. Both bits
    // together, 3, are refused; the other flags are ignored.
    const std::uint32_t direction = flags & DirectionBits;
    if (direction == DirectionBits)
        return Failure{name_ + ": " + which + " has both directions in its flags"};
    // A record without a direction is taken as heard, as a listening tap
    // records everything.
    r.Way = direction == FlagOutbound ? Direction::Outbound : Direction::Inbound;
    return r;
}

// Reads the whole file through Next() and counts its records. The first fault ends the check with
// its message, while a capture that has headers but no records is valid and gives 0.
Result<std::uint64_t> CheckCapture(const std::filesystem::path& file)
{
    auto reader = PcapngReader::Open(file);
    if (!reader)
        return Failure{reader.Error()};
    std::uint64_t records = 0;
    for (;;) {
        auto next = reader.Value().Next();
        if (!next)
            return Failure{next.Error()};
        if (!next.Value())
            return records;
        ++records;
    }
}

}  // namespace ostrel::capture

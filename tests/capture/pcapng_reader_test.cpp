// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pcapng.h"
#include "pcapng_reader.h"
#include "temp_folder.h"

namespace ostrel::capture {
namespace {

using std::chrono::microseconds;

// A pcapng file as other writers make them, in either byte order.
class Builder {
public:
    // Word and Half follow the order chosen here, so a file with two byte orders is made by
    // joining the bytes of two builders.
    explicit Builder(bool bigEndian = false) : big_(bigEndian) { }

    Builder& Section()
    {
        // The first word lets a reader tell the byte order. Version 1.0 follows, then a 64-bit
        // section length of all ones, meaning not given. With the end option and the 12 bytes from
        // Add the block takes 32.
        std::string body = Word(0x1A2B3C4D) + Half(1) + Half(0) + Word(0xffffffff) + Word(0xffffffff);
        return Add(0x0A0D0D0A, body + Option(0, ""));
    }
    // resolution: if_tsresol, offset: if_tsoffset in seconds.
    Builder& Interface(std::uint16_t linkType = LinkType, std::optional<std::uint8_t> resolution = std::nullopt,
                       std::optional<std::uint64_t> offset = std::nullopt)
    {
        // Without options the block is 8 + 4 + 12 = 24 bytes, so after one section and one
        // interface the next block begins at byte 56.
        std::string body = Half(linkType) + Half(0) + Word(0);
        if (resolution)
            body += Option(9, std::string(1, static_cast<char>(*resolution)));
        if (offset)
            body +=
                Option(14, Word(static_cast<std::uint32_t>(*offset)) + Word(static_cast<std::uint32_t>(*offset >> 32)));
        return Add(1, body + Option(0, ""));
    }
    // flags: the direction option's value, if any.
    Builder& Packet(std::uint64_t units, const std::string& payload, std::optional<std::uint32_t> flags = 2,
                    std::uint32_t interface = 0)
    {
        // The time goes out high word first in either byte order. The payload's size stands twice,
        // as captured and as original length, and padding lets the options start on a 32-bit
        // boundary.
        std::string body = Word(interface) + Word(static_cast<std::uint32_t>(units >> 32))
            + Word(static_cast<std::uint32_t>(units)) + Word(static_cast<std::uint32_t>(payload.size()))
            + Word(static_cast<std::uint32_t>(payload.size())) + Padded(payload);
        // The low two bits give the direction, 1 for inbound and 2 for outbound; nullopt leaves
        // the whole option out.
        if (flags)
            body += Option(2, Word(*flags));
        return Add(6, body + Option(0, ""));
    }
    Builder& Add(std::uint32_t type, const std::string& body)
    {
        const std::string padded = Padded(body);
        // Counts the type and the length at both ends besides the padded body: 17 bytes of body
        // are padded to 20 and give a block of 32.
        const auto length = static_cast<std::uint32_t>(padded.size() + 12);
        bytes_ += Word(type) + Word(length) + padded + Word(length);
        return *this;
    }

    const std::string& Bytes() const { return bytes_; }

private:
    std::string Word(std::uint32_t w) const
    {
        // The bytes are copied as they lie in memory, so the swap gives big-endian only where the
        // host is little-endian.
        if (big_)
            w = __builtin_bswap32(w);
        return std::string(reinterpret_cast<const char*>(&w), 4);
    }
    std::string Half(std::uint16_t h) const
    {
        if (big_)
            h = __builtin_bswap16(h);
        return std::string(reinterpret_cast<const char*>(&h), 2);
    }
    static std::string Padded(std::string s)
    {
        // Rounds up to a multiple of four: 9 becomes 12, 8 stays 8 and an empty string stays
        // empty.
        s.resize((s.size() + 3) / 4 * 4, '\0');
        return s;
    }
    std::string Option(std::uint16_t code, const std::string& value) const
    {
        // The length field holds the size before padding, so a reader can tell a one-byte value
        // from the three zeros after it.
        return Half(code) + Half(static_cast<std::uint16_t>(value.size())) + Padded(value);
    }

    bool big_;
    std::string bytes_;
};

// The explicit 9 keeps the zero bytes: built from the literal alone, the string would stop at the
// first of them, after four bytes.
const std::string RowRequest("\x55\x04\x01\x10\0\0\0\0\x40", 9);
// The leading byte is the record's kind, 0 for a telegram. This must stay below RowRequest, as the
// two are initialized in the order they stand in.
const std::string TelegramPayload = std::string(1, '\0') + RowRequest;

// An empty Failure means the file ended as it should; otherwise Records holds what was read before
// the error.
struct Read {
    std::vector<Record> Records;
    std::string Failure;
};

Read ReadAll(PcapngReader reader)
{
    Read read;
    for (;;) {
        // Next has three outcomes: an error, a record, or a success without a value, which marks
        // the end of the file.
        auto next = reader.Next();
        if (!next) {
            read.Failure = next.Error();
            return read;
        }
        if (!next.Value())
            return read;
        read.Records.push_back(*next.Value());
    }
}

Read ReadBytes(const std::string& bytes)
{
    return ReadAll(PcapngReader(std::make_unique<std::istringstream>(bytes), "line.pcapng"));
}

Record Sample(std::int64_t micros, Direction way, RecordKind kind, std::vector<std::uint8_t> bytes,
              bool collision = false)
{
    return {Timestamp{microseconds(micros)}, way, kind, collision, std::move(bytes)};
}

void ExpectSame(const std::vector<Record>& got, const std::vector<Record>& expected)
{
    // A fatal failure leaves only this helper, which keeps the loop from indexing past the shorter
    // list; the calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(got[i].Time, expected[i].Time);
        EXPECT_EQ(got[i].Way, expected[i].Way);
        EXPECT_EQ(got[i].Kind, expected[i].Kind);
        EXPECT_EQ(got[i].Collision, expected[i].Collision);
        EXPECT_EQ(got[i].Bytes, expected[i].Bytes);
    }
}

TEST(CapturePcapngReader, WhatTheWriterWroteReadsBackRecordByRecord)
{
    const std::vector<Record> records{
        Sample(1767000000123456, Direction::Outbound, RecordKind::Telegram, {0x55, 4, 1, 16, 0, 0, 0, 0, 0x40}),
        Sample(1767000000125000, Direction::Inbound, RecordKind::Noise, {1, 2, 0xff}),
        Sample(1767000000125100, Direction::Inbound, RecordKind::Telegram, {0x55, 1, 4, 16, 7, 8, 9, 10, 0x41}, true),
    };
    const testing::TempFolder folder;
    auto writer =
        PcapngWriter::Create(folder.Path() / "line.pcapng", PcapngWriter::Existing::Refuse, "test", "/dev/pts/3");
    ASSERT_TRUE(writer) << writer.Error();
    for (const Record& r : records)
        ASSERT_TRUE(writer.Value().Write(r));
    ASSERT_TRUE(writer.Value().Close());

    auto reader = PcapngReader::Open(folder.Path() / "line.pcapng");
    ASSERT_TRUE(reader) << reader.Error();
    const Read read = ReadAll(std::move(reader.Value()));

    EXPECT_EQ(read.Failure, "");
    ExpectSame(read.Records, records);
    const auto checked = CheckCapture(folder.Path() / "line.pcapng");
    ASSERT_TRUE(checked) << checked.Error();
    EXPECT_EQ(checked.Value(), 3u);
}

// Files other writers make: the other byte order, other time resolutions
// and offsets, several sections, blocks of other kinds.
TEST(CapturePcapngReader, OtherWritersFilesReadToo)
{
    const std::vector<std::uint8_t> bytes(RowRequest.begin(), RowRequest.end());
    // All cases but the last come to this record at 5 s: 5000000123 ns loses its last 123 ns, 5 <<
    // 20 units of 2^-20 s are 5 s, and 1000000 us plus 4 s is 5 s again.
    const Record out = Sample(5000000, Direction::Outbound, RecordKind::Telegram, bytes);
    struct Case {
        const char* What;
        std::string File;
        std::vector<Record> Expected;
    };
    // A set top bit in the resolution byte means a power of two, so 0x80 | 20 is 2^-20 s, while 9
    // and 6 are negative powers of ten.
    const Case cases[] = {
        {"big-endian", Builder(true).Section().Interface().Packet(5000000, TelegramPayload).Bytes(), {out}},
        {"nanoseconds", Builder().Section().Interface(LinkType, 9).Packet(5000000123, TelegramPayload).Bytes(), {out}},
        {"2^-20 s",
         Builder().Section().Interface(LinkType, 0x80 | 20).Packet(std::uint64_t{5} << 20, TelegramPayload).Bytes(),
         {out}},
        {"an offset of 4 s",
         Builder().Section().Interface(LinkType, 6, 4).Packet(1000000, TelegramPayload).Bytes(),
         {out}},
        {"other blocks",
         Builder()
             .Section()
             .Add(4, std::string(4, '\0'))
             .Interface()
             .Add(0x40000BAD, "\x11\x22\x33\x44 a tool's own")
             .Packet(5000000, TelegramPayload)
             .Add(5, std::string(12, '\0'))
             .Bytes(),
         {out}},
        {"two sections, each its own order",
         Builder().Section().Interface().Packet(5000000, TelegramPayload).Bytes()
             + Builder(true).Section().Interface().Packet(5000000, TelegramPayload).Bytes(),
         {out, out}},
        {"no direction",
         Builder().Section().Interface().Packet(7, std::string("\x01\xaa", 2), std::nullopt).Bytes(),
         {Sample(7, Direction::Inbound, RecordKind::Noise, {0xaa})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Read read = ReadBytes(c.File);
        EXPECT_EQ(read.Failure, "");
        ExpectSame(read.Records, c.Expected);
    }
}

// One line that names the file and says what is wrong where.
TEST(CapturePcapngReader, AFileThatIsNoCaptureOfTheLineIsRefusedInOneLine)
{
    // The section and interface before the packet take 32 + 24 bytes, which is why the messages
    // place its block at byte 56.
    const auto with = [](const std::string& payload) {
        return Builder().Section().Interface().Packet(1, payload).Bytes();
    };
    std::string lengthless = with(TelegramPayload);
    lengthless.replace(lengthless.size() - 4, 4, std::string(4, '\0'));
    std::string version2 = Builder().Section().Bytes();
    // Byte 12 follows type, length and byte-order word, four bytes each, and is the low byte of
    // the little-endian major version: 1.0 turns into 2.0.
    version2[12] = 2;
    struct Case {
        const char* What;
        std::string File;
        std::string Said;
    };
    // The last two files stop after a block's type and length, so the length must be refused
    // before the body is missed: 13 is no multiple of four, and the bytes 00 00 00 01 are
    // 0x01000000, or 16777216.
    const Case cases[] = {
        {"empty", "", "line.pcapng is empty, not a pcapng capture"},
        {"text", "' a configuration\r\n",
         "line.pcapng is not a pcapng capture: it begins with 27 20 61 20 63 6f 6e 66"},
        {"pcap", std::string("\xd4\xc3\xb2\xa1\x02\x00\x04\x00", 8),
         "line.pcapng is a pcap capture, not pcapng, which ostrel-tap writes"},
        {"version 2", version2, "line.pcapng: pcapng version 2.0, of which only 1.x can be read"},
        {"a simple packet", Builder().Section().Interface().Add(3, std::string(4, '\0') + TelegramPayload).Bytes(),
         "line.pcapng: the block at byte 56 is a simple packet block, which carries no time; ostrel-tap writes "
         "enhanced packet blocks"},
        {"Ethernet", Builder().Section().Interface(1).Packet(1, TelegramPayload).Bytes(),
         "line.pcapng: record 1 (the block at byte 56) is on an interface of link type 1, not on an ostrel line (147, "
         "LINKTYPE_USER0)"},
        {"no interface", Builder().Section().Packet(1, TelegramPayload).Bytes(),
         "line.pcapng: record 1 (the block at byte 32) names interface 0, which the file does not describe"},
        {"a kind of its own", with("\x07xyz"),
         "line.pcapng: record 1 (the block at byte 56) is of kind 7, which no ostrel tool writes"},
        {"a short telegram", with(std::string("\0\x55\x04", 3)),
         "line.pcapng: record 1 (the block at byte 56) is a telegram of 2 bytes; a telegram has 9"},
        {"an empty record", with(""), "line.pcapng: record 1 (the block at byte 56) is empty"},
        {"no length at the end", lengthless,
         "line.pcapng: the block at byte 56 does not end with its length: it is not a whole pcapng block"},
        {"a length of 13", Builder().Section().Bytes() + std::string("\x06\0\0\0\x0d\0\0\0", 8),
         "line.pcapng: the block at byte 32 has a length of 13, which no pcapng block has"},
        {"a block of 16 MiB", Builder().Section().Interface().Bytes() + std::string("\x06\0\0\0\0\0\0\x01", 8),
         "line.pcapng: the block at byte 56 is 16777216 bytes long, more than a record of an ostrel line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Read read = ReadBytes(c.File);
        EXPECT_EQ(read.Failure, c.Said);
        EXPECT_TRUE(read.Records.empty());
    }
}

// Cut anywhere, a capture reads to its last whole block, and says so
// unless the cut is between two blocks.
TEST(CapturePcapngReader, ACaptureCutAnywhereIsToldCutShortAfterItsWholeRecords)
{
    Builder builder;
    // A braced list is evaluated left to right, so the first size is taken before Interface adds
    // to the same builder: 32, then 56.
    std::vector<std::size_t> blockEnds{builder.Section().Bytes().size(), builder.Interface().Bytes().size()};
    std::vector<std::size_t> recordEnds;
    recordEnds.reserve(3);
    for (int i = 0; i < 3; ++i)
        recordEnds.push_back(builder.Packet(static_cast<std::uint64_t>(i), TelegramPayload).Bytes().size());
    blockEnds.insert(blockEnds.end(), recordEnds.begin(), recordEnds.end());
    const std::string whole = builder.Bytes();
    // Starts at 4, the first length with a whole block type. Three packets of 56 bytes bring the
    // file to 224, and each shorter cut from there is tried.
    for (std::size_t length = 4; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Read read = ReadBytes(whole.substr(0, length));
        // Counts the records that end at or before the cut. The ends are 112, 168 and 224, so a
        // length of 111 gives 0, 112 gives 1 and 200 gives 2.
        const auto records = static_cast<std::size_t>(std::upper_bound(recordEnds.begin(), recordEnds.end(), length)
                                                      - recordEnds.begin());
        EXPECT_EQ(read.Records.size(), records);
        // A cut at 32, 56, 112 or 168 leaves only whole blocks, which looks the same as a finished
        // file.
        if (std::find(blockEnds.begin(), blockEnds.end(), length) != blockEnds.end()) {
            EXPECT_EQ(read.Failure, "");
            continue;
        }
        EXPECT_TRUE(read.Failure.starts_with("line.pcapng is cut short: its block at byte ")) << read.Failure;
        EXPECT_TRUE(read.Failure.ends_with(" ends past the end of the file, after " + std::to_string(records)
                                           + " whole records"))
            << read.Failure;
    }
}

TEST(CapturePcapngReader, OnlyARegularFileIsOpened)
{
    const testing::TempFolder folder;
    const auto missing = PcapngReader::Open(folder.Path() / "none.pcapng");
    // On Linux a folder can be opened for reading and fails only when read, so it needs a message
    // of its own.
    const auto directory = PcapngReader::Open(folder.Path());

    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(),
              "cannot read " + (folder.Path() / "none.pcapng").string() + ": No such file or directory");
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.Error(), folder.Path().string() + " is not a capture file but a folder");
}

}  // namespace
}  // namespace ostrel::capture

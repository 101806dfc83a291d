// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "line_capture.h"
#include "pcapng.h"
#include "temp_folder.h"

namespace ostrel::capture {
namespace {

// Takes written captures apart byte by byte and checks what a failed write leaves behind. Blocks
// splits a file into types and bodies without the reader's help, and Word picks 32-bit fields out
// of them, so the layout is held to fixed offsets. Two of the failure tests get their writer from
// OnAFullDisk; the third removes the folder under an open writer. In each the first failure is
// final: later records are refused, or dropped by CaptureFile without another message.
struct Block {
    std::uint32_t Type;
    std::string Body;
};

std::uint32_t Word(const std::string& bytes, std::size_t at)
{
    std::uint32_t w = 0;
    // Copied because a field may lie at an address not aligned for a 32-bit read. The value comes
    // out in the host's order, and the caller makes sure that four bytes are there.
    std::memcpy(&w, bytes.data() + at, sizeof w);
    return w;
}

// The file's blocks, each checked to carry its length at both ends.
std::vector<Block> Blocks(const std::string& file)
{
    std::vector<Block> blocks;
    std::size_t at = 0;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = Word(file, at + 4);
        EXPECT_EQ(length % 4, 0u);
        // A length under 12 would make length - 12 wrap around in the substr below, and a length
        // of 0 would keep the loop at the same block for ever.
        if (length < 12 || at + length > file.size()) {
            ADD_FAILURE() << "a block at " << at << " runs past the end";
            break;
        }
        EXPECT_EQ(Word(file, at + length - 4), length) << "the block at " << at;
        blocks.push_back({Word(file, at), file.substr(at + 8, length - 12)});
        at += length;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last whole block";
    return blocks;
}

Record Sample(Direction way, bool collision)
{
    // The two halves of this time differ, so swapped words would show: 0x123456789ab splits into
    // 0x123 and 0x456789ab.
    return {Timestamp{std::chrono::microseconds(0x123456789abLL)},
            way,
            RecordKind::Telegram,
            collision,
            {0x55, 4, 1, 16, 0, 0, 0, 0, 0x40}};
}

TEST(CapturePcapng, RecordsAreEnhancedPacketsWithTimeDirectionAndKind)
{
    testing::TempFolder folder;
    const auto path = folder.Path() / "line.pcapng";
    auto writer = PcapngWriter::Create(path, PcapngWriter::Existing::Refuse, "test", "/dev/pts/9");
    ASSERT_TRUE(writer) << writer.Error();
    ASSERT_TRUE(writer.Value().Write(Sample(Direction::Outbound, false)));
    ASSERT_TRUE(writer.Value().Write(Sample(Direction::Inbound, true)));
    ASSERT_TRUE(writer.Value().Close());

    const auto blocks = Blocks(testing::FileText(path));
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].Type, 0x0A0D0D0Au);
    EXPECT_EQ(Word(blocks[0].Body, 0), 0x1A2B3C4Du);
    EXPECT_EQ(blocks[1].Type, 1u);
    EXPECT_EQ(Word(blocks[1].Body, 0) & 0xffff, LinkType);
    for (int i = 2; i < 4; ++i) {
        // Twenty bytes come first: interface, time in two words, and two lengths. The kind byte is
        // at 20, the telegram at 21 to 29, and padding brings the options to 32.
        const std::string& epb = blocks[i].Body;
        EXPECT_EQ(blocks[i].Type, 6u);
        EXPECT_EQ(Word(epb, 4), 0x123u) << "time, high word";
        EXPECT_EQ(Word(epb, 8), 0x456789abu) << "time, low word";
        ASSERT_EQ(Word(epb, 12), 10u) << "the kind byte and nine bytes";
        // The cast keeps 0x80 from turning negative where char is signed. That top bit marks the
        // collision; the telegram's kind itself is 0.
        EXPECT_EQ(static_cast<std::uint8_t>(epb[20]), i == 2 ? 0x00 : 0x80) << "the kind byte";
        EXPECT_EQ(epb.substr(21, 9), std::string("\x55\x04\x01\x10\0\0\0\0\x40", 9));
        // After the data, padded to 32 bits: the flags option, then the direction.
        EXPECT_EQ(Word(epb, 32), 0x00040002u);
        EXPECT_EQ(Word(epb, 36), i == 2 ? 2u : 1u) << "outbound, then inbound";
    }
}

// A capture made in folder, its headers written; then the disk is full:
// the writer's descriptor is made to lead to /dev/full, which takes nothing.
PcapngWriter OnAFullDisk(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    auto writer = PcapngWriter::Adopt(fd, path, "test", "line");
    EXPECT_TRUE(writer) << writer.Error();
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    EXPECT_GE(full, 0) << std::strerror(errno);
    // The descriptor number stays the same, so the writer goes on using it unaware, and its
    // messages still name path.
    EXPECT_EQ(::dup3(full, fd, O_CLOEXEC), fd) << std::strerror(errno);
    ::close(full);
    return std::move(writer.Value());
}

// Far more records than any buffer holds: the buffer reaches the disk, and
// a write fails, well before the last.
constexpr int ManyRecords = 100'000;

TEST(CapturePcapng, AFullDiskFailsTheWriteAndEndsTheWriter)
{
    const testing::TempFolder folder;
    const auto path = folder.Path() / "line.pcapng";
    PcapngWriter writer = OnAFullDisk(path);
    ASSERT_FALSE(::testing::Test::HasFailure());

    // A default Result<> counts as success, which lets the loop begin.
    Result<> written;
    for (int i = 0; i < ManyRecords && written; ++i)
        written = writer.Write(Sample(Direction::Inbound, false));
    ASSERT_FALSE(written) << "every write of " << ManyRecords << " records succeeded on a full disk";
    EXPECT_EQ(written.Error(), "cannot write " + path.string() + ": No space left on device");
    EXPECT_FALSE(writer.Write(Sample(Direction::Inbound, false))) << "nothing is written after a failure";
    EXPECT_FALSE(writer.Flush());
}

// The tools' capture beside the line stops at its first failure with one
// line on standard error, and takes the rest without a word.
TEST(CaptureFile, TheFirstFailureStopsItWithOneLine)
{
    const testing::TempFolder folder;
    const auto path = folder.Path() / "line.pcapng";
    CaptureFile file(OnAFullDisk(path), "ostrel-node", "the line goes on");
    ASSERT_FALSE(::testing::Test::HasFailure());

    ::testing::internal::CaptureStderr();
    // Goes on past the failure on purpose: the later records must add nothing to the captured
    // text.
    for (int i = 0; i < ManyRecords; ++i)
        file.Write(Sample(Direction::Inbound, false));
    file.Flush();
    // Asked before Close, so that false comes from the failure and not from the closing.
    const bool open = file.Open();
    file.Close();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(open);
    EXPECT_EQ(said,
              "ostrel-node: capture stopped: cannot write " + path.string()
                  + ": No space left on device; the line goes on\n");
}

TEST(CapturePcapng, AFileRemovedWithItsFolderFailsTheFlush)
{
    std::filesystem::path path;
    std::optional<PcapngWriter> writer;
    {
        // The end of this scope deletes the folder while the writer, held outside it, still has
        // the file open.
        testing::TempFolder folder;
        path = folder.Path() / "line.pcapng";
        auto created = PcapngWriter::Create(path, PcapngWriter::Existing::Refuse, "test", "line");
        ASSERT_TRUE(created) << created.Error();
        writer.emplace(std::move(created.Value()));
    }
    ASSERT_FALSE(std::filesystem::exists(path));
    // An open file can still be written after its name is gone, so the loss shows only at the
    // flush.
    ASSERT_TRUE(writer->Write(Sample(Direction::Inbound, false)));
    const auto flushed = writer->Flush();
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.Error(), path.string() + " was removed");
    EXPECT_FALSE(writer->Write(Sample(Direction::Inbound, false))) << "nothing is written after a failure";
}

}  // namespace
}  // namespace ostrel::capture

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The capture reader on arbitrary file bytes: it ends, with records or one
// failure naming the file; every record is a telegram of nine bytes or noise
// of some; the same bytes read the same twice; and what it read, written
// again by the capture writer, reads back the same.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "pcapng.h"
#include "pcapng_reader.h"

namespace {

using namespace ostrel;
using namespace ostrel::capture;

void Require(bool holds, const char* what) { fuzz::Require(holds, "pcapng_reader", what); }

// The smallest block that holds a record.
constexpr std::size_t SmallestPacket = 32;

// An empty Failure means the reader came to its end; otherwise Records still holds what was read
// before the failure.
struct Read {
    std::vector<Record> Records;
    std::string Failure;
};

// Calls Next until it gives an error or a value that holds no record, which is the end. The size
// is that of the bytes being read and serves only to bound the count.
Read ReadAll(PcapngReader reader, std::size_t size)
{
    Read read;
    for (;;) {
        auto next = reader.Next();
        if (!next) {
            read.Failure = next.Error();
            return read;
        }
        if (!next.Value())
            return read;
        read.Records.push_back(std::move(*next.Value()));
        // Checked after each record, so a reader that repeats itself without end is stopped too:
        // 100 bytes allow 100 / 32 = 3 records, and a fourth fails.
        Require(read.Records.size() <= size / SmallestPacket, "more records than the bytes can hold");
    }
}

Read ReadBytes(const std::string& bytes)
{
    // The name given here is the prefix that the entry point looks for in a failure.
    return ReadAll(PcapngReader(std::make_unique<std::istringstream>(bytes), "capture"), bytes.size());
}

bool Same(const Record& a, const Record& b)
{
    // A field left out here could differ unnoticed, both between two reads and after rewriting.
    return a.Time == b.Time && a.Way == b.Way && a.Kind == b.Kind && a.Collision == b.Collision && a.Bytes == b.Bytes;
}

bool SameRecords(const std::vector<Record>& a, const std::vector<Record>& b)
{
    if (a.size() != b.size())
        return false;
    // The sizes are equal by now, so one index serves both.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!Same(a[i], b[i]))
            return false;
    return true;
}

void WrittenAgainReadsTheSame(const std::vector<Record>& records)
{
    // The process id keeps fuzzers running side by side off each other's file; within one process
    // each input replaces the same path.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("pcapng_reader_fuzz_" + std::to_string(::getpid()) + ".pcapng");
    auto writer = PcapngWriter::Create(file, PcapngWriter::Existing::Replace, "fuzz", "line");
    Require(writer.Ok(), "cannot write the capture again");
    for (const Record& r : records)
        Require(writer.Value().Write(r).Ok(), "cannot write a record again");
    Require(writer.Value().Close().Ok(), "cannot close the capture written again");
    auto reader = PcapngReader::Open(file);
    Require(reader.Ok(), "cannot open the capture written again");
    // The bound comes from the new file, whose size may differ from the input's.
    const Read again = ReadAll(std::move(reader.Value()), std::filesystem::file_size(file));
    // Removed before the last two checks, so neither can leave the file behind.
    std::filesystem::remove(file);
    Require(again.Failure.empty(), "the capture written again does not read");
    Require(SameRecords(again.Records, records), "the capture written again reads otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Read read = ReadBytes(bytes);
    // Records read ahead of a failure are checked as well.
    for (const Record& r : read.Records)
        Require(r.Kind == RecordKind::Telegram ? r.Bytes.size() == 9 : !r.Bytes.empty(), "a record of no kind");
    Require(read.Failure.empty() || read.Failure.starts_with("capture"), "a failure that does not name the file");
    const Read twice = ReadBytes(bytes);
    Require(twice.Failure == read.Failure && SameRecords(twice.Records, read.Records),
            "read otherwise the second time");
    // Records cut short by a failure are not written again.
    if (read.Failure.empty())
        WrittenAgainReadsTheSame(read.Records);
    return 0;
}

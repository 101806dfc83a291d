// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_capture.h"

#include "cli.h"

namespace ostrel::capture {

namespace {

// What is buffered reaches the file at least this often.
constexpr auto FlushEvery = std::chrono::milliseconds(100);

}  // namespace

Timestamp Now() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

std::string Application(std::string_view program) { return std::string(program) + " " + std::string(cli::Version()); }

LineCapture::LineCapture(PcapngWriter writer, std::string program)
    : writer_(std::move(writer)), program_(std::move(program))
{
}

Result<LineCapture> LineCapture::Open(const std::filesystem::path& file, PcapngWriter::Existing existing,
                                      std::string_view program, const std::string& line)
{
    auto writer = PcapngWriter::Create(file, existing, Application(program), line);
    if (!writer)
        return Failure{writer.Error()};
    return LineCapture(std::move(writer.Value()), std::string(program));
}

void LineCapture::Take(Direction way, std::span<const std::uint8_t> bytes, Timestamp time, bool garbled)
{
    if (!writer_)
        return;
    (way == Direction::Inbound ? in_ : out_).Take(bytes, time, records_, garbled);
    Write();
}

void LineCapture::Close()
{
    if (!writer_)
        return;
    in_.Finish(records_);
    out_.Finish(records_);
    Write();
    if (writer_)
        if (auto closed = writer_->Close(); !closed)
            cli::Complain(program_, "capture stopped: " + closed.Error(), cli::Done);
    writer_.reset();
}

void LineCapture::Write()
{
    Result<> done;
    for (const Record& r : records_)
        if (done)
            done = writer_->Write(r);
    records_.clear();
    const auto now = std::chrono::steady_clock::now();
    if (done && now - lastFlush_ >= FlushEvery) {
        done = writer_->Flush();
        lastFlush_ = now;
    }
    if (!done) {
        cli::Complain(program_, "capture stopped: " + done.Error() + "; the line goes on", cli::Done);
        writer_.reset();
    }
}

}  // namespace ostrel::capture

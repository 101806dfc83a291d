// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_capture.h"

#include "cli.h"

namespace ostrel::capture {

// Turns the bytes of both directions into records and puts them in a pcapng file, whose failure
// ends the capture but not the tool. Take() runs bytes through the framer of their direction; both
// framers append to one list, which Write() empties into the file, flushing it once the interval
// has passed. Whether the capture is open rests on the file's optional writer alone: a failure
// clears it, and later bytes are dropped unframed. Close() has to finish both framers before it
// closes the file, or the bytes they still hold would be lost.
Timestamp Now() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

std::string Application(std::string_view program) { return std::string(program) + " " + std::string(cli::Version()); }

CaptureFile::CaptureFile(PcapngWriter writer, std::string program, std::string goesOn)
    : writer_(std::move(writer)), program_(std::move(program)), goesOn_(std::move(goesOn))
{
}

void CaptureFile::Write(const Record& record)
{
    if (writer_)
        if (auto written = writer_->Write(record); !written)
            Stop(written.Error());
}

void CaptureFile::Flush()
{
    if (writer_)
        if (auto flushed = writer_->Flush(); !flushed)
            Stop(flushed.Error());
}

void CaptureFile::Close()
{
    if (writer_)
        if (auto closed = writer_->Close(); !closed)
            cli::Complain(program_, "capture stopped: " + closed.Error(), cli::Done);
    // Cleared after a failed close too, so a second Close() does nothing and says nothing.
    writer_.reset();
}

void CaptureFile::Stop(const std::string& why)
{
    cli::Complain(program_, "capture stopped: " + why + "; " + goesOn_, cli::Done);
    writer_.reset();
}

LineCapture::LineCapture(PcapngWriter writer, std::string program)
    : file_(std::move(writer), std::move(program), "the line goes on")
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
    if (!file_.Open())
        return;
    (way == Direction::Inbound ? in_ : out_).Take(bytes, time, records_, garbled);
    Write();
}

void LineCapture::Close()
{
    if (!file_.Open())
        return;
    in_.Finish(records_);
    out_.Finish(records_);
    Write();
    file_.Close();
}

void LineCapture::Write()
{
    // A write that fails closes the file midway; it then ignores the records left, and the list is
    // cleared all the same.
    for (const Record& r : records_)
        file_.Write(r);
    records_.clear();
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFlush_ >= FlushEvery) {
        file_.Flush();
        lastFlush_ = now;
    }
}

}  // namespace ostrel::capture

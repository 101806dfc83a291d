// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "pcapng.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_kind.h"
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

// Counts from the start of the string, which therefore has to begin on a four-byte boundary: 5
// bytes grow to 8, and 8 stay 8.
void Pad(std::string& to)
{
    while (to.size() % 4 != 0)
        to.push_back('\0');
}

void Option(std::string& to, std::uint16_t code, std::string_view value)
{
    Append(to, code);
    // The length leaves out the padding, so a reader can tell the value from its fill: a value of
    // 5 bytes is written as 4 + 5 + 3 = 12. The field has 16 bits, so a value has to stay below
    // 65536 bytes.
    Append(to, static_cast<std::uint16_t>(value.size()));
    to.append(value);
    Pad(to);
}

// A block: its type, its total length before and after the body.
std::string Block(std::uint32_t type, std::string body)
{
    Pad(body);
    std::string block;
    // Taken after the padding, which it includes: a body of 10 bytes is padded to 12 and gives a
    // length of 24. The copy at the end lets a reader check the block or walk the file backwards.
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
    // The format's version, 1.0, major number first.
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
    // Two reserved bytes of the format, which also bring the next word onto a four-byte boundary.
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
    // The high half goes first whatever the byte order, as the format wants two words and not one
    // 64-bit number: 2^32 + 5 microseconds become 1 and 5.
    Append(body, static_cast<std::uint32_t>(micros >> 32));
    Append(body, static_cast<std::uint32_t>(micros));
    // The captured and the original length are equal because a record is written whole; the reader
    // refuses a packet whose captured length is the smaller one.
    Append(body, static_cast<std::uint32_t>(payload.size()));
    Append(body, static_cast<std::uint32_t>(payload.size()));
    body.append(reinterpret_cast<const char*>(payload.data()), payload.size());
    // The options start on a four-byte boundary, and the fill before them is not counted in the
    // two lengths above.
    Pad(body);
    const std::uint32_t flags = record.Way == Direction::Inbound ? FlagInbound : FlagOutbound;
    Option(body, EpbFlags, std::string_view(reinterpret_cast<const char*>(&flags), sizeof flags));
    if (record.Collision)
        Option(body, Comment, "garbled by a collision");
    Option(body, EndOfOptions, {});
    return Block(EnhancedPacketBlock, std::move(body));
}

// The words complete a message that begins with "it is". A link or a folder has an ending of its
// own; other kinds are told that a regular file was wanted.
std::string KindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a symbolic link; a capture is not written through one";
    if (S_ISDIR(mode))
        return FileKind(mode);
    return FileKind(mode) + ", not a regular file";
}

Failure Refused(const std::filesystem::path& file, const std::string& why)
{
    return {"cannot write " + file.string() + ": " + why};
}

// A regular file already there, emptied. It is looked at before it is
// opened, so that nothing else is ever opened (opening a device may act on
// it), and again once open, in case it was swapped for something else
// meanwhile: the open follows no link and waits for nothing.
Result<int> OpenExisting(const std::filesystem::path& file, PcapngWriter::Existing existing)
{
    struct stat info { };
    if (::lstat(file.c_str(), &info) != 0)
        return Refused(file, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Refused(file, "it is " + KindOf(info.st_mode));
    if (existing == PcapngWriter::Existing::Refuse)
        return Refused(file, "it exists; --force replaces it");
    // O_NOFOLLOW fails with ELOOP on a link put there since the lstat(), O_NONBLOCK keeps a FIFO
    // without a reader from holding up the open, and O_NOCTTY keeps a terminal from becoming the
    // controlling one. O_TRUNC is left out on purpose of the order: nothing is emptied before the
    // open file has been looked at.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refused(file, errno == ELOOP ? "it is " + KindOf(S_IFLNK) : std::strerror(errno));
    // The tests run from left to right and stop at the first failure, so the file is emptied only
    // after it has proved to be a regular one.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0) {
        // If the kind is right, a system call failed and errno says why. The text is made before
        // close(), which may change errno.
        const std::string why = S_ISREG(info.st_mode) ? std::strerror(errno) : "it is " + KindOf(info.st_mode);
        ::close(fd);
        return Refused(file, why);
    }
    return fd;
}

// A new file, made here: O_EXCL fails on anything already at the path, a
// symbolic link included, without following it.
Result<int> OpenCapture(const std::filesystem::path& file, PcapngWriter::Existing existing)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0)
        return fd;
    // Only a path already taken leads on to the existing file; a missing folder or a lack of
    // rights, for example, ends here.
    if (errno != EEXIST)
        return Refused(file, std::strerror(errno));
    return OpenExisting(file, existing);
}

}  // namespace

Result<PcapngWriter> PcapngWriter::Create(const std::filesystem::path& file, Existing existing,
                                          std::string_view application, std::string_view line)
{
    const auto fd = OpenCapture(file, existing);
    if (!fd)
        return Failure{fd.Error()};
    return Adopt(fd.Value(), file, application, line);
}

Result<PcapngWriter> PcapngWriter::Adopt(int fd, const std::filesystem::path& file, std::string_view application,
                                         std::string_view line)
{
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        // Without a stream nobody else owns the descriptor, so it is closed by hand, and the error
        // is kept first because close() may change errno.
        const int error = errno;
        ::close(fd);
        return Refused(file, std::strerror(error));
    }
    // From here on the stream owns the descriptor and the writer owns the stream, so each failed
    // return below closes the file.
    PcapngWriter writer(file, f);
    if (auto put = writer.Put(SectionHeader(application) + InterfaceDescription(line)); !put)
        return Failure{put.Error()};
    // Sends the headers out before the first record, so that a file that cannot take them fails at
    // the start, and one that gets no records is still a readable capture.
    if (auto flushed = writer.Flush(); !flushed)
        return Failure{flushed.Error()};
    return writer;
}

Result<> PcapngWriter::Write(const Record& record) { return Put(EnhancedPacket(record)); }

Result<> PcapngWriter::Put(const std::string& block)
{
    if (!file_)
        return Failure{"the capture file " + path_.string() + " is closed"};
    // This may just fill the buffer, so an error of the system can show up at a later record or at
    // a flush.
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
    // Asks the open file and not its path, so a renamed file still passes. A failed fstat() is not
    // taken as a removal, and the test is kept to regular files because Adopt() does not check the
    // kind of what it is given.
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
    // Kept because fclose() may change errno; the message below uses it when the flush was what
    // failed.
    const int error = errno;
    // release() gives the stream up first, so the deleter cannot close it a second time.
    const bool closed = std::fclose(file_.release()) == 0;
    if (!flushed || !closed)
        return Failure{"cannot write " + path_.string() + ": " + std::strerror(flushed ? errno : error)};
    return {};
}

Failure PcapngWriter::Failed(const std::string& what)
{
    // Kept before the stream is dropped, as closing it may change errno. With the stream gone,
    // Put() and Flush() answer that the file is closed, and Close() has nothing left to do.
    const int error = errno;
    file_.reset();
    return {what + " " + path_.string() + ": " + std::strerror(error)};
}

}  // namespace ostrel::capture

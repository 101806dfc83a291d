// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <variant>

#include <QDir>

#include "configuration.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

// The folder as the QString that ReadConfiguration and ReadPortDirective take; the same spelling
// is compared with the folder a failure names.
QString Text(const testing::TempFolder& folder) { return QString::fromStdString(folder.Path().string()); }

// What one read left behind: the failure if there was one, the lines passed to the echo callback
// in order, and the port and settings as they stood afterwards. Port has no initializer, so it
// holds a value only once Read has assigned it.
struct Result {
    std::optional<ConfigurationFailure> Failure;
    QStringList Echoed;
    std::int32_t Port;
    std::string Settings;
};

// Writes content byte for byte as ostrel.INT in a folder of its own and reads it into fresh
// Declarations. A port of 0 or empty settings in a result therefore means that no line set them,
// not that an earlier case left them.
Result Read(const QByteArray& content)
{
    const testing::TempFolder folder;
    folder.Write("ostrel.INT", content.toStdString());
    Declarations state;
    Result result;
    result.Failure = ReadConfiguration(
        state, [&](const QString& line) { result.Echoed << line; }, Text(folder));
    result.Port = state.ComPort;
    result.Settings = state.ComSettings;
    return result;
}

TEST(Configuration, LinesSetPortAndSettingsAndAreEchoed)
{
    struct Case {
        const char* Name;
        QByteArray Content;
        std::int32_t Port;
        std::string Settings;
        QStringList Echoed;
    };
    // The expected values pin fixed columns: the fourth character is the port digit, the fifth is
    // skipped whatever it is, and settings run from the sixth for at most twenty characters. So
    // COMMENT gives port 0, as M is no digit, and settings NT; COM12,9600,N,8,1 gives port 1,
    // drops the 2 and keeps the comma. A line that ends before the sixth character still
    // overwrites: COM6 after the GATE line leaves the settings empty.
    const Case cases[] = {
        {"port line", "COM3:9600,N,8,1\r\n", 3, "9600,N,8,1", {"COM3:9600,N,8,1"}},
        {"comments are skipped",
         "' a remark\r\nCOM2 19200,E,7,2\r\n'COM5 x\r\n",
         2,
         "19200,E,7,2",
         {"COM2 19200,E,7,2"}},
        {"COM3 alone", "COM3", 3, "", {"COM3"}},
        {"COMMENT is a port line", "COMMENT\r\n", 0, "NT", {"COMMENT"}},
        {"COM12 is port 1", "COM12,9600,N,8,1", 1, ",9600,N,8,1", {"COM12,9600,N,8,1"}},
        {"settings cut at twenty",
         "COM1 115200,N,8,1        tail",
         1,
         "115200,N,8,1        ",
         {"COM1 115200,N,8,1        tail"}},
        {"lower-case com is no port line", "com4 9600,N,8,1", 0, "", {"com4 9600,N,8,1"}},
        {"GATE sets settings only", "GATE 4800,O,8,1\r\nCOM6", 6, "", {"GATE 4800,O,8,1", "COM6"}},
        {"later lines overwrite",
         "COM1 9600,N,8,1\r\nGATE 2400,N,8,2",
         1,
         "2400,N,8,2",
         {"COM1 9600,N,8,1", "GATE 2400,N,8,2"}},
        {"empty line is echoed", "\r\nCOM1", 1, "", {"", "COM1"}},
        {"blank before apostrophe is no comment", " 'COM7", 0, "", {" 'COM7"}},
        {"LF line ends", "' x\nCOM4 9600,N,8,1\nnote\n", 4, "9600,N,8,1", {"COM4 9600,N,8,1", "note"}},
        {"CR line ends", "COM4 9600,N,8,1\rnote\r", 4, "9600,N,8,1", {"COM4 9600,N,8,1", "note"}},
        {"only comments", "' one\r\n' two\r\n", 0, "", {}},
        {"empty file", "", 0, "", {}},
    };
    for (const Case& c : cases) {
        const Result r = Read(c.Content);
        EXPECT_FALSE(r.Failure) << c.Name;
        EXPECT_EQ(r.Port, c.Port) << c.Name;
        EXPECT_EQ(r.Settings, c.Settings) << c.Name;
        EXPECT_EQ(r.Echoed, c.Echoed) << c.Name;
    }
}

// The port the console opens is the one its first line that is not a
// comment sets, whatever later lines set; the tools open the same.
TEST(Configuration, ThePortDirectiveIsTheFirstLineThatIsNoComment)
{
    struct Case {
        const char* Name;
        QByteArray Content;
        std::int32_t Port;
        // Empty optional and empty string differ here: COM3 alone sets the settings to nothing,
        // while a first line such as Hello does not set them at all.
        std::optional<std::string> Settings;
    };
    // The first case tells this reader from ReadConfiguration, which would go on to the COM5 line
    // and end at port 5; here the COM2 line decides. A first line that sets no port still ends the
    // search, so the COM1 line after GATE or Hello leaves the port at 0.
    const Case cases[] = {
        {"a port line after comments", "' remark\r\nCOM2 19200,E,7,2\r\nCOM5 9600,N,8,1\r\n", 2, "19200,E,7,2"},
        {"a gate line sets the settings only", "GATE 38400,N,8,1\nCOM1 9600,N,8,1\n", 0, "38400,N,8,1"},
        {"another line sets neither", "Hello\nCOM1 9600,N,8,1\n", 0, std::nullopt},
        {"comments only", "' COM1 9600,N,8,1\n", 0, std::nullopt},
        {"a port line without settings", "COM3", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const testing::TempFolder folder;
        folder.Write("ostrel.INT", c.Content.toStdString());
        const auto read = ReadPortDirective(Text(folder));
        // get_if gives null when the variant holds a failure instead, so the assertion has to come
        // before the pointer is used.
        const auto* directive = std::get_if<PortDirective>(&read);
        ASSERT_NE(directive, nullptr);
        EXPECT_EQ(directive->ComPort, c.Port);
        EXPECT_EQ(directive->ComSettings, c.Settings);
    }
    const testing::TempFolder empty;
    const auto missing = ReadPortDirective(Text(empty));
    ASSERT_TRUE(std::holds_alternative<ConfigurationFailure>(missing));
    EXPECT_EQ(std::get<ConfigurationFailure>(missing).Folder, Text(empty));
}

TEST(Configuration, SplitsLinesAtCrCrLfAndLf)
{
    const auto split = [](const QByteArray& content) {
        QList<QByteArray> out;
        for (const QByteArray& line : SplitLines(content))
            out << line;
        return out;
    };
    // CR LF counts as one line end, but LF CR as two, with an empty line between them. A line end
    // at the very end of the content starts no further line, so two CR LF make two empty lines,
    // not three.
    EXPECT_EQ(split("a\r\nb\rc\nd"), QList<QByteArray>({"a", "b", "c", "d"}));
    EXPECT_EQ(split("a\n\rb"), QList<QByteArray>({"a", "", "b"}));
    EXPECT_EQ(split("a\r\n"), QList<QByteArray>({"a"}));
    EXPECT_EQ(split("\r\n\r\n"), QList<QByteArray>({"", ""}));
}

TEST(Configuration, SurvivesBinaryLongAndUnterminatedLines)
{
    // The lengths are given because the content holds NUL bytes, at which a plain C string would
    // end. The nine bytes of the second piece are its eight characters and the literal's own
    // terminating NUL. All together it is 17 + 9 + 1048512 + 1 = 1048539 bytes, just under the
    // limit of 1048576.
    QByteArray binary("COM5 9600,N,8,1\r\n", 17);
    binary += QByteArray("\0\xff\x80\x01 COM", 9);
    binary += QByteArray((1 << 20) - 64, 'x');
    binary += QByteArray("\0", 1);
    const Result r = Read(binary);
    EXPECT_FALSE(r.Failure);
    // The second line contains COM, but not at its start, so the port of the first line stays.
    EXPECT_EQ(r.Port, 5);
    ASSERT_EQ(r.Echoed.size(), 2);
    // One character is echoed for each byte, NULs and bytes that are not valid UTF-8 included.
    EXPECT_EQ(r.Echoed[1].size(), 9 + (1 << 20) - 64 + 1);
}

TEST(Configuration, EchoesUtf8AndSingleByteText)
{
    // The first line holds ü as two UTF-8 bytes, the second as the single byte 0xFC, which is not
    // valid UTF-8. Both must come out as the same text, so the encoding cannot be settled once for
    // the whole file.
    const Result r = Read("Büro\r\nB\xfcro");
    EXPECT_EQ(r.Echoed, QStringList({QString::fromUtf8("Büro"), QString::fromUtf8("Büro")}));
}

TEST(Configuration, MissingFileNamesFileFolderAndReason)
{
    const testing::TempFolder folder;
    Declarations state;
    int echoes = 0;
    const auto failure = ReadConfiguration(
        state, [&](const QString&) { ++echoes; }, Text(folder));
    ASSERT_TRUE(failure);
    EXPECT_EQ(echoes, 0);
    const QString text = ConfigurationFailureText(*failure);
    EXPECT_TRUE(text.contains("\"ostrel.INT\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(Text(folder)))) << text.toStdString();
    EXPECT_TRUE(text.contains("No such file")) << text.toStdString();
}

TEST(Configuration, FolderInsteadOfFileIsAFailure)
{
    const testing::TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "ostrel.INT");
    Declarations state;
    EXPECT_TRUE(ReadConfiguration(
        state, [](const QString&) {}, Text(folder)));
}

// What a user can leave under the name by accident: each is refused at
// once, unread, with a reason that says what it is.
TEST(Configuration, OnlyARegularFileWithinTheLimitIsRead)
{
    using Path = std::filesystem::path;
    struct Case {
        const char* Name;
        std::function<void(const testing::TempFolder&)> Make;
        const char* Reason;
    };
    // Makes a writer for a file of exactly size bytes: a port line of 17 bytes, then one
    // unterminated line of x. The size must be at least 17, or the unsigned subtraction wraps. It
    // is captured by value because the inner function runs after the outer one has returned.
    const auto write = [](std::size_t size) {
        return [size](const testing::TempFolder& f) {
            f.Write("ostrel.INT", "COM1 9600,N,8,1\r\n" + std::string(size - 17, 'x'));
        };
    };
    // The first two would never finish if simply opened and read: opening a FIFO for reading
    // normally waits for a writer, and /dev/zero has no end. The sizes lie on both sides of
    // plausible: 1048577 is one byte past the limit, 10000000 far past it.
    const Case cases[] = {
        {"FIFO nobody writes to",
         [](const testing::TempFolder& f) { ASSERT_EQ(::mkfifo((f.Path() / "ostrel.INT").c_str(), 0600), 0); },
         "it is a FIFO (named pipe), not a regular file"},
        {"link to /dev/zero", [](const testing::TempFolder& f) { f.Link("ostrel.INT", Path("/dev/zero")); },
         "it is a character device, not a regular file"},
        {"folder", [](const testing::TempFolder& f) { std::filesystem::create_directory(f.Path() / "ostrel.INT"); },
         "it is a folder, not a regular file"},
        {"one byte over 1 MiB", write((1 << 20) + 1),
         "it is 1048577 bytes long; a configuration file may hold at most 1048576 bytes (1 MiB)"},
        {"a 10 MB line", write(10'000'000),
         "it is 10000000 bytes long; a configuration file may hold at most 1048576 bytes (1 MiB)"},
    };
    for (const Case& c : cases) {
        const testing::TempFolder folder;
        c.Make(folder);
        Declarations state;
        int echoes = 0;
        const auto failure = ReadConfiguration(
            state, [&](const QString&) { ++echoes; }, Text(folder));
        ASSERT_TRUE(failure) << c.Name;
        EXPECT_EQ(failure->Reason, c.Reason) << c.Name;
        EXPECT_TRUE(ConfigurationFailureText(*failure).startsWith("Cannot open the configuration file \"ostrel.INT\""));
        // The oversized files begin with a valid COM1 line, so no echo and port 0 show that the
        // refusal comes before any line is acted on.
        EXPECT_EQ(echoes, 0) << c.Name;
        EXPECT_EQ(state.ComPort, 0) << c.Name;
    }
    // The other side of the boundary: 1048576 bytes are accepted, and the second line has what the
    // first leaves, 1048559 characters.
    const testing::TempFolder folder;
    write(1 << 20)(folder);
    Declarations state;
    QStringList echoed;
    EXPECT_FALSE(ReadConfiguration(
        state, [&](const QString& line) { echoed << line; }, Text(folder)))
        << "exactly 1 MiB is within the limit";
    ASSERT_EQ(echoed.size(), 2);
    EXPECT_EQ(echoed[1].size(), (1 << 20) - 17);
}

// The kernel's files say they are empty and are not, as a file that grows
// after its size was looked at: what is read is bounded by the limit, not
// by the size first seen.
TEST(Configuration, AFileLongerThanItsSizeSaidIsReadWithinTheLimit)
{
    struct Case {
        const char* Target;
        bool Refused;
    };
    std::string notHere;
    for (const Case c : {Case{"/proc/self/mounts", false}, Case{"/proc/kallsyms", true}}) {
        std::ifstream source(c.Target, std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(source), {}};
        // Whether a target can be read and how long it is depend on the system, so a target is
        // used only if it has content and falls on the side of the limit its case needs. Otherwise
        // it is noted and the loop goes on to the next.
        if (content.empty() || (content.size() > (1 << 20)) != c.Refused) {
            notHere += std::string(" ") + c.Target;
            continue;
        }
        const testing::TempFolder folder;
        folder.Link("ostrel.INT", std::filesystem::path(c.Target));
        Declarations state;
        QStringList echoed;
        const auto failure = ReadConfiguration(
            state, [&](const QString& line) { echoed << line; }, Text(folder));
        if (c.Refused) {
            ASSERT_TRUE(failure) << c.Target;
            // The reason says "more than" and gives no exact length, unlike that for a regular
            // file whose size is known beforehand.
            EXPECT_EQ(
                failure->Reason,
                "it is more than 1048576 bytes long; a configuration file may hold at most 1048576 bytes (1 MiB)");
            EXPECT_TRUE(echoed.isEmpty());
        } else {
            ASSERT_FALSE(failure) << c.Target;
            // Splitting drops the final line end, so one LF is added back before comparing with
            // the whole content.
            EXPECT_EQ(echoed.join('\n') + '\n', QString::fromStdString(content)) << c.Target;
        }
    }
    // Skipping waits until after the loop so that a target missing here does not keep the other
    // from being checked.
    if (!notHere.empty())
        GTEST_SKIP() << "not readable here, or not of the size the case needs:" << notHere;
}

}  // namespace
}  // namespace ostrel

#include <gtest/gtest.h>

#include <filesystem>

#include <QDir>

#include "configuration.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

QString Text(const testing::TempFolder& folder) { return QString::fromStdString(folder.Path().string()); }

struct Result {
    std::optional<ConfigurationFailure> Failure;
    QStringList Echoed;
    std::int32_t Port;
    std::string Settings;
};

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

TEST(Configuration, SplitsLinesAtCrCrLfAndLf)
{
    const auto split = [](const QByteArray& content) {
        QList<QByteArray> out;
        for (const QByteArray& line : SplitLines(content))
            out << line;
        return out;
    };
    EXPECT_EQ(split("a\r\nb\rc\nd"), QList<QByteArray>({"a", "b", "c", "d"}));
    EXPECT_EQ(split("a\n\rb"), QList<QByteArray>({"a", "", "b"}));
    EXPECT_EQ(split("a\r\n"), QList<QByteArray>({"a"}));
    EXPECT_EQ(split("\r\n\r\n"), QList<QByteArray>({"", ""}));
}

TEST(Configuration, SurvivesBinaryLongAndUnterminatedLines)
{
    QByteArray binary("COM5 9600,N,8,1\r\n", 17);
    binary += QByteArray("\0\xff\x80\x01 COM", 9);
    binary += QByteArray(1 << 20, 'x');
    binary += QByteArray("\0", 1);
    const Result r = Read(binary);
    EXPECT_FALSE(r.Failure);
    EXPECT_EQ(r.Port, 5);
    ASSERT_EQ(r.Echoed.size(), 2);
    EXPECT_EQ(r.Echoed[1].size(), 9 + (1 << 20) + 1);
}

TEST(Configuration, EchoesUtf8AndSingleByteText)
{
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

}  // namespace
}  // namespace ostrel

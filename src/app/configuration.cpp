/*
 * Reads the configuration file of a folder into the port number and line settings of the shared
 * state. The content is read completely before a line is applied, so a failed open or read leaves
 * the state as it was. Lines starting with an apostrophe are skipped; the others are applied in
 * order, later ones overriding earlier ones, and then echoed, whether or not they set anything.
 */
#include "configuration.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "conversions.h"

namespace ostrel {

namespace {

constexpr qsizetype SettingsStart = 5;  // position 6, counted from 1
constexpr qsizetype SettingsLength = 20;
constexpr qsizetype PortPosition = 3;  // position 4

// Lines written by a Linux editor are UTF-8; older files are often in a
// single-byte code page, shown then byte for byte.
QString LineText(const QByteArray& line)
{
    // Stateless makes a sequence cut off at the line's end count as an error instead of being held
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(line);
    if (utf8.hasError())
        return QString::fromLatin1(line);
    return text;
}

// One configuration line applied to the port number and settings.
void ApplyConfigurationLine(Declarations& state, const QByteArray& line)
{
    // "COM3:9600,N,8,1" gives port 3 from index 3 and settings "9600,N,8,1" from index 5. A
    // character WholeNumber refuses gives port 0.
    if (line.startsWith("COM")) {
        const std::string port = line.mid(PortPosition, 1).toStdString();
        state.ComPort = WholeNumber(port).value_or(0);
        state.ComSettings = line.mid(SettingsStart, SettingsLength).toStdString();
    }
    // Changes the settings alone; the port of an earlier line stays.
    if (line.startsWith("GATE"))
        state.ComSettings = line.mid(SettingsStart, SettingsLength).toStdString();
}

}  // namespace

QString ConfigurationFailureText(const ConfigurationFailure& failure)
{
    return QStringLiteral("Cannot open the configuration file \"%1\" in the folder \"%2\": %3")
        .arg(ConfigurationFileName, QDir::toNativeSeparators(failure.Folder), failure.Reason);
}

std::vector<QByteArray> SplitLines(const QByteArray& content)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.push_back(content.mid(start, i - start));
        // Takes CR LF as one break. Empty lines are kept, but a break at the very end adds none:
        // "a\r\n\nb\n" gives "a", "" and "b".
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < content.size())
        lines.push_back(content.mid(start));
    return lines;
}

std::optional<ConfigurationFailure> ReadConfiguration(Declarations& state, const EchoLine& echo, const QString& folder)
{
    QFile file(QDir(folder).filePath(ConfigurationFileName));
    if (!file.open(QIODevice::ReadOnly))
        return ConfigurationFailure{folder, file.errorString()};
    const QByteArray content = file.readAll();
    // readAll returns just bytes, so a read that failed midway shows only in the file's error
    // state.
    if (file.error() != QFileDevice::NoError)
        return ConfigurationFailure{folder, file.errorString()};
    file.close();

    for (const QByteArray& line : SplitLines(content)) {
        if (line.startsWith('\''))
            continue;
        ApplyConfigurationLine(state, line);
        echo(LineText(line));
    }
    return std::nullopt;
}

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "configuration.h"

#include <variant>
#include <vector>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "configuration_file.h"
#include "conversions.h"

namespace ostrel {

namespace {

// Turns the bytes of the configuration file into a port number, a settings string and echoed
// lines, or into a failure that carries the folder and a reason. Both readers go through
// Directives, which fetches the file, splits it and drops the comments. ReadConfiguration applies
// every line left, so a later COM or GATE line replaces what an earlier one set; ReadPortDirective
// applies the first alone, to a state of its own.
constexpr qsizetype SettingsStart = 5;  // position 6, counted from 1
constexpr qsizetype SettingsLength = 20;
constexpr qsizetype PortPosition = 3;  // position 4

// Lines written by a Linux editor are UTF-8; older files are often in a
// single-byte code page, shown then byte for byte.
QString LineText(const QByteArray& line)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's call yields a proxy that decodes when converted to QString, so hasError()
    // means something only after this line. Stateless makes a sequence cut off at the line's end
    // an error too.
    QString text = utf8(line);
    if (utf8.hasError())
        return QString::fromLatin1(line);
    return text;
}

// The apostrophe must be the very first byte; after a blank it no longer makes a comment.
bool IsComment(const QByteArray& line) { return line.startsWith('\''); }

bool SetsPort(const QByteArray& line) { return line.startsWith("COM"); }

bool SetsSettings(const QByteArray& line) { return SetsPort(line) || line.startsWith("GATE"); }

// One configuration line applied to the port number and settings.
void ApplyConfigurationLine(Declarations& state, const QByteArray& line)
{
    // "COM1 9600,N,8,1" gives port 1 and settings "9600,N,8,1". The number is a single character,
    // and 0 when it is not one.
    if (SetsPort(line))
        state.ComPort = WholeNumber(line.mid(PortPosition, 1).toStdString()).value_or(0);
    // "GATE " is as long as "COM1 ", so one start fits both. A line that ends sooner sets empty
    // settings.
    if (SetsSettings(line))
        state.ComSettings = line.mid(SettingsStart, SettingsLength).toStdString();
}

// The file's lines that are not comments, in file order, or why there are
// none.
std::variant<std::vector<QByteArray>, ConfigurationFailure> Directives(const QString& folder)
{
    const auto read = ReadRegularFile(QDir(folder).filePath(ConfigurationFileName));
    if (const QString* reason = std::get_if<QString>(&read))
        return ConfigurationFailure{folder, *reason};
    std::vector<QByteArray> lines = SplitLines(std::get<QByteArray>(read));
    // Empty lines stay: they are echoed, and one at the top counts as the first directive.
    std::erase_if(lines, IsComment);
    return lines;
}

}  // namespace

QString TooLarge(const QString& length)
{
    return QStringLiteral("it is %1 bytes long; a configuration file may hold at most %2 bytes (1 MiB)")
        .arg(length)
        .arg(MaximumConfigurationSize);
}

QString ConfigurationFailureText(const ConfigurationFailure& failure)
{
    // One arg call with all three texts fills them in a single pass, so a "%1" inside a folder
    // name is left as it is.
    return QStringLiteral("Cannot open the configuration file \"%1\" in the folder \"%2\": %3")
        .arg(ConfigurationFileName, QDir::toNativeSeparators(failure.Folder), failure.Reason);
}

QString ConfigurationFailureDetails(const ConfigurationFailure& failure, const QString& portTool)
{
    QString details = QStringLiteral("The console reads %1 from the folder it is started in:\n%2\n\n"
                                     "Put a file %1 there whose first line names the port and its settings:\n"
                                     "COM1 9600,N,8,1\n")
                          .arg(ConfigurationFileName, QDir::toNativeSeparators(failure.Folder));
    return details + PortNameHint(failure.Folder, portTool);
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
        // Takes CR LF as one end; otherwise each such pair would add an empty line. "a\r\nb\n\nc"
        // gives "a", "b", "" and "c".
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
    const auto read = Directives(folder);
    if (const auto* failure = std::get_if<ConfigurationFailure>(&read))
        return *failure;
    for (const QByteArray& line : std::get<std::vector<QByteArray>>(read)) {
        // Applied before the echo, because the first echo opens the port with what this line set.
        ApplyConfigurationLine(state, line);
        echo(LineText(line));
    }
    return std::nullopt;
}

std::variant<PortDirective, ConfigurationFailure> ReadPortDirective(const QString& folder)
{
    const auto read = Directives(folder);
    if (const auto* failure = std::get_if<ConfigurationFailure>(&read))
        return *failure;
    const auto& lines = std::get<std::vector<QByteArray>>(read);
    if (lines.empty())
        return PortDirective{};
    Declarations state;
    ApplyConfigurationLine(state, lines.front());
    // Nothing means the line sets no settings; a bare "COM1" gives an empty string instead.
    return PortDirective{state.ComPort, SetsSettings(lines.front()) ? std::optional(state.ComSettings) : std::nullopt};
}

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "configuration.h"

#include <variant>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "configuration_file.h"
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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(line);
    if (utf8.hasError())
        return QString::fromLatin1(line);
    return text;
}

// One configuration line applied to the port number and settings.
void ApplyConfigurationLine(Declarations& state, const QByteArray& line)
{
    if (line.startsWith("COM")) {
        const std::string port = line.mid(PortPosition, 1).toStdString();
        state.ComPort = WholeNumber(port).value_or(0);
        state.ComSettings = line.mid(SettingsStart, SettingsLength).toStdString();
    }
    if (line.startsWith("GATE"))
        state.ComSettings = line.mid(SettingsStart, SettingsLength).toStdString();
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
    const auto read = ReadRegularFile(QDir(folder).filePath(ConfigurationFileName));
    if (const QString* reason = std::get_if<QString>(&read))
        return ConfigurationFailure{folder, *reason};
    const QByteArray& content = std::get<QByteArray>(read);
    for (const QByteArray& line : SplitLines(content)) {
        if (line.startsWith('\''))
            continue;
        ApplyConfigurationLine(state, line);
        echo(LineText(line));
    }
    return std::nullopt;
}

}  // namespace ostrel

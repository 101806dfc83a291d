// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "configuration.h"

#include <cerrno>
#include <cstring>
#include <variant>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

QString TooLarge(const QString& length)
{
    return QStringLiteral("it is %1 bytes long; a configuration file may hold at most %2 bytes (1 MiB)")
        .arg(length)
        .arg(MaximumConfigurationSize);
}

#ifndef _WIN32
QString KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Reads to the end, at most one byte past the limit: a file that grew past
// the limit after its size was looked at is still refused, not read
// without end, and one that grew within it is read whole.
std::variant<QByteArray, QString> ReadOpenFile(int fd)
{
    QByteArray content;
    content.resize(MaximumConfigurationSize + 1);
    qint64 filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(fd, content.data() + filled, static_cast<std::size_t>(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SystemReason();
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > MaximumConfigurationSize)
        return TooLarge(QStringLiteral("more than %1").arg(MaximumConfigurationSize));
    content.truncate(filled);
    content.squeeze();
    return content;
}

// Opened without waiting: a FIFO nobody writes to would otherwise hold the
// start-up forever before the kind of file could even be looked at.
std::variant<QByteArray, QString> ReadRegularFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return SystemReason();
    struct stat info { };
    std::variant<QByteArray, QString> result;
    if (::fstat(fd, &info) != 0)
        result = SystemReason();
    else if (!S_ISREG(info.st_mode))
        result = QStringLiteral("it is %1, not a regular file").arg(KindOf(info.st_mode));
    else if (info.st_size > MaximumConfigurationSize)
        result = TooLarge(QString::number(info.st_size));
    else
        result = ReadOpenFile(fd);
    ::close(fd);
    return result;
}
#else
std::variant<QByteArray, QString> ReadRegularFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    if (file.size() > MaximumConfigurationSize)
        return TooLarge(QString::number(file.size()));
    const QByteArray content = file.read(MaximumConfigurationSize + 1);
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (content.size() > MaximumConfigurationSize)
        return TooLarge(QStringLiteral("more than %1").arg(MaximumConfigurationSize));
    return content;
}
#endif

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
#ifndef _WIN32
    details += QStringLiteral("\nCOM1 is the entry COM1 in that folder, a link to the port's device, e.g.\n"
                              "ln -s /dev/ttyUSB0 '%1'\n"
                              "or, better, to the adapter's name under /dev/serial/by-id/. "
                              "Without that entry COM1 is /dev/ttyS0.")
                   .arg(QDir(failure.Folder).filePath(QStringLiteral("COM1")));
    if (!portTool.isEmpty())
        details += QStringLiteral("\n\nOr let %1 make both, for the adapter plugged in:\n"
                                  "%1 folder '%2'\n"
                                  "(%1 list shows the serial devices there are.)")
                       .arg(portTool, QDir::toNativeSeparators(failure.Folder));
#endif
    return details;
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

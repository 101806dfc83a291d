// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "configuration_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>

#include "configuration.h"
#include "file_kind.h"

namespace ostrel {

namespace {

QString KindOf(mode_t mode) { return QString::fromStdString(FileKind(mode)); }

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

}  // namespace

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

QString PortNameHint(const QString& folder, const QString& portTool)
{
    QString hint = QStringLiteral("\nCOM1 is the entry COM1 in that folder, a link to the port's device, e.g.\n"
                                  "ln -s /dev/ttyUSB0 '%1'\n"
                                  "or, better, to the adapter's name under /dev/serial/by-id/. "
                                  "Without that entry COM1 is /dev/ttyS0.")
                       .arg(QDir(folder).filePath(QStringLiteral("COM1")));
    if (!portTool.isEmpty())
        hint += QStringLiteral("\n\nOr let %1 make both, for the adapter plugged in:\n"
                               "%1 folder '%2'\n"
                               "(%1 list shows the serial devices there are.)")
                    .arg(portTool, QDir::toNativeSeparators(folder));
    return hint;
}

}  // namespace ostrel

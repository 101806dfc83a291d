// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lock_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace ostrel {

namespace {

// Where QSerialPort puts its lock files, in the order it looks: the first
// folder that holds the file or may take it.
QString LockFilePath(const QString& device)
{
    QString name = device;
    if (name.startsWith(QStringLiteral("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QStringList folders{QStringLiteral("/var/lock"),
                              QStringLiteral("/etc/locks"),
                              QStringLiteral("/var/spool/locks"),
                              QStringLiteral("/var/spool/uucp"),
                              QStringLiteral("/tmp"),
                              QStringLiteral("/var/tmp"),
                              QStringLiteral("/var/lock/lockdev"),
                              QStringLiteral("/run/lock"),
                              QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
    for (const QString& folder : folders) {
        QString file = folder + QStringLiteral("/LCK..") + name;
        const QFileInfo info(folder);
        if (info.isReadable() && (QFile::exists(file) || info.isWritable()))
            return file;
    }
    return {};
}

// A lock file's first line is the number of the process that holds it.
bool NamesAProcess(QFile& file)
{
    bool number = false;
    const qint64 pid = file.readLine(64).trimmed().toLongLong(&number);
    return number && pid > 0;
}

}  // namespace

std::string UnknownLockFile(const std::string& device)
{
    const QString path = LockFilePath(QFile::decodeName(QByteArray::fromStdString(device)));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || NamesAProcess(file))
        return {};
    const qint64 age = QFileInfo(file).lastModified().secsTo(QDateTime::currentDateTime());
    return "a lock file " + QFile::encodeName(path).toStdString() + " of unknown content, " + std::to_string(age)
        + " s old; QSerialPort takes it as another program's until it is 30 s old";
}

std::string HeldByLockFile(const std::string& device)
{
    const std::string lock = UnknownLockFile(device);
    return lock.empty() ? std::string() : "held by another program: " + lock;
}

}  // namespace ostrel

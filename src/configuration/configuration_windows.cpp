// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "configuration_file.h"

#include <QFile>
#include <QFileInfo>

#include "configuration.h"

namespace ostrel {

// Windows opens no file that could stall the read (a pipe needs a name of
// its own), so only a folder is told apart before the file is read.
std::variant<QByteArray, QString> ReadRegularFile(const QString& path)
{
    if (QFileInfo(path).isDir())
        return QStringLiteral("it is a folder, not a regular file");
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

QString PortNameHint(const QString&, const QString&)
{
    return QStringLiteral("\nCOM1 is the port COM1 of this computer; the Device Manager lists its ports under "
                          "Ports (COM & LPT), each with its number.");
}

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "declarations.h"

namespace ostrel {

inline const QString ConfigurationFileName = QStringLiteral("ostrel.INT");
// Far beyond any real configuration; a larger file is refused unread.
inline constexpr qint64 MaximumConfigurationSize = qint64{1} << 20;

struct ConfigurationFailure {
    QString Folder;
    QString Reason;
};

// What the operator is told when the file cannot be read.
QString ConfigurationFailureText(const ConfigurationFailure& failure);
// Behind the box's details button: the folder looked in, a port line to put
// into the file there, and where the port's link goes; with portTool, how
// the operator runs ostrel-port, the command that makes both.
QString ConfigurationFailureDetails(const ConfigurationFailure& failure, const QString& portTool = {});

// Receives every line that is not a comment, in file order.
using EchoLine = std::function<void(const QString& line)>;

// Reads "ostrel.INT" from the folder: "COM" lines set the port number and
// settings, "GATE" lines the settings; every line but a comment is echoed.
// Only a regular file of at most MaximumConfigurationSize bytes is read;
// anything else is a failure whose reason says what the entry is.
std::optional<ConfigurationFailure> ReadConfiguration(Declarations& state, const EchoLine& echo, const QString& folder);

// A line ends at CR, CR LF or LF; the end of the file ends the last line.
std::vector<QByteArray> SplitLines(const QByteArray& content);

}  // namespace ostrel

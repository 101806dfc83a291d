// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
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

// What the port is opened with: what the file's first line that is not a
// comment sets, since the console makes its window, and with it opens its
// port, at that line. A COM line sets the number and the settings, a GATE
// line the settings; any other line neither.
struct PortDirective {
    std::int32_t ComPort = 0;
    std::optional<std::string> ComSettings;  // nothing when that line sets none
};

// The port directive of "ostrel.INT" in the folder, read as ReadConfiguration
// reads the file, for the tools that open the port a bus folder names; a
// file without any line but comments has an empty one.
std::variant<PortDirective, ConfigurationFailure> ReadPortDirective(const QString& folder);

// A line ends at CR, CR LF or LF; the end of the file ends the last line.
std::vector<QByteArray> SplitLines(const QByteArray& content);

}  // namespace ostrel

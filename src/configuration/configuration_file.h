// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <variant>

#include <QByteArray>
#include <QString>

// The parts of reading the configuration file that differ by system:
// configuration_posix.cpp and configuration_windows.cpp.
namespace ostrel {

// The bytes of a regular file of at most MaximumConfigurationSize bytes, or
// why there are none, in a few words that say what the entry is.
std::variant<QByteArray, QString> ReadRegularFile(const QString& path);

// "it is 10000000 bytes long; ...": the reason a file too large gets.
QString TooLarge(const QString& length);

// For the details of a missing file: what COM1 names on this system, and
// how portTool (ostrel-port, where it is installed beside the console) makes
// the folder.
QString PortNameHint(const QString& folder, const QString& portTool);

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "line.h"

#include <variant>

#include <QFile>
#include <QString>

#include "any_speed.h"
#include "configuration.h"

namespace ostrel::tap {

std::optional<std::string> ConfiguredSettings(const std::filesystem::path& folder)
{
    const auto read = ReadPortDirective(QFile::decodeName(QByteArray::fromStdString(folder.string())));
    // A read that gave something other than a directive counts as nothing here, as does a
    // directive without settings.
    const auto* directive = std::get_if<PortDirective>(&read);
    return directive ? directive->ComSettings : std::nullopt;
}

LineSettings SpeedAndStopBits(int fd, const termios& line, const LineSettings& others)
{
    LineSettings settings = others;
    // The speed is asked of fd itself; from line just the CSTOPB bit is used. Data bits and parity
    // come from others by the copy above.
    settings.BaudRate = OutputSpeed(fd).value_or(others.BaudRate);
    settings.StopBits = (line.c_cflag & CSTOPB) != 0 ? StopBits::Two : StopBits::One;
    return settings;
}

}  // namespace ostrel::tap

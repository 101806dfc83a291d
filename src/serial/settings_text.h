// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QSerialPort>

namespace ostrel {

// The line settings a Settings text stands for.
struct LineSettings {
    qint32 BaudRate = 9600;
    QSerialPort::Parity Parity = QSerialPort::NoParity;
    QSerialPort::DataBits DataBits = QSerialPort::Data8;
    QSerialPort::StopBits StopBits = QSerialPort::OneStop;

    bool operator==(const LineSettings&) const = default;
};

// "baud,parity,data bits,stop bits", e.g. "9600,N,8,1": baud a positive whole
// number of digits only; parity one of N, E, O, M, S in either case; data bits
// 5 to 8; stop bits 1, 1.5 or 2. Blanks may stand around a field. Anything
// else gives nullopt.
std::optional<LineSettings> ParseSettingsText(std::string_view text);

// The parity's letter in a Settings text, upper-case.
char ParityLetter(QSerialPort::Parity parity);

// Why ParseSettingsText refuses the text, naming the text and its first
// wrong field; empty when the text is usable.
std::string SettingsTextFault(std::string_view text);

}  // namespace ostrel

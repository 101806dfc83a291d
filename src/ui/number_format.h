// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>

#include <QLocale>
#include <QString>

// Numbers as the operator types them in the window: in the locale's format.
namespace ostrel {

// The whole text (blanks around it allowed) must be a number in the given
// locale's number format; rounded; in 0 to 255; nullopt otherwise.
std::optional<std::uint8_t> StrictByte(const QString& text, const QLocale& locale = QLocale::system());

// The whole text (blanks around it allowed) as a number in the locale's
// format, fractions allowed; nullopt when it is not a number.
std::optional<double> StrictNumber(const QString& text, const QLocale& locale = QLocale::system());

// The same, with thousands grouped as the locale groups them ("1.000" in
// German is one thousand); a separator out of its place is no number.
std::optional<double> GroupedNumber(const QString& text, const QLocale& locale = QLocale::system());

// A number as decimal text in the locale's format without group separators;
// a fractional part stays.
QString DecimalText(double value, const QLocale& locale = QLocale::system());

}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "number_format.h"

#include <cmath>

#include "conversions.h"

namespace ostrel {

namespace {

// Arabic, Persian and Hebrew write the minus sign with an invisible
// direction mark before it, and QLocale cannot read its own text back with
// the mark in place. The marks carry nothing of the number.
QString WithoutDirectionMarks(QString text)
{
    for (const char16_t mark : {u'\u200E', u'\u200F', u'\u061C'}) {
        text.remove(QChar(mark));
    }
    return text;
}

std::optional<double> Number(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(WithoutDirectionMarks(text), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<double> StrictNumber(const QString& text, const QLocale& locale)
{
    // A byte has no thousands to group.
    QLocale strict = locale;
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    return Number(text, strict);
}

std::optional<double> GroupedNumber(const QString& text, const QLocale& locale)
{
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::RejectGroupSeparator);
    return Number(text, grouped);
}

std::optional<std::uint8_t> StrictByte(const QString& text, const QLocale& locale)
{
    const std::optional<double> value = StrictNumber(text, locale);
    if (!value) {
        return std::nullopt;
    }
    return RoundedByte(*value);
}

QString DecimalText(double value, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    // Whole values in fixed notation, so 1e15 shows all its digits.
    const char format = std::trunc(value) == value ? 'f' : 'g';
    QString text = plain.toString(value, format, QLocale::FloatingPointShortest);
    // Some locales write an exponent that their own reading does not take
    // (Swedish "×10^−", Arabic "اس"); fixed notation always reads back.
    if (format == 'f' || StrictNumber(text, locale) == value)
        return text;
    return plain.toString(value, 'f', QLocale::FloatingPointShortest);
}

}  // namespace ostrel

#include "number_format.h"

#include <cmath>

#include "conversions.h"

namespace ostrel {

std::optional<double> StrictNumber(const QString& text, const QLocale& locale)
{
    // Without this "1,5" would read as 15 where the comma groups thousands.
    QLocale strict = locale;
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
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
    return plain.toString(value, format, QLocale::FloatingPointShortest);
}

}  // namespace ostrel

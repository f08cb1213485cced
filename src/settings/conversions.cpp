#include "settings/conversions.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace tockbell {
namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimBlanks(const QString &text)
{
    QStringView view(text);
    while (!view.isEmpty() && isBlank(view.front()))
        view = view.sliced(1);
    while (!view.isEmpty() && isBlank(view.back()))
        view.chop(1);
    return view;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<long long> parseInteger(const QString &text, long long min, long long max)
{
    QStringView view = trimBlanks(text);
    bool negative = false;
    if (!view.isEmpty() && (view.front() == QLatin1Char('-') || view.front() == QLatin1Char('+'))) {
        negative = view.front() == QLatin1Char('-');
        view = view.sliced(1);
    }
    if (view.isEmpty())
        return std::nullopt;
    long long magnitude = 0;
    for (QChar c : view) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - '0');
        if (magnitude > max + 1) // keeps far from overflow; the range check follows
            return std::nullopt;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int32_t> parseInt32(const QString &text)
{
    const auto value = parseInteger(text, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
    if (!value)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int16_t> parseInt16(const QString &text)
{
    const auto value = parseInteger(text, std::numeric_limits<std::int16_t>::min(),
                                    std::numeric_limits<std::int16_t>::max());
    if (!value)
        return std::nullopt;
    return static_cast<std::int16_t>(*value);
}

std::optional<float> parseReal(const QString &text, const QLocale &locale)
{
    const QStringView view = trimBlanks(text);
    const QString separator = locale.decimalPoint();
    // Rewritten into the C form and checked character by character, so that nothing a
    // general-purpose parser tolerates (grouping, "inf", "0x") slips through.
    QByteArray c;
    c.reserve(view.size());
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < view.size() ? view[k] : QChar(); };
    if (at(i) == QLatin1Char('-') || at(i) == QLatin1Char('+'))
        c.append(char(view[i++].unicode()));
    int digits = 0;
    while (isAsciiDigit(at(i))) {
        c.append(char(view[i++].unicode()));
        ++digits;
    }
    if (i < view.size() && (view[i] == QLatin1Char('.') || view.sliced(i).startsWith(separator))) {
        i += view[i] == QLatin1Char('.') ? 1 : separator.size();
        c.append('.');
        while (isAsciiDigit(at(i))) {
            c.append(char(view[i++].unicode()));
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E')) {
        c.append('e');
        ++i;
        if (at(i) == QLatin1Char('-') || at(i) == QLatin1Char('+'))
            c.append(char(view[i++].unicode()));
        int exponentDigits = 0;
        while (isAsciiDigit(at(i))) {
            c.append(char(view[i++].unicode()));
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != view.size())
        return std::nullopt;
    bool ok = false;
    const double value = QByteArray(c).toDouble(&ok);
    if (!ok && !std::isinf(value))
        return std::nullopt;
    if (!std::isfinite(value) || std::fabs(value) > double(FLT_MAX))
        return std::nullopt;
    return static_cast<float>(value);
}

std::optional<bool> parseBool(const QString &text, const QLocale &locale)
{
    const QStringView view = trimBlanks(text);
    if (view.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (view.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto number = parseReal(text, locale))
        return *number != 0.0f;
    return std::nullopt;
}

QString formatReal(float value, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(double(value), 'g', 7);
}

QString formatBool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace tockbell

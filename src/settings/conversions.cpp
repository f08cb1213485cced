#include "settings/conversions.h"

#include <QStringList>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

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

// Symbols that some locale writes numbers with, so that a value written by an earlier build
// under any locale still reads under any other. Gathered once, and only for a text that is
// not plain ASCII.
struct NumberSymbols {
    QStringList decimalPoints{QStringLiteral("."), QStringLiteral(","), QString(QChar(0x066B))};
    QStringList minusSigns{QStringLiteral("-"), QString(QChar(0x2212))};
    QStringList plusSigns{QStringLiteral("+")};
    QStringList exponents{QStringLiteral("e"), QStringLiteral("E")};
};

QString withoutFormatCharacters(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Format)
            out += c;
    }
    return out;
}

void addSymbol(QStringList &list, const QString &symbol)
{
    const QString plain = withoutFormatCharacters(symbol);
    if (!plain.isEmpty() && !list.contains(plain))
        list += plain;
}

const NumberSymbols &allLocaleSymbols()
{
    static const NumberSymbols symbols = [] {
        NumberSymbols s;
        for (const QLocale &l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                         QLocale::AnyTerritory)) {
            addSymbol(s.decimalPoints, l.decimalPoint());
            addSymbol(s.minusSigns, l.negativeSign());
            addSymbol(s.plusSigns, l.positiveSign());
            addSymbol(s.exponents, l.exponential());
        }
        // Longest first, so that a symbol that starts another one does not shadow it.
        for (QStringList *list : {&s.decimalPoints, &s.minusSigns, &s.plusSigns, &s.exponents})
            std::stable_sort(list->begin(), list->end(), [](const QString &a, const QString &b) {
                return a.size() > b.size();
            });
        return s;
    }();
    return symbols;
}

bool isPlainAscii(QStringView view)
{
    return std::all_of(view.begin(), view.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The text with every digit, sign, decimal point and exponent mark in its C spelling; other
// characters are kept as they are, for the caller to refuse. The locale's own symbols count
// as well as every locale's, and invisible direction marks are dropped.
std::optional<QByteArray> toCForm(QStringView view, const QLocale &locale)
{
    QByteArray c;
    c.reserve(view.size());
    if (isPlainAscii(view)) {
        for (const QChar ch : view)
            c.append(ch == QLatin1Char(',')   ? '.'
                     : ch == QLatin1Char('E') ? 'e'
                                              : char(ch.unicode()));
        return c;
    }
    NumberSymbols symbols = allLocaleSymbols();
    addSymbol(symbols.decimalPoints, locale.decimalPoint());
    addSymbol(symbols.minusSigns, locale.negativeSign());
    addSymbol(symbols.plusSigns, locale.positiveSign());
    addSymbol(symbols.exponents, locale.exponential());
    const QString text = withoutFormatCharacters(view.toString());
    const std::pair<const QStringList *, char> marks[] = {{&symbols.minusSigns, '-'},
                                                          {&symbols.plusSigns, '+'},
                                                          {&symbols.decimalPoints, '.'},
                                                          {&symbols.exponents, 'e'}};
    for (qsizetype i = 0; i < text.size();) {
        const char32_t ucs4 = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                  ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                  : char32_t(text.at(i).unicode());
        const qsizetype width = ucs4 > 0xFFFF ? 2 : 1;
        if (QChar::category(ucs4) == QChar::Number_DecimalDigit) {
            c.append(char('0' + QChar::digitValue(ucs4)));
            i += width;
            continue;
        }
        bool matched = false;
        for (const auto &[list, mark] : marks) {
            for (const QString &symbol : *list) {
                if (QStringView(text).sliced(i).startsWith(symbol)) {
                    c.append(mark);
                    i += symbol.size();
                    matched = true;
                    break;
                }
            }
            if (matched)
                break;
        }
        if (!matched)
            return std::nullopt;
    }
    return c;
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
    // Rewritten into the C form and checked character by character, so that nothing a
    // general-purpose parser tolerates (grouping, "inf", "0x") slips through.
    const std::optional<QByteArray> c = toCForm(trimBlanks(text), locale);
    if (!c)
        return std::nullopt;
    const char *p = c->constData();
    const char *const end = p + c->size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char *const number = p;
    int digits = 0;
    while (p != end && isAsciiDigit(QLatin1Char(*p))) {
        ++p;
        ++digits;
    }
    if (p != end && *p == '.') {
        ++p;
        while (p != end && isAsciiDigit(QLatin1Char(*p))) {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (p != end && *p == 'e') {
        ++p;
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        int exponentDigits = 0;
        while (p != end && isAsciiDigit(QLatin1Char(*p))) {
            ++p;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (p != end)
        return std::nullopt;
    // from_chars takes neither a leading '+' nor one after the 'e'; it needs neither.
    QByteArray plain(number, end - number);
    plain.replace("e+", "e");
    float value = 0;
    const auto [last, error] =
        std::from_chars(plain.constData(), plain.constData() + plain.size(), value);
    if (last != plain.constData() + plain.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too small for a float reads as zero; too large is no value.
        bool ok = false;
        if (std::fabs(plain.toDouble(&ok)) >= 1.0 || !ok)
            return std::nullopt;
        value = 0.0f;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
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

QString formatReal(float value)
{
    // The shortest text that reads back as the same float, in the C form whatever the
    // locale: the store is read under whichever locale the next start has.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString formatBool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace tockbell

#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <optional>

// A broken property is a crash to libFuzzer, so it keeps the input and the run fails.
#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::fprintf(stderr, "  %s\n", QString(__VA_ARGS__).toUtf8().constData());             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace tockbell::fuzz {

// Control characters and non-ASCII escaped, so that a failure message shows what differs.
inline QString shown(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'\\')
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

inline QString shown(const std::optional<QString> &text)
{
    return text ? u'"' + shown(*text) + u'"' : QStringLiteral("<none>");
}

inline QString shown(const QByteArray &bytes)
{
    QString out;
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out += QLatin1Char(b);
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace tockbell::fuzz

#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace tockbell {

// A value that carries its own type and converts on reading. The font settings hold these:
// the load puts in the stored texts, the defaults and the font dialog typed values, and the
// save writes the text form of whatever is held.
class LooseValue {
public:
    using Storage = std::variant<QString, std::int16_t, std::int32_t, float, bool>;

    LooseValue() = default;
    LooseValue(const QString &text) : m_value(text) {}
    LooseValue(const char *text) : m_value(QString::fromUtf8(text)) {}
    LooseValue(std::int16_t value) : m_value(value) {}
    LooseValue(std::int32_t value) : m_value(value) {}
    LooseValue(float value) : m_value(value) {}
    LooseValue(bool value) : m_value(value) {}

    // Empty when the held value does not convert. Only a text that holds a real number is read
    // with the locale's own symbols (as well as the C form); integers are plain digits.
    std::optional<std::int32_t> toInt32() const;
    std::optional<std::int16_t> toInt16() const;
    std::optional<float> toReal(const QLocale &locale) const;
    std::optional<bool> toBool(const QLocale &locale) const;
    // The C form of a number, whatever the locale.
    QString toText() const;

    bool operator==(const LooseValue &other) const = default;

private:
    Storage m_value;
};

} // namespace tockbell

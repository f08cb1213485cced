#include "settings/loosevalue.h"

#include "settings/conversions.h"

#include <cmath>
#include <limits>

namespace tockbell {
namespace {

// Numbers convert to integers by rounding halves to even, as a real turned into an integer
// does in the store's original form; true counts as -1.
template <typename Int> std::optional<Int> toInteger(const LooseValue::Storage &value)
{
    double number = 0;
    if (const auto *text = std::get_if<QString>(&value)) {
        if constexpr (sizeof(Int) == 2) {
            return parseInt16(*text);
        } else {
            return parseInt32(*text);
        }
    } else if (const auto *i16 = std::get_if<std::int16_t>(&value)) {
        number = *i16;
    } else if (const auto *i32 = std::get_if<std::int32_t>(&value)) {
        number = *i32;
    } else if (const auto *real = std::get_if<float>(&value)) {
        number = std::nearbyint(double(*real));
    } else if (const auto *flag = std::get_if<bool>(&value)) {
        number = *flag ? -1 : 0;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    if (number < double(std::numeric_limits<Int>::min()) ||
        number > double(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(number);
}

} // namespace

std::optional<std::int32_t> LooseValue::toInt32() const
{
    return toInteger<std::int32_t>(m_value);
}

std::optional<std::int16_t> LooseValue::toInt16() const
{
    return toInteger<std::int16_t>(m_value);
}

std::optional<float> LooseValue::toReal(const QLocale &locale) const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return parseReal(*text, locale);
    if (const auto *i16 = std::get_if<std::int16_t>(&m_value))
        return float(*i16);
    if (const auto *i32 = std::get_if<std::int32_t>(&m_value))
        return float(*i32);
    if (const auto *real = std::get_if<float>(&m_value))
        return *real;
    return std::get<bool>(m_value) ? -1.0f : 0.0f;
}

std::optional<bool> LooseValue::toBool(const QLocale &locale) const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return parseBool(*text, locale);
    if (const auto *i16 = std::get_if<std::int16_t>(&m_value))
        return *i16 != 0;
    if (const auto *i32 = std::get_if<std::int32_t>(&m_value))
        return *i32 != 0;
    if (const auto *real = std::get_if<float>(&m_value))
        return *real != 0.0f;
    return std::get<bool>(m_value);
}

QString LooseValue::toText() const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return *text;
    if (const auto *i16 = std::get_if<std::int16_t>(&m_value))
        return QString::number(*i16);
    if (const auto *i32 = std::get_if<std::int32_t>(&m_value))
        return QString::number(*i32);
    if (const auto *real = std::get_if<float>(&m_value))
        return formatReal(*real);
    return formatBool(std::get<bool>(m_value));
}

} // namespace tockbell

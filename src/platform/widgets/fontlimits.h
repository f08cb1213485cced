#pragma once

#include <QString>
#include <cmath>

namespace tockbell {

// What a font setting can hold: the load refuses anything else, so the font dialog never
// returns it either.
inline constexpr int kMaxTypefaceLength = 31;
inline constexpr float kMinFontSize = 1.0f;
inline constexpr float kMaxFontSize = 1638.0f;

// A typeface name of 1 to 31 characters, not only blanks.
inline bool isUsableTypefaceName(const QString &name)
{
    return !name.trimmed().isEmpty() && name.size() <= kMaxTypefaceLength;
}

inline bool isUsableFontSize(double points)
{
    return std::isfinite(points) && points >= kMinFontSize && points <= kMaxFontSize;
}

} // namespace tockbell

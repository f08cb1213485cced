#pragma once

#include <QColor>
#include <cstdint>

namespace tockbell {

// Colours are kept as the 0x00BBGGRR values the store holds.
using RgbValue = std::uint32_t;
inline constexpr RgbValue kMaxRgbValue = 0x00FFFFFF;

// The palette roles that stand for the classic system-colour indices.
enum SysColorIndex : int {
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
    COLOR_HIGHLIGHT = 13,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
};

// The colour of the application palette for an index; unknown indices give black. The colours
// that go together come from one pair of palette roles that reads (4.5 : 1 at least): the
// window colour with the window text, and the information background with the information text
// and with the button text.
RgbValue GetSysColor(int index);

// The contrast of two colours as WCAG measures it, from 1 (the same) to 21 (black and white).
double contrastRatio(const QColor &a, const QColor &b);

QColor toQColor(RgbValue value);
RgbValue fromQColor(const QColor &color);

} // namespace tockbell

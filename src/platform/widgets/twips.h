#pragma once

#include <cmath>

namespace tockbell {

// Layout and the stored positions are kept in twips, 1440 to the inch, converted with the
// screen's logical dpi: 15 twips make a pixel at 96 dpi, 12 at 120, 7.5 at 192. With Qt's
// own high-dpi scaling on, the logical dpi stays 96 and Qt scales the pixels instead.
double twipsPerPixel();

// Rounds to the nearest integer, halves to the even neighbour.
inline long long roundHalfEven(double value)
{
    const double floorValue = std::floor(value);
    const double diff = value - floorValue;
    long long result = static_cast<long long>(floorValue);
    if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0)))
        ++result;
    return result;
}

inline int twipsToPixels(double twips)
{
    return static_cast<int>(roundHalfEven(twips / twipsPerPixel()));
}

// Window positions can come from a hand-edited store (-1e30 is a valid real), but X11
// coordinates are 16-bit: keep the pixel position inside what the window system can express.
inline int twipsToScreenPixels(double twips)
{
    if (!std::isfinite(twips))
        return 0;
    const double px = twips / twipsPerPixel();
    constexpr double kLimit = 32000.0;
    if (px > kLimit)
        return static_cast<int>(kLimit);
    if (px < -kLimit)
        return static_cast<int>(-kLimit);
    return static_cast<int>(roundHalfEven(px));
}

inline double pixelsToTwips(double pixels)
{
    return pixels * twipsPerPixel();
}

} // namespace tockbell

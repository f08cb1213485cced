#include "platform/desktop/syscolor.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tockbell {
namespace {

struct RolePair {
    QPalette::ColorRole back;
    QPalette::ColorRole text;
};

double relativeLuminance(const QColor &color)
{
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

// The first pair of roles whose text reads on its background, and the background under
// alsoReadOn too; when none does, the one that reads best. A theme sets the colours of a pair
// together, but it may leave some pairs as Qt's own: a dark theme keeps Qt's light yellow
// tooltip, while the window's caption is drawn in its light button text.
RolePair readablePair(const QPalette &palette, std::initializer_list<RolePair> pairs,
                      const QColor &alsoReadOn)
{
    constexpr double kReadable = 4.5;
    RolePair best = *pairs.begin();
    double bestContrast = 0;
    for (const RolePair &pair : pairs) {
        const QColor back = palette.color(QPalette::Active, pair.back);
        const double contrast =
            std::min(contrastRatio(back, palette.color(QPalette::Active, pair.text)),
                     alsoReadOn.isValid() ? contrastRatio(back, alsoReadOn) : kReadable);
        if (contrast >= kReadable)
            return pair;
        if (contrast > bestContrast) {
            best = pair;
            bestContrast = contrast;
        }
    }
    return best;
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RgbValue GetSysColor(int index)
{
    const QPalette palette = QGuiApplication::palette();
    // The window colour and its text: a text field's, else the window's or a button's.
    const RolePair window = readablePair(palette,
                                         {{QPalette::Base, QPalette::Text},
                                          {QPalette::Window, QPalette::WindowText},
                                          {QPalette::Button, QPalette::ButtonText}},
                                         QColor());
    // The information colours carry text in the button text colour too (the notification's
    // caption): the tooltip's, else a button's or the window's.
    const RolePair info = readablePair(palette,
                                       {{QPalette::ToolTipBase, QPalette::ToolTipText},
                                        {QPalette::Button, QPalette::ButtonText},
                                        {QPalette::Window, QPalette::WindowText}},
                                       palette.color(QPalette::Active, QPalette::ButtonText));
    switch (index) {
    case COLOR_WINDOW:
        return fromQColor(palette.color(QPalette::Active, window.back));
    case COLOR_WINDOWTEXT:
        return fromQColor(palette.color(QPalette::Active, window.text));
    case COLOR_HIGHLIGHT:
        return fromQColor(palette.color(QPalette::Active, QPalette::Highlight));
    case COLOR_INFOTEXT:
        return fromQColor(palette.color(QPalette::Active, info.text));
    case COLOR_INFOBK:
        return fromQColor(palette.color(QPalette::Active, info.back));
    default:
        return 0;
    }
}

QColor toQColor(RgbValue value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

RgbValue fromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return RgbValue(rgb.red()) | (RgbValue(rgb.green()) << 8) | (RgbValue(rgb.blue()) << 16);
}

} // namespace tockbell

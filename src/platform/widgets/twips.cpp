#include "platform/widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace tockbell {

double twipsPerPixel()
{
    constexpr double kTwipsPerInch = 1440;
    constexpr double kBaseDpi = 96;
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInch() : kBaseDpi;
    // A screen that reports no sensible dpi is taken at the base one.
    if (!std::isfinite(dpi) || dpi < 1)
        return kTwipsPerInch / kBaseDpi;
    return kTwipsPerInch / dpi;
}

} // namespace tockbell

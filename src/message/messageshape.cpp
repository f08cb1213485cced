#include "message/messageshape.h"

#include "platform/widgets/twips.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace tockbell {
namespace {

// How many pixels the corner cuts from each end of corner row y (0 is the outermost row).
// In doubled coordinates the pixel centre (x + 0.5, y + 0.5) and the ellipse centre
// (corner / 2, corner / 2) are integers, so the test is exact.
int cornerInset(int y, int corner)
{
    const long long dy = 2LL * y + 1 - corner;
    const long long limit = 1LL * corner * corner - dy * dy;
    int x = 0;
    while (x < corner / 2) {
        const long long dx = 2LL * x + 1 - corner;
        if (dx * dx <= limit)
            break;
        ++x;
    }
    return x;
}

} // namespace

QSize outlineSizePixels(double widthTwips, double heightTwips)
{
    return QSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
}

QRegion roundRectRegion(int width, int height, int corner)
{
    if (width <= 0 || height <= 0)
        return {};
    corner = std::min({std::max(corner, 0), width, height});
    if (corner < 2)
        return QRegion(0, 0, width, height);

    // Union rather than setRects(): it merges equal rows, so equal pixel sets compare equal.
    const int band = corner / 2;
    QRegion region(0, band, width, height - 2 * band);
    for (int y = 0; y < band; ++y) {
        const int inset = cornerInset(y, corner);
        region += QRect(inset, y, width - 2 * inset, 1);
        region += QRect(inset, height - 1 - y, width - 2 * inset, 1);
    }
    return region;
}

QRegion frameRegion(const QRegion &region)
{
    const QRegion interior = region & region.translated(1, 0) & region.translated(-1, 0) &
                             region.translated(0, 1) & region.translated(0, -1);
    return region - interior;
}

void paintFrame(QImage &image, const QRegion &region, const QColor &color)
{
    QPainter painter(&image);
    for (const QRect &rect : frameRegion(region))
        painter.fillRect(rect, color);
}

bool outlineNeedsAlpha()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void drawSurface(QPainter &painter, const QImage &surface, const QRegion &outline, bool alpha)
{
    if (alpha)
        painter.setClipRegion(outline);
    painter.drawImage(0, 0, surface);
}

} // namespace tockbell

#include "message/messageplacement.h"

#include <QRegion>
#include <algorithm>
#include <limits>

namespace tockbell {
namespace {

long long areaOf(const QRegion &region)
{
    long long area = 0;
    for (const QRect &r : region)
        area += static_cast<long long>(r.width()) * r.height();
    return area;
}

// How far apart [start, end) and [low, high) are along one axis; 0 when they overlap.
long long gap(long long start, long long end, long long low, long long high)
{
    if (end <= low)
        return low - end;
    if (start >= high)
        return start - high;
    return 0;
}

// The start that puts [start, start + length) inside [low, high); the low edge when it is
// longer.
long long clampInto(long long start, long long length, long long low, long long high)
{
    if (length >= high - low)
        return low;
    return std::clamp(start, low, high - length);
}

} // namespace

QPoint placeOnScreens(QPoint wanted, QSize window, const QRect &handle, const QList<QRect> &screens)
{
    QRegion onScreens;
    for (const QRect &screen : screens)
        onScreens += screen;
    if (onScreens.isEmpty())
        return wanted;

    const QRect placedHandle = handle.translated(wanted);
    const long long handleArea = static_cast<long long>(handle.width()) * handle.height();
    if (2 * areaOf(onScreens.intersected(placedHandle)) >= handleArea)
        return wanted;

    // The nearest screen is the one the window is closest to, and of those it overlaps, the
    // one it overlaps most.
    const QRect placed(wanted, window);
    const QRect *nearest = nullptr;
    long long bestDistance = std::numeric_limits<long long>::max();
    long long bestOverlap = -1;
    for (const QRect &screen : screens) {
        if (screen.isEmpty())
            continue;
        const long long dx = gap(placed.left(), placed.left() + placed.width(), screen.left(),
                                 screen.left() + screen.width());
        const long long dy = gap(placed.top(), placed.top() + placed.height(), screen.top(),
                                 screen.top() + screen.height());
        const long long distance = dx * dx + dy * dy;
        const QRect common = placed.intersected(screen);
        const long long overlap = static_cast<long long>(common.width()) * common.height();
        if (distance < bestDistance || (distance == bestDistance && overlap > bestOverlap)) {
            bestDistance = distance;
            bestOverlap = overlap;
            nearest = &screen;
        }
    }
    const QRect &s = *nearest;
    return QPoint(int(clampInto(placed.left(), placed.width(), s.left(), s.left() + s.width())),
                  int(clampInto(placed.top(), placed.height(), s.top(), s.top() + s.height())));
}

} // namespace tockbell

#pragma once

#include <QColor>
#include <QRegion>
#include <QSize>

class QImage;
class QPainter;

namespace tockbell {

// The window's size in pixels for its client size in twips, each side rounded half to even.
QSize outlineSizePixels(double widthTwips, double heightTwips);

// The pixels of the rectangle 0..width-1 x 0..height-1 whose four corners are cut along the
// quarters of an ellipse corner x corner pixels large; a pixel belongs when its centre lies on
// or inside the ellipse. A corner of 0 or 1 gives the plain rectangle; a corner larger than a
// side is taken as that side.
QRegion roundRectRegion(int width, int height, int corner);

// The pixels of region that have a 4-neighbour outside it: a 1-pixel line along the inside of
// its boundary.
QRegion frameRegion(const QRegion &region);

// Paints the frame of region onto image in color.
void paintFrame(QImage &image, const QRegion &region, const QColor &color);

// True where a window's mask does not cut what is seen of it, only where the pointer counts
// (Wayland has no window shapes): the window is then drawn with an alpha channel instead, and
// only within its outline, so the corners show what lies beneath. Every Wayland compositor
// blends a window's alpha. On X11 the mask cuts the window itself.
bool outlineNeedsAlpha();

// Draws surface, clipped to outline when the window has an alpha channel (see above).
void drawSurface(QPainter &painter, const QImage &surface, const QRegion &outline, bool alpha);

} // namespace tockbell

#pragma once

#include <QColor>
#include <QRegion>
#include <QSize>

class QImage;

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

} // namespace tockbell

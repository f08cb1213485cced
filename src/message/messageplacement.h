#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tockbell {

// Where to show a window of the given size whose top-left corner is meant to be at wanted.
// handle is the part the user drags it by, in window coordinates: while at least half of it
// lies on the screens, the window is shown at wanted, however much of the rest is off them.
// Otherwise the whole window is put on the nearest screen (its top-left part when the window
// is the larger). With no screens, wanted.
QPoint placeOnScreens(QPoint wanted, QSize window, const QRect &handle,
                      const QList<QRect> &screens);

} // namespace tockbell

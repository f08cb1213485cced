#include "message/messageplacement.h"

#include <gtest/gtest.h>

namespace tockbell {
namespace {

TEST(MessagePlacement, ShownWhereStoredWhileHalfTheTextIsOnAScreenElseWhollyOnTheNearest)
{
    // The notification and its message text, the part it is dragged by.
    const QSize window(304, 232);
    const QRect text(24, 56, 257, 153);
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);
    // The same monitor seen at twice the scale: half as many logical pixels.
    const QRect halved(0, 0, 640, 512);
    struct Case {
        const char *name;
        QPoint wanted;
        QList<QRect> screens;
        QPoint shown;
    };
    const Case cases[] = {
        {"on the screen", {959, 17}, {left}, {959, 17}},
        {"dropped 33 px past the right edge", {1009, 17}, {left}, {1009, 17}},
        {"most of the window below the bottom, half the text on", {100, 891}, {left}, {100, 891}},
        {"a little less than half the text on", {100, 892}, {left}, {100, 1024 - 232}},
        {"half the text past the left edge", {-152, 300}, {left}, {-152, 300}},
        {"more than half past the left edge", {-153, 300}, {left}, {0, 300}},
        {"beyond every screen", {2666, 2666}, {left}, {1280 - 304, 1024 - 232}},
        {"above the top", {467, -333}, {left}, {467, 0}},
        {"far off a corner", {-32000, -32000}, {left, right}, {0, 0}},
        {"stored at scale 1, shown at scale 2", {959, 17}, {halved}, {640 - 304, 17}},
        {"across two screens", {1200, 40}, {left, right}, {1200, 40}},
        {"a right monitor unplugged", {2500, 500}, {left}, {1280 - 304, 500}},
        {"beyond the right one of two", {3500, 500}, {left, right}, {3200 - 304, 500}},
        {"below the shorter of two", {300, 1060}, {left, right}, {300, 1024 - 232}},
        {"below the taller of two", {1500, 1100}, {left, right}, {1500, 1080 - 232}},
        {"a screen smaller than the window", {500, 500}, {QRect(0, 0, 200, 100)}, {0, 0}},
        {"no screens", {5000, 5000}, {}, {5000, 5000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeOnScreens(c.wanted, window, text, c.screens), c.shown);
    }
}

} // namespace
} // namespace tockbell

#include "message/messageshape.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace tockbell {
namespace {

bool in(const QRegion &region, int x, int y)
{
    return region.contains(QPoint(x, y));
}

bool hasNeighbourOutside(const QRegion &region, int x, int y)
{
    return !in(region, x - 1, y) || !in(region, x + 1, y) || !in(region, x, y - 1) ||
           !in(region, x, y + 1);
}

struct SizeCase {
    double widthTwips;
    double heightTwips;
    QSize pixels;
};

TEST(OutlineSize, TwipsToPixelsRoundHalfToEven)
{
    const SizeCase cases[] = {
        {4560, 3480, {304, 232}},     {4567, 3487, {304, 232}},     {4582.5, 3487.5, {306, 232}},
        {4552.5, 3472.5, {304, 232}}, {4597.5, 3502.5, {306, 234}}, {4574, 3494, {305, 233}},
    };
    for (const SizeCase &c : cases)
        EXPECT_EQ(outlineSizePixels(c.widthTwips, c.heightTwips), c.pixels)
            << c.widthTwips << " x " << c.heightTwips;
}

TEST(RoundRectRegion, CornersAreCutOnQuarterCirclesOf48Pixels)
{
    const int w = 304;
    const int h = 232;
    const QRegion r = roundRectRegion(w, h, 48);
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, w, h));

    // Corners out, edge midpoints in.
    for (QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        EXPECT_FALSE(in(r, p.x(), p.y())) << p.x() << "," << p.y();
    for (QPoint p :
         {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
        EXPECT_TRUE(in(r, p.x(), p.y())) << p.x() << "," << p.y();

    // A circle of radius 24 about (24, 24): the top row's centre line meets it 4.87 pixels
    // either side of x = 24, the diagonal at 24 - 16.97.
    EXPECT_FALSE(in(r, 18, 0));
    EXPECT_TRUE(in(r, 19, 0));
    EXPECT_TRUE(in(r, w - 20, 0));
    EXPECT_FALSE(in(r, w - 19, 0));
    EXPECT_FALSE(in(r, 0, 18));
    EXPECT_TRUE(in(r, 0, 19));
    EXPECT_FALSE(in(r, 6, 6));
    EXPECT_TRUE(in(r, 7, 7));
    EXPECT_TRUE(in(r, 0, 24));
    EXPECT_TRUE(in(r, 0, h - 25));

    // What the corner cuts is close to the square minus the quarter disc: 24² (1 - π/4) ≈ 124.
    int cut = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            cut += in(r, x, y) ? 0 : 1;
    EXPECT_GE(cut, 115);
    EXPECT_LE(cut, 132);
}

TEST(RoundRectRegion, IsSymmetricAndEveryRowIsOneSpan)
{
    struct Case {
        int w, h, corner;
    };
    for (const Case c :
         {Case{304, 232, 48}, Case{305, 233, 48}, Case{50, 40, 7}, Case{10, 30, 48}}) {
        const QRegion r = roundRectRegion(c.w, c.h, c.corner);
        for (int y = 0; y < c.h; ++y) {
            int spans = 0;
            for (int x = 0; x < c.w; ++x) {
                ASSERT_EQ(in(r, x, y), in(r, c.w - 1 - x, y)) << x << "," << y;
                ASSERT_EQ(in(r, x, y), in(r, x, c.h - 1 - y)) << x << "," << y;
                if (in(r, x, y) && !in(r, x - 1, y))
                    ++spans;
            }
            EXPECT_EQ(spans, 1) << "row " << y << " of " << c.w << "x" << c.h;
        }
    }
    // A corner larger than a side is taken as that side.
    EXPECT_EQ(roundRectRegion(10, 30, 48), roundRectRegion(10, 30, 10));
}

TEST(RoundRectRegion, CornerZeroOrOneIsThePlainRectangle)
{
    EXPECT_EQ(roundRectRegion(304, 232, 0), QRegion(0, 0, 304, 232));
    EXPECT_EQ(roundRectRegion(304, 232, 1), QRegion(0, 0, 304, 232));
    EXPECT_TRUE(roundRectRegion(0, 232, 48).isEmpty());
}

TEST(FrameRegion, IsTheRegionPixelsWithANeighbourOutside)
{
    for (int corner : {48, 0}) {
        const int w = 304;
        const int h = 232;
        const QRegion r = roundRectRegion(w, h, corner);
        const QRegion frame = frameRegion(r);
        for (int y = -1; y <= h; ++y) {
            for (int x = -1; x <= w; ++x) {
                const bool expected = in(r, x, y) && hasNeighbourOutside(r, x, y);
                ASSERT_EQ(in(frame, x, y), expected) << x << "," << y << " corner " << corner;
            }
        }
        EXPECT_TRUE(in(frame, w / 2, 0));
        EXPECT_TRUE(in(frame, 0, h / 2));
        EXPECT_TRUE(in(frame, w - 1, h / 2));
        EXPECT_TRUE(in(frame, w / 2, h - 1));
        EXPECT_FALSE(in(frame, w / 2, 1));
        EXPECT_FALSE(in(frame, 1, h / 2));
    }
}

TEST(FrameRegion, RoundedFrameFollowsTheCurve)
{
    const QRegion frame = frameRegion(roundRectRegion(304, 232, 48));
    EXPECT_TRUE(in(frame, 19, 0));
    EXPECT_TRUE(in(frame, 7, 7));
    EXPECT_TRUE(in(frame, 0, 19));
    EXPECT_FALSE(in(frame, 8, 8));
    EXPECT_FALSE(in(frame, 0, 0));
}

TEST(FrameRegion, PlainRectangleFrameRunsAlongAllFourEdges)
{
    const int w = 306;
    const int h = 233;
    const QRegion frame = frameRegion(roundRectRegion(w, h, 0));
    const QRegion edges = QRegion(0, 0, w, 1) + QRegion(0, h - 1, w, 1) + QRegion(0, 0, 1, h) +
                          QRegion(w - 1, 0, 1, h);
    EXPECT_EQ(frame, edges);
    int pixels = 0;
    for (const QRect &rect : frame)
        pixels += rect.width() * rect.height();
    EXPECT_EQ(pixels, 2 * w + 2 * h - 4);
}

TEST(PaintFrame, ColoursExactlyTheFramePixels)
{
    const QRegion r = roundRectRegion(304, 232, 48);
    const QRegion frame = frameRegion(r);
    QImage image(304, 232, QImage::Format_RGB32);
    image.fill(QColor(0x10, 0x20, 0x30));
    paintFrame(image, r, QColor(0xff, 0x00, 0x80));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = in(frame, x, y) ? qRgb(0xff, 0x00, 0x80) : qRgb(0x10, 0x20, 0x30);
            ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
        }
    }
}

// Where the window has an alpha channel (Wayland), what lies beneath must show through every
// pixel outside the outline, the cut corners; inside, the surface is drawn as it is. Without
// one (X11) the whole surface is drawn and the window's mask does the cutting.
TEST(DrawSurface, WithAlphaDrawsOnlyWithinTheOutline)
{
    const QRegion outline = roundRectRegion(304, 232, 48);
    QImage surface(304, 232, QImage::Format_RGB32);
    surface.fill(QColor(0x10, 0x20, 0x30));
    paintFrame(surface, outline, QColor(0xff, 0x00, 0x80));
    for (const bool alpha : {true, false}) {
        QImage window(304, 232, QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::transparent);
        {
            QPainter painter(&window);
            drawSurface(painter, surface, outline, alpha);
        }
        for (int y = 0; y < window.height(); ++y) {
            for (int x = 0; x < window.width(); ++x) {
                const QRgb expected =
                    alpha && !in(outline, x, y) ? qRgba(0, 0, 0, 0) : surface.pixel(x, y);
                ASSERT_EQ(window.pixel(x, y), expected) << alpha << " " << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace tockbell

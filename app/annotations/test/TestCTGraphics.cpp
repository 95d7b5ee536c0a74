// The pixel-blended line and the saturating absolute value.

#include "CTGraphics.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <limits>

namespace {

// A new QImage holds undefined pixels, so it is filled before anything is drawn or compared.
QImage white(int32_t w, int32_t h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

// The picture is taken by value and the default is made anew for each call, so two lines never
// share a canvas.
QImage line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour, QImage picture = white(20, 20))
{
    {
        // The inner block ends the life of the device context before the picture is returned.
        DeviceContext dc(&picture);
        CTGraphics().DrawLine(&dc, x1, y1, x2, y2, colour);
    }
    return picture;
}

} // namespace

TEST(CTGraphics, HorizontalLineIsFullColourAndTheRowBelowStays)
{
    // Drawn in both directions, because swapping the ends must not change a single pixel.
    const QImage there = line(0, 5, 10, 5, RGB(255, 0, 0));
    const QImage back = line(10, 5, 0, 5, RGB(255, 0, 0));
    EXPECT_EQ(there, back);
    for (int32_t x = 0; x <= 10; ++x) {
        EXPECT_EQ(there.pixelColor(x, 5), QColor(255, 0, 0)) << x;
        EXPECT_EQ(there.pixelColor(x, 6), QColor(Qt::white)) << x;
        EXPECT_EQ(there.pixelColor(x, 4), QColor(Qt::white)) << x;
    }
    // Both ends belong to the line: columns 0 to 10 are red and column 11 is untouched.
    EXPECT_EQ(there.pixelColor(11, 5), QColor(Qt::white));
}

TEST(CTGraphics, CoincidentEndsSetOnePixel)
{
    // Start and end are equal, so both differences are 0 and there is no slope to step along.
    const QImage dot = line(7, 8, 7, 8, RGB(0, 0, 255));
    QImage expected = white(20, 20);
    expected.setPixelColor(7, 8, QColor(0, 0, 255));
    EXPECT_EQ(dot, expected);
}

TEST(CTGraphics, FortyFiveDegreesStepsAlongY)
{
    // Stepped along y the exact position is a whole column each row (f = 0):
    // that pixel takes the colour, its right neighbour keeps its value.
    const QImage diagonal = line(2, 2, 8, 8, RGB(0, 0, 0));
    EXPECT_EQ(diagonal, line(8, 8, 2, 2, RGB(0, 0, 0)));
    // The inner pixels are checked here, the two ends after the loop.
    for (int32_t k = 3; k <= 7; ++k) {
        EXPECT_EQ(diagonal.pixelColor(k, k), QColor(Qt::black)) << k;
        EXPECT_EQ(diagonal.pixelColor(k + 1, k), QColor(Qt::white)) << k;
    }
    EXPECT_EQ(diagonal.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(diagonal.pixelColor(8, 8), QColor(Qt::black));
}

TEST(CTGraphics, HalfWayBlackOnWhiteGives127InBothPixels)
{
    // From (0, 0) to (2, 1): at x = 1 the line stands at y = 0.5.
    const QImage half = line(0, 0, 2, 1, RGB(0, 0, 0));
    // Half of 255 is 127.5, and both pixels round down to 127.
    EXPECT_EQ(half.pixelColor(1, 0), QColor(127, 127, 127));
    EXPECT_EQ(half.pixelColor(1, 1), QColor(127, 127, 127));
}

TEST(CTGraphics, LinesLeavingThePictureAreClippedQuietly)
{
    const QImage clipped = line(-1000000, 3, 1000000, 3, RGB(0, 255, 0));
    EXPECT_EQ(clipped.pixelColor(0, 3), QColor(0, 255, 0));
    EXPECT_EQ(clipped.pixelColor(19, 3), QColor(0, 255, 0));
    // The distance between these ends is 4,294,967,295, which does not fit into int32_t.
    const QImage far = line(std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 0,
                            RGB(0, 255, 0));
    EXPECT_EQ(far.pixelColor(10, 0), QColor(0, 255, 0));
}

TEST(IntAbs, SaturatesTheMostNegativeValue)
{
    EXPECT_EQ(IntAbs(-5), 5);
    EXPECT_EQ(IntAbs(7), 7);
    EXPECT_EQ(IntAbs(0), 0);
    // The true value, 2147483648, is one more than int32_t can hold.
    EXPECT_EQ(IntAbs(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::max());
}

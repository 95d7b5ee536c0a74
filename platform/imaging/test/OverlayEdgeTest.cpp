// Overlay burn-in, asserted on the painted picture, and edge enhancement.

#include "DeviceContext.h"
#include "EdgeEnhancement.h"
#include "OverlayPlane.h"
#include "ZirivavApi.h"

#include <QImage>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr COLORREF kLightBlue = 15128749;   // colTextAnnotation's default

BITMAPHANDLE flatBitmap(int width, int height, int bits, uint8_t value)
{
    BITMAPHANDLE bitmap;
    L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), width, height, bits);
    L_AllocateBitmap(&bitmap, 1);
    std::fill(bitmap.Data.begin(), bitmap.Data.end(), value);
    return bitmap;
}

// What the viewer shows: the bitmap painted 1:1 onto a picture.
QImage painted(const BITMAPHANDLE& bitmap)
{
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        DeviceContext dc(&image);
        RECT target{0, 0, bitmap.Width, bitmap.Height};
        EXPECT_EQ(LEAD_SUCCESS, L_PaintDC(&dc, &bitmap, nullptr, nullptr, &target, nullptr, SRCCOPY));
    }
    return image;
}

QRgb rgb(int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFF; }

} // namespace

TEST(Overlay, FirstOverlayRowIsTheTopRowOfThePicture)
{
    BITMAPHANDLE bitmap = flatBitmap(16, 16, 8, 100);
    std::vector<uint8_t> bits(32, 0);
    bits[0] = 0x01;
    OverlayPlane plane{bits.data(), bits.size(), 16, 16};
    ASSERT_TRUE(DrawOverlayPlane(&bitmap, plane, kLightBlue, true));
    const QImage shown = painted(bitmap);
    EXPECT_EQ(rgb(255, 255, 255), shown.pixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(rgb(0, 0, 0), shown.pixel(1, 0) & 0xFFFFFF);   // border to the right
    EXPECT_EQ(rgb(0, 0, 0), shown.pixel(0, 1) & 0xFFFFFF);   // border below
    EXPECT_EQ(rgb(102, 102, 102), shown.pixel(2, 0) & 0xFFFFFF);
    EXPECT_EQ(rgb(102, 102, 102), shown.pixel(0, 15) & 0xFFFFFF);
}

TEST(Overlay, WithoutBorderOnlyTheMarkedPixelChanges)
{
    BITMAPHANDLE bitmap = flatBitmap(16, 16, 8, 100);
    std::vector<uint8_t> bits(32, 0);
    bits[2] = 0x80;   // bit 23: overlay row 1, column 7
    OverlayPlane plane{bits.data(), bits.size(), 16, 16};
    ASSERT_TRUE(DrawOverlayPlane(&bitmap, plane, kLightBlue, false));
    const QImage shown = painted(bitmap);
    EXPECT_EQ(rgb(255, 255, 255), shown.pixel(7, 1) & 0xFFFFFF);
    EXPECT_EQ(rgb(102, 102, 102), shown.pixel(6, 1) & 0xFFFFFF);
    EXPECT_EQ(rgb(102, 102, 102), shown.pixel(7, 0) & 0xFFFFFF);
}

TEST(Overlay, ColourBitmapsShowTheAnnotationColour)
{
    BITMAPHANDLE bitmap = flatBitmap(16, 16, 24, 100);
    std::vector<uint8_t> bits(32, 0);
    bits[0] = 0x01;
    OverlayPlane plane{bits.data(), bits.size(), 16, 16};
    ASSERT_TRUE(DrawOverlayPlane(&bitmap, plane, kLightBlue, true));
    // Stored bytes 230, 216, 173 (blue, green, red): light blue on screen.
    const uint8_t* top = bitmap.Data.data() + size_t(15) * size_t(bitmap.BytesPerLine);
    EXPECT_EQ(230, top[0]);
    EXPECT_EQ(216, top[1]);
    EXPECT_EQ(173, top[2]);
    const QImage shown = painted(bitmap);
    EXPECT_EQ(rgb(173, 216, 230), shown.pixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(rgb(0, 0, 0), shown.pixel(1, 0) & 0xFFFFFF);
}

// An overlay smaller than the image lies where its origin puts it; what
// reaches beyond the image is cut off.
struct PlaceCase
{
    int32_t originRow;
    int32_t originColumn;
    std::vector<std::pair<int, int>> marked;   // displayed (x, y) of the four corner bits
};

class OverlayPlace : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(OverlayPlace, ASmallerOverlayIsDrawnAtItsOrigin)
{
    BITMAPHANDLE bitmap = flatBitmap(16, 16, 8, 100);
    // 4 x 4 overlay with its four corners set: bits 0, 3, 12, 15.
    std::vector<uint8_t> bits = {0x09, 0x90};
    OverlayPlane plane{bits.data(), bits.size(), 4, 4, GetParam().originRow, GetParam().originColumn};
    ASSERT_TRUE(DrawOverlayPlane(&bitmap, plane, kLightBlue, false));
    const QImage shown = painted(bitmap);
    std::vector<std::pair<int, int>> marked;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) == rgb(255, 255, 255))
                marked.emplace_back(x, y);
    EXPECT_EQ(GetParam().marked, marked);
}

INSTANTIATE_TEST_SUITE_P(
    Origins, OverlayPlace,
    ::testing::Values(PlaceCase{1, 1, {{0, 0}, {3, 0}, {0, 3}, {3, 3}}},
                      // Origin 3\5: image row 3 (y 2), column 5 (x 4).
                      PlaceCase{3, 5, {{4, 2}, {7, 2}, {4, 5}, {7, 5}}},
                      // Hanging over the bottom right corner, and above the top left.
                      PlaceCase{15, 14, {{13, 14}}}, PlaceCase{-1, -2, {{0, 1}}},
                      // Wholly outside.
                      PlaceCase{17, 1, {}}, PlaceCase{1, -3, {}}));

TEST(Overlay, AWiderOverlayShowsItsTopLeftPart)
{
    BITMAPHANDLE bitmap = flatBitmap(16, 16, 8, 100);
    std::vector<uint8_t> bits(32 * 32 / 8, 0);
    bits[0] = 0x08;                 // overlay row 0, column 3
    bits[(2 * 32 + 20) / 8] = 0x10; // overlay row 2, column 20: outside the bitmap
    OverlayPlane plane{bits.data(), bits.size(), 32, 32};
    ASSERT_TRUE(DrawOverlayPlane(&bitmap, plane, kLightBlue, false));
    const QImage shown = painted(bitmap);
    EXPECT_EQ(rgb(255, 255, 255), shown.pixel(3, 0) & 0xFFFFFF);
    int marked = 0;
    for (uint8_t v : bitmap.Data)
        marked += v == 255;
    EXPECT_EQ(1, marked);
}

TEST(Overlay, ATooShortValueIsNotReadBeyondItsLength)
{
    BITMAPHANDLE bitmap = flatBitmap(16, 16, 8, 100);
    // A 16 x 16 overlay needs 32 bytes; the value has 2. The bytes after it
    // would mark everything if they were read.
    std::vector<uint8_t> storage(64, 0xFF);
    OverlayPlane plane{storage.data(), 2, 16, 16};
    ASSERT_TRUE(DrawOverlayPlane(&bitmap, plane, kLightBlue, false));
    const QImage shown = painted(bitmap);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(rgb(255, 255, 255), shown.pixel(x, 0) & 0xFFFFFF) << x;
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(rgb(102, 102, 102), shown.pixel(x, 1) & 0xFFFFFF) << x;
    EXPECT_FALSE(OverlayBitAt(plane, 0, 1));
}

TEST(Overlay, BitmapsWithoutPixelsAreRefused)
{
    BITMAPHANDLE empty;
    std::vector<uint8_t> bits(32, 0xFF);
    OverlayPlane plane{bits.data(), bits.size(), 16, 16};
    EXPECT_FALSE(DrawOverlayPlane(&empty, plane, kLightBlue, true));
    EXPECT_FALSE(DrawOverlayPlane(nullptr, plane, kLightBlue, true));
}

TEST(EmbeddedOverlay, BitFifteenMarksThePixelButNeverTheLastColumn)
{
    // 4 x 4 pixels, 16 bits each.
    std::vector<uint8_t> pixels(4 * 4 * 2, 0);
    auto setHigh = [&](int x, int y) { pixels[size_t((y * 4 + x) * 2 + 1)] = 0x80; };
    setHigh(0, 0);
    setHigh(3, 0);   // last column
    setHigh(1, 2);
    const std::vector<uint8_t> bits = ExtractEmbeddedOverlayBits(pixels.data(), pixels.size(), 4, 4, 2, 15);
    ASSERT_EQ(2u, bits.size());
    EXPECT_EQ(0x01, bits[0]);         // pixel 0 set, pixel 3 not
    EXPECT_EQ(0x02, bits[1]);         // pixel 9 (row 2, column 1)
}

TEST(EmbeddedOverlay, StopsAtTheEndOfThePixelData)
{
    std::vector<uint8_t> pixels(6, 0xFF);   // far fewer bytes than 8 x 8 x 2
    const std::vector<uint8_t> bits = ExtractEmbeddedOverlayBits(pixels.data(), pixels.size(), 8, 8, 2, 0);
    ASSERT_EQ(8u, bits.size());
    EXPECT_EQ(0x07, bits[0]);   // only the three whole samples present
    EXPECT_TRUE(ExtractEmbeddedOverlayBits(pixels.data(), pixels.size(), 8, 8, 2, 16).empty());
}

struct KernelCase {
    int32_t Strength;
    int32_t Divisor;
    int32_t Centre;
    int32_t Other;
};

class EdgeKernelTest : public ::testing::TestWithParam<KernelCase> {};

TEST_P(EdgeKernelTest, BlockLayout)
{
    const KernelCase k = GetParam();
    const EdgeKernelBlock block = BuildEdgeKernel(k.Strength, k.Divisor);
    const auto* words = reinterpret_cast<const int32_t*>(&block);
    EXPECT_EQ(20, words[0]);
    EXPECT_EQ(k.Divisor, words[1]);
    EXPECT_EQ(0, words[2]);
    EXPECT_EQ(3, words[3]);
    int32_t sum = 0;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(i == 4 ? k.Centre : k.Other, words[4 + i]) << i;
        sum += words[4 + i];
    }
    EXPECT_EQ(0, sum);
    EXPECT_EQ(0, words[13]);
}

INSTANTIATE_TEST_SUITE_P(Strengths, EdgeKernelTest,
                         ::testing::Values(KernelCase{1, 12, 8, -1}, KernelCase{3, 12, 24, -3},
                                           KernelCase{2, 5, 16, -2}));

namespace {

// A vertical step: 50 on the left half, 150 on the right.
BITMAPHANDLE stepBitmap()
{
    BITMAPHANDLE bitmap = flatBitmap(8, 8, 8, 50);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            bitmap.Data[size_t(y) * 8 + size_t(x)] = 150;
    return bitmap;
}

} // namespace

TEST(EdgeFilter, SharpensTheStepAndLeavesFlatAreas)
{
    BITMAPHANDLE bitmap = stepBitmap();
    ASSERT_TRUE(ApplyEdgeFilter(&bitmap, 1, 12, false, P_NormalizeColors));
    EXPECT_EQ(50, bitmap.Data[size_t(3) * 8 + 0]);
    EXPECT_EQ(150, bitmap.Data[size_t(3) * 8 + 7]);
    EXPECT_GT(bitmap.Data[size_t(3) * 8 + 4], 150);   // the bright side of the step gets brighter
    for (uint8_t v : bitmap.Data)
        EXPECT_LE(v, 250);
}

TEST(EdgeFilter, AnInvertedImageStaysInverted)
{
    BITMAPHANDLE stored = stepBitmap();
    BITMAPHANDLE shown = stepBitmap();
    L_InvertBitmap(&shown);
    ASSERT_TRUE(ApplyEdgeFilter(&stored, 3, 12, false, P_NormalizeColors));
    ASSERT_TRUE(ApplyEdgeFilter(&shown, 3, 12, true, P_NormalizeColors));
    // The filter saw the picture as stored, and the result is shown inverted.
    L_InvertBitmap(&stored);
    EXPECT_EQ(stored.Data, shown.Data);
}

TEST(EdgeFilter, DivisorZeroFiltersNothing)
{
    BITMAPHANDLE bitmap = stepBitmap();
    const std::vector<uint8_t> before = bitmap.Data;
    EXPECT_TRUE(ApplyEdgeFilter(&bitmap, 1, 0, false, P_NormalizeColors));
    EXPECT_EQ(before, bitmap.Data);
    BITMAPHANDLE empty;
    EXPECT_FALSE(ApplyEdgeFilter(&empty, 1, 12, false, P_NormalizeColors));
}

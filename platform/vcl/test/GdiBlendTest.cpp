#include "GdiBlend.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

QImage Filled(int w, int h, QImage::Format format, QRgb value)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = value;
    return image;
}

QRgb Raw(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

struct BlendCase
{
    const char* name;
    QRgb source;         // raw ARGB bytes of the source pixel
    QRgb destination;    // raw bytes of the destination pixel (RGB32)
    uint8_t constant;
    bool perPixel;
    QRgb expected;       // raw RGB of the result (alpha forced to 255)
};

void PrintTo(const BlendCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlphaBlendCases : public testing::TestWithParam<BlendCase>
{
};

TEST_P(AlphaBlendCases, FollowsThePremultipliedFormula)
{
    const BlendCase& c = GetParam();
    QImage destination = Filled(3, 3, QImage::Format_RGB32, c.destination);
    const QImage source = Filled(1, 1, QImage::Format_ARGB32, c.source);
    BlendFunction blend;
    blend.SourceConstantAlpha = c.constant;
    blend.PerPixelAlpha = c.perPixel;
    ASSERT_TRUE(AlphaBlend(destination, 1, 1, 1, 1, source, 0, 0, 1, 1, blend));
    EXPECT_EQ(Raw(destination, 1, 1) & 0xFFFFFF, c.expected & 0xFFFFFF);
    // Only the target pixel changes.
    EXPECT_EQ(Raw(destination, 0, 0) & 0xFFFFFF, c.destination & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaBlendCases,
    testing::Values(
        // A skin glyph (alpha byte 1) at 50 on black.
        BlendCase{"GlyphGlowOnBlack", 0x01C86432, 0xFF000000, 50, true, 0x0027140A},
        BlendCase{"OpaqueSourceReplaces", 0xFF102030, 0xFFFFFFFF, 255, true, 0x00102030},
        BlendCase{"ConstantHalfWithoutPixelAlpha", 0x00000000, 0xFFFFFFFF, 128, false, 0x007F7F7F},
        // Colour bytes above the alpha saturate instead of wrapping.
        BlendCase{"Saturates", 0x00FFFFFF, 0xFFFFFFFF, 255, true, 0x00FFFFFF},
        BlendCase{"ZeroConstantKeepsDestination", 0xFFFFFFFF, 0xFF405060, 0, true, 0x00405060}),
    [](const testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

TEST(AlphaBlend, SourceRectangleOutsideThePictureDrawsNothing)
{
    QImage destination = Filled(4, 4, QImage::Format_RGB32, 0xFF000000);
    const QImage source = Filled(2, 2, QImage::Format_ARGB32, 0xFFFFFFFF);
    EXPECT_FALSE(AlphaBlend(destination, 0, 0, 3, 3, source, 0, 0, 3, 3, BlendFunction{}));
    EXPECT_FALSE(AlphaBlend(destination, 0, 0, 2, 2, source, -1, 0, 2, 2, BlendFunction{}));
    EXPECT_EQ(Raw(destination, 0, 0), 0xFF000000u);
}

TEST(AlphaBlend, DestinationOutsideThePictureIsClipped)
{
    QImage destination = Filled(2, 2, QImage::Format_RGB32, 0xFF000000);
    const QImage source = Filled(2, 2, QImage::Format_ARGB32, 0xFFFFFFFF);
    EXPECT_TRUE(AlphaBlendAt(destination, 1, 1, source, 255));
    EXPECT_EQ(Raw(destination, 1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Raw(destination, 0, 0) & 0xFFFFFF, 0u);
}

TEST(AlphaBlend, NullOrEightBitPicturesAreRefused)
{
    QImage destination = Filled(2, 2, QImage::Format_RGB32, 0xFF000000);
    EXPECT_FALSE(AlphaBlendAt(destination, 0, 0, QImage(), 255));
    QImage gray(2, 2, QImage::Format_Grayscale8);
    gray.fill(255);
    EXPECT_FALSE(AlphaBlendAt(destination, 0, 0, gray, 255));
}

} // namespace

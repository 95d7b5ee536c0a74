/*
 * Checks AlphaBlend and AlphaBlendAt on small in-memory pictures, first against results written
 * out by hand and then against BlendedPixel, a slow reference for one pixel. Filled and Raw write
 * and read the stored 32-bit words directly. The placement tests vary the rectangles at a fixed
 * constant, while the kind tests blend whole pictures and vary the formats and the constant. Both
 * keep the destination from before the blend, because the reference needs the old pixel. The
 * remaining tests pin which calls are refused with false and which are merely clipped.
 */
#include "GdiBlend.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Stores the word as given, with no premultiplying, so a test can have colour bytes larger than
// the alpha byte. This needs a format of four bytes a pixel.
QImage Filled(int w, int h, QImage::Format format, QRgb value)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = value;
    return image;
}

// Returns the stored word, where QImage::pixel would convert a premultiplied one. The coordinates
// must lie inside the picture.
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

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// struct's bytes.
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

// In the first case red is 200 * 50 / 255 = 39 (0x27), green 100 * 50 / 255 = 20 (0x14) and blue
// 50 * 50 / 255 = 10 (0x0A), and black adds nothing. With the half constant, white keeps 255 *
// (255 - 128) / 255 = 127 (0x7F). The names become part of the test names, so they must be unique
// and free of spaces.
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
    // A 3 x 3 rectangle does not fit the 2 x 2 source, and the next call starts at column -1. Such
    // a source rectangle is refused as a whole, not clipped.
    EXPECT_FALSE(AlphaBlend(destination, 0, 0, 3, 3, source, 0, 0, 3, 3, BlendFunction{}));
    EXPECT_FALSE(AlphaBlend(destination, 0, 0, 2, 2, source, -1, 0, 2, 2, BlendFunction{}));
    EXPECT_EQ(Raw(destination, 0, 0), 0xFF000000u);
}

TEST(AlphaBlend, DestinationOutsideThePictureIsClipped)
{
    QImage destination = Filled(2, 2, QImage::Format_RGB32, 0xFF000000);
    const QImage source = Filled(2, 2, QImage::Format_ARGB32, 0xFFFFFFFF);
    // Placed at (1, 1) the source would reach (2, 2), so only one of its four pixels lands in the
    // destination. That still counts as success.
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

namespace {

// The blend of one pixel as the whole-picture blend must give it, written out
// pixel by pixel with every bound checked where it is used.
QRgb BlendedPixel(QRgb s, QRgb d, uint32_t constant, bool sourceAlpha, bool keepDestinationAlpha)
{
    // Rounds to the nearest whole number: 5000 / 255 is 19.6, and 5127 / 255 gives 20.
    const auto div255 = [](uint32_t x) { return (x + 127) / 255; };
    const auto saturate = [](uint32_t v) { return v > 255 ? 255u : v; };
    // Without sourceAlpha this is the constant itself, since 255 * constant / 255 cancels out.
    const uint32_t alpha = div255((sourceAlpha ? s >> 24 : 255u) * constant);
    uint32_t result = 0;
    // Takes blue, green and red in turn. The source colour is scaled by the constant alone, since
    // it counts as already multiplied by its alpha. Both products are rounded before they are
    // added, and the sum is cut to 255 before the shift, or a carry would spill into the next
    // channel.
    for (int shift = 0; shift <= 16; shift += 8)
        result |= saturate(div255(((s >> shift) & 0xFF) * constant) + div255(((d >> shift) & 0xFF) * (255 - alpha)))
                  << shift;
    // With keepDestinationAlpha the top byte becomes 255 whatever it was before. Otherwise a
    // destination alpha of 128 under an alpha of 100 gives 100 + 128 * 155 / 255 = 178.
    const uint32_t outAlpha = keepDestinationAlpha ? 255 : saturate(alpha + div255((d >> 24) * (255 - alpha)));
    return result | (outAlpha << 24);
}

struct PlacementCase
{
    const char* name;
    int dx, dy, dw, dh;   // the target rectangle on a 20 x 12 destination
    int sx, sy, sw, sh;   // the rectangle of the 16 x 10 source
    QImage::Format destinationFormat;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlphaBlendPlacements : public testing::TestWithParam<PlacementCase>
{
};

// Every pixel of the destination, inside the clipped target or not, equals
// the pixel-by-pixel blend: clipping and stretching pick the same columns.
TEST_P(AlphaBlendPlacements, EveryPixelEqualsThePixelByPixelBlend)
{
    const PlacementCase& c = GetParam();
    // No two source pixels hold the same word, so reading from a wrong row or column changes the
    // input of the blend.
    QImage source(16, 10, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            reinterpret_cast<QRgb*>(source.scanLine(y))[x] =
                qRgba((x * 37 + y * 11) & 0xFF, (x * 5 + y * 73) & 0xFF, (x * y * 29) & 0xFF, (x * 53 + y * 17) & 0xFF);
    QImage destination(20, 12, c.destinationFormat);
    for (int y = 0; y < destination.height(); ++y)
        for (int x = 0; x < destination.width(); ++x)
            reinterpret_cast<QRgb*>(destination.scanLine(y))[x] = 0x80000000u | qRgb(x * 12, y * 20, 99);
    const QImage before = destination.copy();
    BlendFunction blend;
    blend.SourceConstantAlpha = 200;
    blend.PerPixelAlpha = true;
    ASSERT_TRUE(AlphaBlend(destination, c.dx, c.dy, c.dw, c.dh, source, c.sx, c.sy, c.sw, c.sh, blend));
    const bool keep = c.destinationFormat == QImage::Format_RGB32;
    for (int y = 0; y < destination.height(); ++y) {
        for (int x = 0; x < destination.width(); ++x) {
            // Counted from the uncut left edge, even where that lies outside the destination: in
            // LeftAndTopCut x = 0 is column 5 and reads source column 5, not 0.
            const int column = x - c.dx;
            const int row = y - c.dy;
            QRgb expected = Raw(before, x, y);
            // The source position is multiplied first and then divided with truncation: in Shrunk,
            // column 3 reads 3 * 16 / 7 = 6.
            if (column >= 0 && column < c.dw && row >= 0 && row < c.dh)
                expected = BlendedPixel(Raw(source, c.sx + column * c.sw / c.dw, c.sy + row * c.sh / c.dh),
                                        expected, 200, true, keep);
            ASSERT_EQ(Raw(destination, x, y), expected) << "x " << x << " y " << y;
        }
    }
}

// The source rectangles all lie inside 16 x 10, as others would be refused. The last target shares
// no pixel with the destination, yet the call must return true and change nothing.
INSTANTIATE_TEST_SUITE_P(
    Placements, AlphaBlendPlacements,
    testing::Values(PlacementCase{"Inside", 2, 1, 16, 10, 0, 0, 16, 10, QImage::Format_ARGB32},
                    PlacementCase{"LeftAndTopCut", -5, -3, 16, 10, 0, 0, 16, 10, QImage::Format_ARGB32},
                    PlacementCase{"RightAndBottomCut", 9, 6, 16, 10, 0, 0, 16, 10, QImage::Format_RGB32},
                    PlacementCase{"WiderThanTheDestination", -3, 0, 30, 12, 2, 1, 12, 8, QImage::Format_RGB32},
                    PlacementCase{"Shrunk", 1, 1, 7, 4, 0, 0, 16, 10, QImage::Format_ARGB32},
                    PlacementCase{"EntirelyRightOfTheDestination", 25, 0, 5, 5, 0, 0, 5, 5, QImage::Format_ARGB32}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

struct KindCase
{
    const char* name;
    QImage::Format sourceFormat;
    bool perPixel;
    QImage::Format destinationFormat;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlphaBlendKinds : public testing::TestWithParam<KindCase>
{
};

// Every pairing of source and destination bytes, for each kind of blend and
// constants from none to full, on rows longer than any vector with a few
// pixels left over: each pixel equals the pixel-by-pixel blend.
TEST_P(AlphaBlendKinds, EveryByteMeetsEveryByteAsThePixelByPixelBlend)
{
    const KindCase& c = GetParam();
    constexpr int Width = 259;
    constexpr int Height = 256;
    QImage source(Width, Height, c.sourceFormat);
    QImage original(Width, Height, c.destinationFormat);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Green pairs y in the source with x in the destination and blue does the reverse, so
            // the first 256 columns hold all 65536 byte pairs in each of these two channels.
            reinterpret_cast<QRgb*>(source.scanLine(y))[x] =
                qRgba((x + y) & 0xFF, y, x & 0xFF, (x * 7 + y) & 0xFF);
            reinterpret_cast<QRgb*>(original.scanLine(y))[x] =
                qRgba((x * 3 + y) & 0xFF, x & 0xFF, y, (y * 5 + x) & 0xFF);
        }
    }
    // An RGB32 source counts as opaque even with per-pixel alpha on, although its top bytes vary
    // here.
    const bool sourceAlpha = c.sourceFormat != QImage::Format_RGB32 && c.perPixel;
    const bool keep = c.destinationFormat == QImage::Format_RGB32;
    // At 0 the colours must come back unchanged, though an RGB32 destination still gets 255 in its
    // top byte.
    for (const uint32_t constant : {0u, 1u, 127u, 128u, 200u, 254u, 255u}) {
        QImage destination = original.copy();
        BlendFunction blend;
        blend.SourceConstantAlpha = static_cast<uint8_t>(constant);
        blend.PerPixelAlpha = c.perPixel;
        ASSERT_TRUE(AlphaBlend(destination, 0, 0, Width, Height, source, 0, 0, Width, Height, blend));
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                ASSERT_EQ(Raw(destination, x, y),
                          BlendedPixel(Raw(source, x, y), Raw(original, x, y), constant, sourceAlpha, keep))
                    << "x " << x << " y " << y << " constant " << constant;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AlphaBlendKinds,
    testing::Values(
        KindCase{"PixelAlphaOntoOpaque", QImage::Format_ARGB32, true, QImage::Format_RGB32},
        KindCase{"PixelAlphaOntoAlpha", QImage::Format_ARGB32, true, QImage::Format_ARGB32},
        KindCase{"PremultipliedOntoOpaque", QImage::Format_ARGB32_Premultiplied, true, QImage::Format_RGB32},
        KindCase{"ConstantOnlyOntoOpaque", QImage::Format_ARGB32, false, QImage::Format_RGB32},
        KindCase{"ConstantOnlyOntoAlpha", QImage::Format_ARGB32, false, QImage::Format_ARGB32},
        KindCase{"OpaqueSourceOntoOpaque", QImage::Format_RGB32, true, QImage::Format_RGB32},
        KindCase{"OpaqueSourceOntoAlpha", QImage::Format_RGB32, true, QImage::Format_ARGB32}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

} // namespace

// The nearest-pixel resize, the grey-level mapping and the paint of grey
// levels against pixel-by-pixel references, at sizes that give the wide
// loops full blocks, tails, blocks whose sources do not fit one load
// (shrinking) and rows that end in the middle of a load.

#include "DeviceContext.h"
#include "LeadBitmap.h"
#include "LeadBitmapInternal.h"
#include "LeadTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using leadtest::At8;

// Every byte value, in an order that differs from row to row.
BITMAPHANDLE bytePicture(int32_t w, int32_t h)
{
    BITMAPHANDLE b;
    EXPECT_EQ(LEAD_SUCCESS, L_InitBitmap(&b, sizeof(BITMAPHANDLE), w, h, 8));
    EXPECT_EQ(LEAD_SUCCESS, L_AllocateBitmap(&b, 1));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            lead_detail::RowPtr(b, y)[x] = uint8_t((x * 131 + y * 71 + (x * y) / 7) & 0xff);
    return b;
}

struct NearestCase {
    int32_t fromW, fromH, toW, toH;
    int32_t filter;   // 0 nearest, 18 integer stepping
};

std::string nearestName(const ::testing::TestParamInfo<NearestCase>& info)
{
    const NearestCase& c = info.param;
    return std::to_string(c.fromW) + "x" + std::to_string(c.fromH) + "_to_" + std::to_string(c.toW) + "x" +
           std::to_string(c.toH) + "_filter" + std::to_string(c.filter);
}

class NearestResize : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestResize, EveryPixelIsItsSource)
{
    const NearestCase c = GetParam();
    const BITMAPHANDLE original = bytePicture(c.fromW, c.fromH);
    BITMAPHANDLE b = original;
    ASSERT_EQ(LEAD_SUCCESS, L_SizeBitmapInterpolate(&b, c.toW, c.toH, c.filter));
    ASSERT_EQ(b.Width, c.toW);
    ASSERT_EQ(b.Height, c.toH);
    const auto source = [&](int32_t i, int32_t from, int32_t to) {
        return c.filter == 18 ? int32_t(int64_t(i) * from / to) : int32_t(int64_t(2 * i + 1) * from / (2 * int64_t(to)));
    };
    int32_t wrong = 0;
    for (int32_t y = 0; y < c.toH; ++y)
        for (int32_t x = 0; x < c.toW; ++x)
            if (At8(b, x, y) != At8(original, source(x, c.fromW, c.toW), source(y, c.fromH, c.toH)) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << ", " << y;
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, NearestResize,
    ::testing::Values(NearestCase{512, 6, 540, 7, 0}, NearestCase{540, 5, 512, 5, 0}, NearestCase{1, 2, 65, 3, 0},
                      NearestCase{63, 1, 64, 1, 0}, NearestCase{64, 3, 127, 2, 0}, NearestCase{100, 4, 101, 4, 0},
                      NearestCase{129, 2, 1000, 2, 0}, NearestCase{1000, 2, 129, 3, 0}, NearestCase{70, 2, 130, 2, 0},
                      NearestCase{200, 3, 257, 3, 18}, NearestCase{257, 3, 200, 3, 18}, NearestCase{5, 5, 300, 9, 18}),
    nearestName);

// Grey palettes: the default ramp, the ramp upside down, and levels that
// jump about (no formula but the table gives them).
RGBQUAD greyEntry(int32_t level) { return RGBQUAD{uint8_t(level), uint8_t(level), uint8_t(level), 0}; }

class GreyLevelTable : public ::testing::TestWithParam<int32_t> {};

TEST_P(GreyLevelTable, EachValueBecomesItsEntrysLevelAtEveryLength)
{
    for (const int32_t kind : {0, 1, 2}) {
        BITMAPHANDLE b = bytePicture(GetParam(), 3);
        RGBQUAD before[256];
        for (int32_t i = 0; i < 256; ++i) {
            if (kind == 1)
                b.Palette[i] = greyEntry(255 - i);
            else if (kind == 2)
                b.Palette[i] = greyEntry((i * 97 + 13) & 0xff);
            before[i] = b.Palette[i];
        }
        const BITMAPHANDLE original = b;
        ASSERT_TRUE(L_ToGreyLevels(&b)) << "palette " << kind;
        EXPECT_TRUE(L_IsIdentityGreyPalette(b.Palette));
        int32_t wrong = 0;
        for (size_t i = 0; i < b.Data.size(); ++i)
            if (b.Data[i] != before[original.Data[i]].rgbBlue && ++wrong <= 3)
                ADD_FAILURE() << "palette " << kind << ", byte " << i;
        EXPECT_EQ(wrong, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, GreyLevelTable, ::testing::Values(1, 21, 63, 64, 65, 512, 540));

class GreyPaint : public ::testing::TestWithParam<int32_t> {};

// Grey levels painted one to one: each pixel (v, v, v), opaque.
TEST_P(GreyPaint, EachLevelIsItsOwnColour)
{
    const int32_t w = GetParam();
    BITMAPHANDLE b = bytePicture(w, 4);
    for (int32_t i = 0; i < 256; ++i)
        b.Palette[i] = greyEntry(i);
    QImage surface(w, 4, QImage::Format_RGB32);
    surface.fill(Qt::red);
    {
        DeviceContext dc(&surface);
        ASSERT_EQ(LEAD_SUCCESS, L_PaintDC(&dc, &b, nullptr, nullptr, nullptr, nullptr, SRCCOPY));
    }
    int32_t wrong = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = At8(b, x, y);
            if (surface.pixel(x, y) != (0xff000000u | v * 0x010101u) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, GreyPaint, ::testing::Values(1, 15, 16, 17, 540));

// One-to-one paints write straight into a 32-bit image; the same paint onto
// an image of another format goes through the painter. Both must give the
// same pixels wherever the picture lands: inside, across each edge, wholly
// outside, with a source part, a source clip, and for grey levels, a colour
// palette and a 24-bit picture with paint adjustments.
struct OneToOneCase {
    const char* name;
    RECT src;          // rows counted from the bottom; right 0 = the whole bitmap
    RECT dst;
    bool clipped;      // srcClip: columns 3 .. 40, rows 2 .. 20
};

class OneToOnePaint : public ::testing::TestWithParam<OneToOneCase> {};

TEST_P(OneToOnePaint, AsThePainterPaints)
{
    const OneToOneCase c = GetParam();
    BITMAPHANDLE grey = bytePicture(45, 30);
    for (int32_t i = 0; i < 256; ++i)
        grey.Palette[i] = greyEntry(i);
    BITMAPHANDLE colour = bytePicture(45, 30);
    for (int32_t i = 0; i < 256; ++i)
        colour.Palette[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    BITMAPHANDLE wide = leadtest::Colour24(45, 30, leadtest::Bgr{10, 200, 90});
    for (size_t i = 0; i < wide.Data.size(); ++i)
        wide.Data[i] = uint8_t(i * 29);
    L_SetPaintContrast(&wide, -300);
    L_SetPaintIntensity(&wide, 120);
    const RECT clip{3, 2, 40, 20};
    for (const BITMAPHANDLE* b : {&grey, &colour, &wide}) {
        const RECT* src = c.src.right == 0 ? nullptr : &c.src;
        const auto paint = [&](QImage::Format format) {
            QImage surface(64, 48, format);
            surface.fill(QColor(1, 2, 3));
            {
                DeviceContext dc(&surface);
                EXPECT_EQ(LEAD_SUCCESS, L_PaintDC(&dc, b, src, c.clipped ? &clip : nullptr, &c.dst, nullptr, SRCCOPY));
            }
            return surface.convertToFormat(QImage::Format_RGB32);
        };
        EXPECT_EQ(paint(QImage::Format_RGB32), paint(QImage::Format_ARGB32_Premultiplied))
            << c.name << ", depth " << b->BitsPerPixel;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, OneToOnePaint,
    ::testing::Values(OneToOneCase{"Inside", {0, 0, 0, 0}, {5, 6, 50, 36}, false},
                      OneToOneCase{"AcrossTopLeft", {0, 0, 0, 0}, {-7, -4, 38, 26}, false},
                      OneToOneCase{"AcrossBottomRight", {0, 0, 0, 0}, {30, 25, 75, 55}, false},
                      OneToOneCase{"WhollyOutside", {0, 0, 0, 0}, {70, 50, 115, 80}, false},
                      OneToOneCase{"SourcePart", {4, 3, 30, 25}, {10, 10, 36, 32}, false},
                      OneToOneCase{"SourceBeyondTheBitmap", {-5, -2, 40, 35}, {0, 0, 45, 37}, false},
                      OneToOneCase{"SourceClip", {0, 0, 0, 0}, {2, 3, 47, 33}, true}),
    [](const ::testing::TestParamInfo<OneToOneCase>& info) { return std::string(info.param.name); });

} // namespace

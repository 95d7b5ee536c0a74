// A grey 8-bit bitmap as its grey levels: resampled and painted it gives
// exactly the pixels of its 24-bit conversion, for every filter; bitmaps
// that are not plain grey pictures are left alone.

#include "LeadBitmap.h"
#include "LeadBitmapInternal.h"
#include "LeadTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A picture over the whole grey ramp with some reserved values in it (the
// overlay colours a rendered bitmap may carry), odd sizes so that the vector
// loops have tails.
BITMAPHANDLE rampPicture(int32_t w, int32_t h)
{
    BITMAPHANDLE b;
    EXPECT_EQ(LEAD_SUCCESS, L_InitBitmap(&b, sizeof(BITMAPHANDLE), w, h, 8));
    EXPECT_EQ(LEAD_SUCCESS, L_AllocateBitmap(&b, 1));
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = lead_detail::RowPtr(b, y);
        for (int32_t x = 0; x < w; ++x)
            row[x] = uint8_t((x * 37 + y * 11) % 251);
    }
    for (int32_t k = 0; k < 5; ++k)
        lead_detail::RowPtr(b, (k * 7) % h)[(k * 13) % w] = uint8_t(LEAD_GREY_MAX + 1 + k);
    return b;
}

struct ResizeCase {
    int32_t filter;
    int32_t width;
    int32_t height;
};

class GreyLevels : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(GreyLevels, ResampleAndPaintAsTheTwentyFourBitConversion)
{
    const ResizeCase c = GetParam();
    const BITMAPHANDLE source = rampPicture(37, 29);
    BITMAPHANDLE wide = source;
    ASSERT_EQ(LEAD_SUCCESS, L_ColorResBitmap(&wide, &wide, sizeof(BITMAPHANDLE), 24, 4));
    BITMAPHANDLE grey = source;
    ASSERT_TRUE(L_ToGreyLevels(&grey));
    EXPECT_EQ(8, grey.BitsPerPixel);
    EXPECT_TRUE(L_IsIdentityGreyPalette(grey.Palette));

    ASSERT_EQ(LEAD_SUCCESS, L_SizeBitmapInterpolate(&wide, c.width, c.height, c.filter));
    ASSERT_EQ(LEAD_SUCCESS, L_SizeBitmapInterpolate(&grey, c.width, c.height, c.filter));
    const QImage fromWide = lead_detail::ToImage(wide, 0, 0, c.width, c.height, true);
    const QImage fromGrey = lead_detail::ToImage(grey, 0, 0, c.width, c.height, true);
    EXPECT_EQ(fromWide, fromGrey);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, GreyLevels,
    ::testing::Values(ResizeCase{17, 41, 33}, ResizeCase{17, 540, 501}, ResizeCase{17, 20, 13}, ResizeCase{0, 90, 70},
                      ResizeCase{18, 50, 40}, ResizeCase{2, 61, 45}, ResizeCase{4, 80, 64}, ResizeCase{11, 30, 20},
                      ResizeCase{17, 37, 29}));

TEST(GreyLevelsRefused, ColourPalettesAndPaintAdjustmentsStayAsTheyAre)
{
    BITMAPHANDLE coloured = rampPicture(9, 7);
    coloured.Palette[251] = RGBQUAD{0, 0, 255, 0};
    BITMAPHANDLE before = coloured;
    EXPECT_FALSE(L_ToGreyLevels(&coloured));
    EXPECT_EQ(before.Data, coloured.Data);

    BITMAPHANDLE adjusted = rampPicture(9, 7);
    L_SetPaintContrast(&adjusted, -400);
    before = adjusted;
    EXPECT_FALSE(L_ToGreyLevels(&adjusted));
    EXPECT_EQ(before.Data, adjusted.Data);

    BITMAPHANDLE wide = leadtest::Colour24(4, 3, leadtest::Bgr{1, 2, 3});
    EXPECT_FALSE(L_ToGreyLevels(&wide));
    EXPECT_FALSE(L_ToGreyLevels(nullptr));
    BITMAPHANDLE empty;
    EXPECT_FALSE(L_ToGreyLevels(&empty));
}

TEST(GreyLevelsPalette, AnyGreyPaletteMapsEachValueToItsLevel)
{
    BITMAPHANDLE b = rampPicture(40, 3);
    // A grey palette other than the ramp (a window table would give one).
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = uint8_t(255 - i);
        b.Palette[i] = RGBQUAD{v, v, v, 0};
    }
    const BITMAPHANDLE before = b;
    ASSERT_TRUE(L_ToGreyLevels(&b));
    for (size_t i = 0; i < b.Data.size(); ++i)
        ASSERT_EQ(255 - before.Data[i], b.Data[i]) << i;
}

} // namespace

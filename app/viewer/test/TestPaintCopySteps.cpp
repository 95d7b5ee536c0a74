// The blackening of a paint copy against what a black brush drawn through a
// drawing surface on the bitmap leaves, for 8-bit bitmaps on palettes with
// black at different entries (or none at all) and for 24-bit bitmaps, with
// rectangles inside, across and outside the bitmap.

#include "DeviceContext.h"
#include "GdiDrawing.h"
#include "LeadBitmap.h"
#include "PaintBitmapSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct BlackenCase {
    const char* name;
    int32_t bits;
    int32_t palette; // 0 default grey, 1 inverted grey, 2 no black entry, 3 black only at 254
};

BITMAPHANDLE patterned(const BlackenCase& c)
{
    BITMAPHANDLE b;
    L_InitBitmap(&b, sizeof(BITMAPHANDLE), 23, 17, c.bits);
    L_AllocateBitmap(&b, 1);
    for (size_t i = 0; i < b.Data.size(); ++i)
        b.Data[i] = static_cast<uint8_t>((i * 37 + i / 7) % 256);
    for (int32_t i = 0; i < 256; ++i) {
        uint8_t v = b.Palette[i].rgbRed;
        if (c.palette == 1)
            v = static_cast<uint8_t>(255 - i);
        else if (c.palette == 2)
            v = static_cast<uint8_t>(40 + i / 2);
        else if (c.palette == 3)
            v = i == 254 ? 0 : static_cast<uint8_t>(std::max(1, i));
        b.Palette[i] = RGBQUAD{v, v, v, 0};
    }
    return b;
}

class BlackenPaintCopyCases : public ::testing::TestWithParam<BlackenCase> {};

TEST_P(BlackenPaintCopyCases, LeavesWhatABlackBrushThroughADrawingSurfaceLeaves)
{
    const RECT rects[] = {{0, 0, 5, 17}, {3, -4, 30, 2}, {18, 0, 23, 17}, {0, 15, 40, 40}, {30, 30, 40, 40},
                          {4, 4, 4, 9}};
    for (const RECT& r : rects) {
        BITMAPHANDLE expected = patterned(GetParam());
        BITMAPHANDLE actual = patterned(GetParam());
        if (HDC dc = L_CreateLeadDC(&expected)) {
            SelectSolidBrush(dc, 0);
            if (r.right > r.left && r.bottom > r.top)
                PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
            L_DeleteLeadDC(&expected, dc);
        }
        BlackenPaintCopy(actual, r);
        EXPECT_EQ(actual.Data, expected.Data)
            << "rect " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

INSTANTIATE_TEST_SUITE_P(Paint, BlackenPaintCopyCases,
                         ::testing::Values(BlackenCase{"GreyDefault", 8, 0}, BlackenCase{"GreyInverted", 8, 1},
                                           BlackenCase{"NoBlackEntry", 8, 2}, BlackenCase{"BlackAt254", 8, 3},
                                           BlackenCase{"TwentyFourBit", 24, 0}),
                         [](const ::testing::TestParamInfo<BlackenCase>& info) { return std::string(info.param.name); });

// A paint copy takes over the buffer the previous one left, so the second
// copy of the same size makes no new buffer, and the pixels are its own.
TEST(PaintCopyBitmap, ReusesThePreviousPaintsBuffer)
{
    BITMAPHANDLE frame;
    L_InitBitmap(&frame, sizeof(BITMAPHANDLE), 64, 48, 8);
    L_AllocateBitmap(&frame, 1);
    for (size_t i = 0; i < frame.Data.size(); ++i)
        frame.Data[i] = static_cast<uint8_t>(i % 251);
    const uint8_t* first = nullptr;
    for (int32_t round = 0; round < 2; ++round) {
        PaintCopyBitmap copy;
        CopyPaintRect(copy.Bitmap, frame, 8, 4, 40, 30);
        ASSERT_EQ(copy.Bitmap.Width, 40);
        ASSERT_EQ(copy.Bitmap.Height, 30);
        EXPECT_EQ(copy.Bitmap.Data[0], frame.Data[4 * 64 + 8]);
        EXPECT_EQ(copy.Bitmap.Data[29 * 40 + 39], frame.Data[33 * 64 + 47]);
        if (round == 0)
            first = copy.Bitmap.Data.data();
        else
            EXPECT_EQ(copy.Bitmap.Data.data(), first);
    }
}

} // namespace

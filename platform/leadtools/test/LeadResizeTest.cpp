// Resizing with every interpolation filter code.

#include "LeadBitmap.h"
#include "LeadTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace leadtest;

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// Source and target size in pixels for one resize.
struct SizeCase {
    int32_t fromW, fromH, toW, toH;
};

// The parameter is the filter code itself, passed straight to L_SizeBitmapInterpolate.
class FilterCode : public ::testing::TestWithParam<int32_t> {};

// Weights that add up to 1 leave an even picture as it is, so this catches a filter that loses
// weight at the edges or in rounding. The list shrinks, grows, keeps the size, starts from and
// ends at a single pixel, and changes one direction alone. Index 137 must also survive the way
// through colour and back to the palette.
TEST_P(FilterCode, ConstantEightBitPictureStaysConstantAtEverySize)
{
    for (const SizeCase& s : {SizeCase{7, 5, 3, 2}, SizeCase{3, 2, 11, 9}, SizeCase{6, 6, 6, 6}, SizeCase{1, 1, 4, 3},
                              SizeCase{5, 4, 1, 1}, SizeCase{6, 8, 6, 5}, SizeCase{6, 5, 6, 8}, SizeCase{4, 3, 9, 3},
                              SizeCase{9, 3, 4, 3}}) {
        BITMAPHANDLE b = Grey8(Rows(size_t(s.fromH), std::vector<uint8_t>(size_t(s.fromW), 137)));
        ASSERT_EQ(L_SizeBitmapInterpolate(&b, s.toW, s.toH, GetParam()), LEAD_SUCCESS);
        EXPECT_EQ(b.Width, s.toW);
        EXPECT_EQ(b.Height, s.toH);
        EXPECT_EQ(b.BitsPerPixel, 8);
        EXPECT_EQ(b.BytesPerLine, s.toW);
        ASSERT_EQ(b.Data.size(), size_t(s.toW * s.toH));
        for (uint8_t v : b.Data) {
            ASSERT_EQ(v, 137) << s.fromW << "x" << s.fromH << " -> " << s.toW << "x" << s.toH;
        }
    }
}

// One call narrows the picture from 9 to 4 columns and raises it from 4 to 13 rows. The three
// different channel values would reveal a swapped or shifted byte; the stride is 4 * 3 = 12
// without padding.
TEST_P(FilterCode, ConstantColourPictureStaysConstant)
{
    BITMAPHANDLE b = Colour24(9, 4, Bgr{12, 200, 77});
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, 4, 13, GetParam()), LEAD_SUCCESS);
    ASSERT_EQ(b.BytesPerLine, 12);
    for (int32_t y = 0; y < 13; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            ASSERT_EQ(At24(b, x, y), (Bgr{12, 200, 77}));
        }
    }
}

// At an unchanged size even filters that smooth or sharpen must return the original indexes, so
// sharp jumps such as 0 to 50 to 250 stay intact.
TEST_P(FilterCode, SameSizeChangesNothing)
{
    const Rows picture = {{0, 50, 250}, {100, 7, 30}};
    BITMAPHANDLE b = Grey8(picture);
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, 3, 2, GetParam()), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(b), picture);
}

TEST_P(FilterCode, EightBitResultsStayOnThePalette)
{
    // Reserved colours next to the ramp: interpolation works on colours and
    // gives palette entries, never a reserved index the picture did not hold.
    BITMAPHANDLE b = Grey8({{0, 250, 255, 125}, {250, 0, 125, 255}});
    b.Palette[251] = RGBQUAD{0, 255, 255, 0}; // yellow
    // The first stored byte is the bottom left pixel of the display, so 251 replaces the 250
    // there. The picture then holds the reserved indexes 251 and 255, and 252 to 254 must not
    // appear in the result.
    b.Data[0] = 251;
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, 9, 5, GetParam()), LEAD_SUCCESS);
    for (uint8_t v : b.Data) {
        EXPECT_TRUE(v <= LEAD_GREY_MAX || v == 251 || v == 255) << int(v);
    }
}

// Codes 25 and -1 lie outside the run from 0 to 18, yet they have to succeed and pass the same
// checks as the others.
INSTANTIATE_TEST_SUITE_P(LeadResize, FilterCode,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 25, -1),
                         [](const auto& info) {
                             // Test names may not contain a minus sign, so -1 is spelled
                             // CodeMinus1.
                             return "Code" + (info.param < 0 ? "Minus" + std::to_string(-info.param)
                                                             : std::to_string(info.param));
                         });

// Along one axis a weighing filter keeps every row of a grey picture: a
// one-row line anywhere in 80 rows shown as 50 (or as 128) keeps at least a
// third of its contrast, and the picture's brightness stays.
TEST(LeadResize, OneAxisWeighsEveryRowOfAGreyPicture)
{
    constexpr uint8_t Ground = 50;
    constexpr uint8_t Line = 250;
    // From 80 rows, 50 is a shrink and 128 a growth. The width stays at 3, so the filter works
    // along the vertical direction alone. Picking nearest rows would drop at least 30 of the 80
    // when shrinking, and a line in one of them would vanish.
    for (const int32_t height : {50, 128}) {
        for (int32_t k = 0; k < 80; ++k) {
            Rows picture(80, std::vector<uint8_t>(3, Ground));
            picture[size_t(k)] = std::vector<uint8_t>(3, Line);
            BITMAPHANDLE b = Grey8(picture);
            ASSERT_EQ(L_SizeBitmapInterpolate(&b, 3, height, static_cast<int32_t>(ResizeFilter::Triangle)),
                      LEAD_SUCCESS);
            const Rows shown = Rows8(b);
            int32_t brightest = 0;
            double sum = 0;
            for (const std::vector<uint8_t>& row : shown) {
                // The three columns are alike, so the middle one stands for the whole row.
                brightest = std::max<int32_t>(brightest, row[1]);
                sum += row[1];
            }
            // The least accepted brightness is 50 + 200 / 3 = 116 in whole numbers.
            EXPECT_GE(brightest, Ground + (Line - Ground) / 3) << "row " << k << " into " << height;
            // One bright row among 80 gives (79 * 50 + 250) / 80 = 52.5, and the average of the
            // resized rows may differ from it by 2.
            const double mean = (79.0 * Ground + Line) / 80.0;
            EXPECT_NEAR(sum / height, mean, 2.0) << "row " << k << " into " << height;
        }
    }
}

// Each index is repeated in a 2 x 2 block and no new values appear between them.
TEST(LeadResize, NoneIsNearestPixelAndKeepsIndexes)
{
    BITMAPHANDLE b = Grey8({{1, 2}, {3, 4}});
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, 4, 4, 0), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(b), (Rows{{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}}));
}

// Output positions 0 and 1 map to 0 and 1 * 3 / 2 = 1, so the last row and column drop out.
// Sampling at pixel centres would take positions 0 and 2 and give 1 3 over 7 9.
TEST(LeadResize, BresenhamStepsFromTheTopLeft)
{
    BITMAPHANDLE b = Grey8({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, 2, 2, 18), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(b), (Rows{{1, 2}, {4, 5}}));
}

// The centre of the single output pixel lies at 0.5 * 2 - 0.5 = 0.5, midway between both sources,
// so each channel is half of the bright pixel's value.
TEST(LeadResize, BilinearHalfwayIsTheMean)
{
    BITMAPHANDLE b = Colour24(2, 1, Bgr{0, 0, 0});
    Set24(b, 1, 0, Bgr{200, 100, 50});
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, 1, 1, 17), LEAD_SUCCESS);
    EXPECT_EQ(At24(b, 0, 0), (Bgr{100, 50, 25}));
}

// Growing 4 pixels to 8 puts outputs 3 and 4 at 1.25 and 1.75, on either side of the middle of the
// step, so both take a share of 0 and of 250. The outermost outputs clamp to the edge pixels and
// keep 0 and 250 exactly.
TEST(LeadResize, SmoothingStepRisesMonotonically)
{
    BITMAPHANDLE b = Grey8({{0, 0, 250, 250}});
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, 8, 1, 17), LEAD_SUCCESS);
    const Rows rows = Rows8(b);
    for (size_t x = 1; x < rows[0].size(); ++x) {
        EXPECT_LE(rows[0][x - 1], rows[0][x]);
    }
    EXPECT_EQ(rows[0].front(), 0);
    EXPECT_EQ(rows[0].back(), 250);
    EXPECT_GT(rows[0][4], 0);
    EXPECT_LT(rows[0][3], 250);
}

// Rows are stored bottom first, so a filter that mixed up the two orders would swap bright and
// dark here.
TEST(LeadResize, TopRowStaysAtTheTop)
{
    BITMAPHANDLE b = Grey8({{250, 250}, {0, 0}});
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, 2, 6, 11), LEAD_SUCCESS);
    EXPECT_EQ(At8(b, 0, 0), 250);
    EXPECT_EQ(At8(b, 0, 5), 0);
}

// A zero and a negative size are refused as parameters, while a bitmap without pixels and a null
// pointer both count as no bitmap.
TEST(LeadResize, RefusesEmptySizesAndBitmaps)
{
    BITMAPHANDLE b = Grey8({{1}});
    EXPECT_EQ(L_SizeBitmapInterpolate(&b, 0, 3, 17), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_SizeBitmapInterpolate(&b, 3, -1, 17), LEAD_ERROR_INV_PARAMETER);
    BITMAPHANDLE empty;
    EXPECT_EQ(L_SizeBitmapInterpolate(&empty, 3, 3, 17), LEAD_ERROR_NO_BITMAP);
    EXPECT_EQ(L_SizeBitmapInterpolate(nullptr, 3, 3, 17), LEAD_ERROR_NO_BITMAP);
}

} // namespace

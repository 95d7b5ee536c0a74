// Mirroring, turning and nearest-pixel resampling.

#include "LeadBitmap.h"
#include "LeadTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace leadtest;

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// The 3 x 2 fixture as displayed: top row 1 2 3, bottom row 4 5 6.
const Rows kFixture = {{1, 2, 3}, {4, 5, 6}};

// One row of the orientation table: the name becomes the test's suffix, the operation runs on a
// fresh copy of the fixture, and the expected rows are listed top row first.
struct OrientationCase {
    std::string name;
    std::function<int32_t(pBITMAPHANDLE)> operation;
    Rows expected;
};

class Orientation : public ::testing::TestWithParam<OrientationCase> {};

// The operations change the bitmap in place, so each case builds its own from the fixture and no
// case sees another's result.
TEST_P(Orientation, MovesEveryPixelWhereTheDisplayExpectsIt)
{
    BITMAPHANDLE b = Grey8(kFixture);
    ASSERT_EQ(GetParam().operation(&b), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(b), GetParam().expected);
    // The row stride has to follow the new width without padding: a quarter turn of the 3 x 2
    // fixture leaves 2 bytes per line, and the buffer still holds 6 bytes.
    EXPECT_EQ(b.BytesPerLine, b.Width);
    EXPECT_EQ(b.Data.size(), size_t(b.Width * b.Height));
}

// Angles are hundredths of a degree, clockwise when positive. In a clockwise quarter turn the left
// column, read from the bottom up, becomes the top row, so 1 and 4 give {4, 1}. Angles wrap at a
// full circle: 45000 is 360 + 90 degrees and matches Turn90, while -9000 matches Turn270.
INSTANTIATE_TEST_SUITE_P(
    LeadGeometry, Orientation,
    ::testing::Values(
        OrientationCase{"FlipMirrorsLeftToRight", L_FlipBitmap, {{3, 2, 1}, {6, 5, 4}}},
        OrientationCase{"ReverseMirrorsTopToBottom", L_ReverseBitmap, {{4, 5, 6}, {1, 2, 3}}},
        OrientationCase{"Turn90IsClockwise", [](pBITMAPHANDLE b) { return L_RotateBitmap(b, 9000, 1, 0x010000FE); },
                        {{4, 1}, {5, 2}, {6, 3}}},
        OrientationCase{"Turn180", [](pBITMAPHANDLE b) { return L_RotateBitmap(b, 18000, 1, 0x010000FE); },
                        {{6, 5, 4}, {3, 2, 1}}},
        OrientationCase{"Turn270IsCounterClockwise",
                        [](pBITMAPHANDLE b) { return L_RotateBitmap(b, 27000, 1, 0x010000FE); },
                        {{3, 6}, {2, 5}, {1, 4}}},
        OrientationCase{"TurnMinus90IsTurn270",
                        [](pBITMAPHANDLE b) { return L_RotateBitmap(b, -9000, 1, 0x010000FE); },
                        {{3, 6}, {2, 5}, {1, 4}}},
        OrientationCase{"TurnBeyondAFullCircle",
                        [](pBITMAPHANDLE b) { return L_RotateBitmap(b, 45000, 1, 0x010000FE); },
                        {{4, 1}, {5, 2}, {6, 3}}},
        OrientationCase{"TurnByZeroKeepsAll", [](pBITMAPHANDLE b) { return L_RotateBitmap(b, 0, 1, 0); },
                        {{1, 2, 3}, {4, 5, 6}}},
        OrientationCase{"TwoFlipsRestore",
                        [](pBITMAPHANDLE b) {
                            // The first status is dropped, but a failure here would still show: a
                            // single flip leaves {3, 2, 1} on top instead of the restored row.
                            L_FlipBitmap(b);
                            return L_FlipBitmap(b);
                        },
                        {{1, 2, 3}, {4, 5, 6}}},
        OrientationCase{"FlipThenReverseIsAHalfTurn",
                        [](pBITMAPHANDLE b) {
                            // Flipping gives 3 2 1 over 6 5 4, and reversing that gives 6 5 4 over
                            // 3 2 1, the same rows the Turn180 case expects.
                            L_FlipBitmap(b);
                            return L_ReverseBitmap(b);
                        },
                        {{6, 5, 4}, {3, 2, 1}}},
        OrientationCase{"FourQuarterTurnsRestore",
                        [](pBITMAPHANDLE b) {
                            // Three turns run here and the fourth supplies the returned status.
                            // The size goes from 3 x 2 to 2 x 3 and back twice, so a wrong swap of
                            // width and height would show too.
                            for (int i = 0; i < 3; ++i) {
                                L_RotateBitmap(b, 9000, 1, 0);
                            }
                            return L_RotateBitmap(b, 9000, 1, 0);
                        },
                        {{1, 2, 3}, {4, 5, 6}}}),
    [](const auto& info) { return info.param.name; });

// A clockwise turn moves the left pixel to the top. The three bytes of a pixel must travel
// together and keep their order.
TEST(LeadGeometry, QuarterTurnOfTwentyFourBitsKeepsColours)
{
    BITMAPHANDLE b = Colour24(2, 1, Bgr{0, 0, 0});
    Set24(b, 0, 0, Bgr{1, 2, 3});
    Set24(b, 1, 0, Bgr{4, 5, 6});
    ASSERT_EQ(L_RotateBitmap(&b, 9000, ROTATE_RESIZE, 0x010000FE), LEAD_SUCCESS);
    // The size is asserted before pixels are read, because At24(b, 0, 1) needs a second row to
    // exist.
    ASSERT_EQ(b.Width, 1);
    ASSERT_EQ(b.Height, 2);
    // One 24-bit pixel takes 3 bytes, and the stride is not padded to a multiple of four.
    EXPECT_EQ(b.BytesPerLine, 3);
    EXPECT_EQ(At24(b, 0, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(At24(b, 0, 1), (Bgr{4, 5, 6}));
}

// With flag 0 the canvas stays 3 x 1 while the picture turns about its centre into a column. Just
// the middle pixel, 2, still falls on the canvas; the places left and right of it get the fill
// index 254.
TEST(LeadGeometry, QuarterTurnWithoutResizeKeepsTheSizeAndFills)
{
    BITMAPHANDLE b = Grey8({{1, 2, 3}});
    ASSERT_EQ(L_RotateBitmap(&b, 9000, 0, 0x010000FE), LEAD_SUCCESS);
    EXPECT_EQ(b.Width, 3);
    EXPECT_EQ(b.Height, 1);
    EXPECT_EQ(Rows8(b), (Rows{{254, 2, 254}}));
}

TEST(LeadGeometry, OddAngleTakesTheBoundingSizeAndFillsCorners)
{
    BITMAPHANDLE b = Grey8(Rows(10, std::vector<uint8_t>(10, 100)));
    ASSERT_EQ(L_RotateBitmap(&b, 4500, ROTATE_RESIZE, 0x010000FE), LEAD_SUCCESS);
    EXPECT_EQ(b.Width, 15); // ceil(10 * sqrt(2))
    EXPECT_EQ(b.Height, 15);
    // The fill 0x010000FE names a palette index, so an 8-bit bitmap receives 254 itself and no
    // colour matching takes place.
    EXPECT_EQ(At8(b, 0, 0), 254) << "corner outside the turned picture";
    EXPECT_EQ(At8(b, 7, 7), 100) << "centre";
}

// An RGB fill carries no index, so for an 8-bit bitmap it is matched against the palette. White
// lands on 250, the bright end of the grey ramp.
TEST(LeadGeometry, RgbFillOfAnEightBitBitmapIsTheNearestEntry)
{
    BITMAPHANDLE b = Grey8(Rows(4, std::vector<uint8_t>(4, 100)));
    ASSERT_EQ(L_RotateBitmap(&b, 4500, ROTATE_RESIZE, RGB(255, 255, 255)), LEAD_SUCCESS);
    EXPECT_EQ(At8(b, 0, 0), 250);
}

// RGB lists red, green, blue, while 24-bit pixels are stored blue first, so RGB(10, 20, 30) comes
// back as {30, 20, 10}. A palette index fill has to be turned into a colour before it can be
// stored in such a bitmap.
TEST(LeadGeometry, FillOfATwentyFourBitBitmap)
{
    BITMAPHANDLE b = Colour24(4, 4, Bgr{9, 9, 9});
    ASSERT_EQ(L_RotateBitmap(&b, 3000, ROTATE_RESIZE, RGB(10, 20, 30)), LEAD_SUCCESS);
    EXPECT_EQ(At24(b, 0, 0), (Bgr{30, 20, 10}));
    BITMAPHANDLE c = Colour24(4, 4, Bgr{9, 9, 9});
    ASSERT_EQ(L_RotateBitmap(&c, 3000, ROTATE_RESIZE, 0x010000FE), LEAD_SUCCESS);
    EXPECT_EQ(At24(c, 0, 0), (Bgr{0, 0, 0})) << "palette entry 254 of the default palette is black";
}

TEST(LeadGeometry, RotateRefusesUnknownFlags)
{
    BITMAPHANDLE b = Grey8(kFixture);
    EXPECT_EQ(L_RotateBitmap(&b, 9000, 2, 0), LEAD_ERROR_INV_PARAMETER);
    // A 90 degree turn would have changed both size and pixels, so equal rows show that the flags
    // are refused before the bitmap is touched.
    EXPECT_EQ(Rows8(b), kFixture);
}

TEST(LeadGeometry, ResampleToTheTargetSize)
{
    BITMAPHANDLE source = Grey8({{1, 2}, {3, 4}});
    BITMAPHANDLE target;
    // The size and depth are described first, since L_AllocateBitmap is given no dimensions of its
    // own. Resampling then fills this existing bitmap: two columns become four by repeating each
    // one, and the two rows stay as they are.
    ASSERT_EQ(L_InitBitmap(&target, sizeof(BITMAPHANDLE), 4, 2, 8), LEAD_SUCCESS);
    ASSERT_EQ(L_AllocateBitmap(&target, 1), LEAD_SUCCESS);
    ASSERT_EQ(L_CopyBitmapProperties(&target, &source), LEAD_SUCCESS);
    ASSERT_EQ(L_ResizeBitmap(&source, &target, 0), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(target), (Rows{{1, 1, 2, 2}, {3, 3, 4, 4}}));
}

TEST(LeadGeometry, ResampleRefusesMismatchedDepthsAndUnallocatedTargets)
{
    BITMAPHANDLE source = Grey8({{1, 2}, {3, 4}});
    BITMAPHANDLE target = Colour24(4, 4, Bgr{0, 0, 0});
    EXPECT_EQ(L_ResizeBitmap(&source, &target, 0), LEAD_ERROR_INV_BITS_PER_PIXEL);
    // This target has a size and a matching depth but no pixel memory, which separates the
    // missing-bitmap error from the depth error above.
    BITMAPHANDLE described;
    L_InitBitmap(&described, sizeof(BITMAPHANDLE), 4, 4, 8);
    EXPECT_EQ(L_ResizeBitmap(&source, &described, 0), LEAD_ERROR_NO_BITMAP);
}

} // namespace

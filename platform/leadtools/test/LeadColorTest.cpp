// Depth conversion, inversion, histogram, convolution and combine.

#include "LeadBitmap.h"
#include "LeadTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace leadtest;

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// Checks the operations that change pixel values: depth conversion, inversion, histogram, kernel
// filter and adding one bitmap to another. The inputs are tiny, so each expected value can be
// worked out by hand. Throughout, 8-bit values 0 to 250 are treated as the grey ramp and the
// values above as reserved colours, which inversion, filter and combine leave alone; 24-bit
// channels use the full 0 to 255. The last test chains copy, filter and combine into an edge
// enhancement.
TEST(LeadColor, EightToTwentyFourGoesThroughThePalette)
{
    BITMAPHANDLE b = Grey8({{0, 7}});
    b.Palette[7] = RGBQUAD{10, 20, 30, 0};
    L_SetPaintContrast(&b, -200);
    // Source and target are the same record, so the conversion has to read the old pixels and
    // palette before it replaces them.
    ASSERT_EQ(L_ColorResBitmap(&b, &b, sizeof(BITMAPHANDLE), 24, 4), LEAD_SUCCESS);
    EXPECT_EQ(b.BitsPerPixel, 24);
    EXPECT_EQ(b.BytesPerLine, 6);
    EXPECT_EQ(At24(b, 0, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(At24(b, 1, 0), (Bgr{10, 20, 30}));
    EXPECT_EQ(L_GetPaintContrast(&b), -200) << "the adjustments stay with the bitmap";
}

// Grey becomes a ramp position, not the luminance itself: 255 becomes 250, and 76 becomes 76 * 250
// / 255 = 74.5, rounded to 75.
TEST(LeadColor, TwentyFourToEightGivesGreyValuesOfTheRamp)
{
    BITMAPHANDLE source = Colour24(3, 1, Bgr{0, 0, 0});
    Set24(source, 1, 0, Bgr{255, 255, 255});
    Set24(source, 2, 0, Bgr{0, 0, 255}); // pure red: luminance 76
    BITMAPHANDLE target;
    ASSERT_EQ(L_ColorResBitmap(&target, &source, sizeof(BITMAPHANDLE), 8, 4), LEAD_SUCCESS);
    EXPECT_EQ(target.BitsPerPixel, 8);
    EXPECT_EQ(Rows8(target), (Rows{{0, 250, 75}}));
    // The target also gets the ramp palette, in which entry 250 stands for white.
    EXPECT_EQ(target.Palette[250], (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(source.BitsPerPixel, 24) << "another target leaves the source";
}

TEST(LeadColor, ConversionRefusesOtherDepths)
{
    BITMAPHANDLE b = Grey8({{1}});
    EXPECT_EQ(L_ColorResBitmap(&b, &b, sizeof(BITMAPHANDLE), 32, 4), LEAD_ERROR_INV_BITS_PER_PIXEL);
    EXPECT_EQ(L_ColorResBitmap(&b, &b, 168, 24, 4), LEAD_ERROR_INV_STRUCT_SIZE);
    // A refused conversion in place leaves the bitmap at its old depth.
    EXPECT_EQ(b.BitsPerPixel, 8);
}

// A ramp value v becomes 250 - v, so 100 turns into 150, and a second inversion restores it. 251
// and 255 pass through both times.
TEST(LeadColor, InvertEightBitReversesTheGreyRampAndKeepsReservedColours)
{
    BITMAPHANDLE b = Grey8({{0, 100, 250, 251, 255}});
    ASSERT_EQ(L_InvertBitmap(&b), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(b), (Rows{{250, 150, 0, 251, 255}}));
    ASSERT_EQ(L_InvertBitmap(&b), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(b), (Rows{{0, 100, 250, 251, 255}}));
}

// Here each channel becomes 255 - v over the whole byte range, with no reserved values.
TEST(LeadColor, InvertTwentyFourBitTwiceRestores)
{
    BITMAPHANDLE b = Colour24(1, 1, Bgr{0, 100, 255});
    ASSERT_EQ(L_InvertBitmap(&b), LEAD_SUCCESS);
    EXPECT_EQ(At24(b, 0, 0), (Bgr{255, 155, 0}));
    ASSERT_EQ(L_InvertBitmap(&b), LEAD_SUCCESS);
    EXPECT_EQ(At24(b, 0, 0), (Bgr{0, 100, 255}));
}

TEST(LeadColor, HistogramCountsPixelValues)
{
    BITMAPHANDLE b = Grey8({{0, 0, 5}, {5, 5, 250}});
    std::array<uint32_t, 256> counts{};
    ASSERT_EQ(L_GetBitmapHistogram(&b, counts.data(), 256, 0), LEAD_SUCCESS);
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(counts[5], 3u);
    EXPECT_EQ(counts[250], 1u);
    // The sum must equal the 3 * 2 pixels, which rules out stray counts in entries not checked
    // singly.
    uint32_t total = 0;
    for (uint32_t c : counts) {
        total += c;
    }
    EXPECT_EQ(total, 6u);
}

// The index is the luminance on the full 0 to 255 scale: pure red counts at 76 and white at 255,
// not at the ramp positions 75 and 250 that conversion to 8 bits gives.
TEST(LeadColor, HistogramOfTwentyFourBitsCountsLuminance)
{
    BITMAPHANDLE b = Colour24(2, 2, Bgr{0, 0, 255});
    Set24(b, 1, 1, Bgr{255, 255, 255});
    std::array<uint32_t, 256> counts{};
    ASSERT_EQ(L_GetBitmapHistogram(&b, counts.data(), 256, 0), LEAD_SUCCESS);
    EXPECT_EQ(counts[76], 3u);
    EXPECT_EQ(counts[255], 1u);
}

TEST(LeadColor, HistogramRefusesOtherSizesAndChannels)
{
    BITMAPHANDLE b = Grey8({{1}});
    std::array<uint32_t, 256> counts{};
    EXPECT_EQ(L_GetBitmapHistogram(&b, counts.data(), 255, 0), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_GetBitmapHistogram(&b, counts.data(), 256, 1), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_GetBitmapHistogram(&b, nullptr, 256, 0), LEAD_ERROR_INV_PARAMETER);
    BITMAPHANDLE empty;
    EXPECT_EQ(L_GetBitmapHistogram(&empty, counts.data(), 256, 0), LEAD_ERROR_NO_BITMAP);
    // The bitmap's only pixel has the value 1, so a refused call that had counted anyway would
    // show here.
    EXPECT_EQ(counts[1], 0u);
}

// A kernel block as the viewer builds it: four header integers, then the
// coefficients, then four zero bytes.
std::vector<int32_t> KernelBlock(int32_t divisor, int32_t bias, int32_t n, const std::vector<int32_t>& k)
{
    // The coefficients are appended as given; the caller must pass n * n of them, since neither
    // the length nor n is checked here and some tests need malformed blocks.
    std::vector<int32_t> block = {SPATIALFLT_STRUCT_SIZE, divisor, bias, n};
    block.insert(block.end(), k.begin(), k.end());
    block.push_back(0);
    return block;
}

// The result points into the vector's own memory, so the vector must outlive its use. A temporary
// block passed within a call is fine, as it lives until the end of the full expression.
const SPATIALFLT* AsKernel(const std::vector<int32_t>& block)
{
    return reinterpret_cast<const SPATIALFLT*>(block.data());
}

TEST(LeadEffects, EdgeKernelOnAKnownPicture)
{
    // Strength 1, divisor 12: centre 8, the others -1.
    const auto block = KernelBlock(12, 0, 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1});
    BITMAPHANDLE b = Grey8({{10, 10, 10}, {10, 70, 10}, {10, 10, 10}});
    ASSERT_EQ(L_SpatialFilterBitmap(&b, AsKernel(block)), LEAD_SUCCESS);
    // Centre: (8*70 - 8*10) / 12 = 40. Edge (1,0): neighbours with repeated
    // edges are 10 except the centre 70: (80 - 70 - 7*10) / 12 = -5 -> 0.
    EXPECT_EQ(Rows8(b), (Rows{{0, 0, 0}, {0, 40, 0}, {0, 0, 0}}));
}

// The kernel is not turned over, although bitmap rows count from the bottom. The top pixel has
// nothing above it and takes its own repeated value, so 1, 2, 3 becomes 1, 1, 2.
TEST(LeadEffects, KernelRowZeroIsTheTopRowAsDisplayed)
{
    // Only the coefficient above the centre: each pixel takes the one above.
    const auto block = KernelBlock(1, 0, 3, {0, 1, 0, 0, 0, 0, 0, 0, 0});
    BITMAPHANDLE b = Grey8({{1}, {2}, {3}});
    ASSERT_EQ(L_SpatialFilterBitmap(&b, AsKernel(block)), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(b), (Rows{{1}, {1}, {2}}));
}

// The channels are filtered separately: 10 * 2 + 100 = 120, while 100 and 200 give 300 and 500 and
// are cut to 255.
TEST(LeadEffects, FilterBiasAndClampOnTwentyFourBits)
{
    const auto block = KernelBlock(1, 100, 1, {2});
    BITMAPHANDLE b = Colour24(1, 1, Bgr{10, 100, 200});
    ASSERT_EQ(L_SpatialFilterBitmap(&b, AsKernel(block)), LEAD_SUCCESS);
    EXPECT_EQ(At24(b, 0, 0), (Bgr{120, 255, 255}));
}

// 100 * 3 = 300 is cut to 250, the end of the ramp, because a higher value would turn into a
// reserved colour. The 255 is reserved already and is not filtered.
TEST(LeadEffects, FilterKeepsEightBitValuesOnTheRampAndReservedPixels)
{
    const auto block = KernelBlock(1, 0, 1, {3});
    BITMAPHANDLE b = Grey8({{100, 255}});
    ASSERT_EQ(L_SpatialFilterBitmap(&b, AsKernel(block)), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(b), (Rows{{250, 255}}));
}

TEST(LeadEffects, FilterRefusesMalformedKernels)
{
    BITMAPHANDLE b = Grey8({{1}});
    EXPECT_EQ(L_SpatialFilterBitmap(&b, nullptr), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_SpatialFilterBitmap(&b, AsKernel(KernelBlock(0, 0, 1, {1}))), LEAD_ERROR_INV_PARAMETER);
    // An even size has no centre coefficient.
    EXPECT_EQ(L_SpatialFilterBitmap(&b, AsKernel(KernelBlock(1, 0, 2, {1, 1, 1, 1}))), LEAD_ERROR_INV_PARAMETER);
    auto block = KernelBlock(1, 0, 1, {1});
    // Only the size field in the header is wrong; the rest of the block is valid.
    block[0] = 16;
    EXPECT_EQ(L_SpatialFilterBitmap(&b, AsKernel(block)), LEAD_ERROR_INV_PARAMETER);
    // All 17 * 17 = 289 coefficients are supplied, so it is the kernel size itself that is
    // refused.
    EXPECT_EQ(L_SpatialFilterBitmap(&b, AsKernel(KernelBlock(1, 0, 17, std::vector<int32_t>(289, 0)))),
              LEAD_ERROR_INV_PARAMETER);
}

// Sums stop at the end of the ramp: 240 + 20 = 260 becomes 250. The target's 251 is reserved and
// stays, although the source has 30 there.
TEST(LeadEffects, CombineAddsTheSourceIntoTheTarget)
{
    BITMAPHANDLE target = Grey8({{100, 200}, {240, 251}});
    BITMAPHANDLE source = Grey8({{5, 10}, {20, 30}});
    ASSERT_EQ(L_CombineBitmap(&target, 0, 0, 2, 2, &source, 0, 0, COMBINE_ADD), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(target), (Rows{{105, 210}, {250, 251}}));
}

TEST(LeadEffects, CombineRectanglesCountRowsFromTheBottomAndAreCut)
{
    BITMAPHANDLE target = Colour24(2, 2, Bgr{0, 0, 0});
    BITMAPHANDLE source = Colour24(1, 1, Bgr{1, 2, 3});
    // Target row 0 is the bottom row; the rectangle is cut to the 1 x 1 source.
    ASSERT_EQ(L_CombineBitmap(&target, 1, 0, 2, 2, &source, 0, 0, COMBINE_ADD), LEAD_SUCCESS);
    // At24 counts y from the top, so the bottom right pixel is (1, 1); it is the only one that
    // changes.
    EXPECT_EQ(At24(target, 1, 1), (Bgr{1, 2, 3}));
    EXPECT_EQ(At24(target, 1, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(At24(target, 0, 1), (Bgr{0, 0, 0}));
}

TEST(LeadEffects, CombineRefusesOtherOperationsAndDepths)
{
    BITMAPHANDLE target = Grey8({{1}});
    BITMAPHANDLE source = Colour24(1, 1, Bgr{1, 1, 1});
    EXPECT_EQ(L_CombineBitmap(&target, 0, 0, 1, 1, &target, 0, 0, 0), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_CombineBitmap(&target, 0, 0, 1, 1, &source, 0, 0, COMBINE_ADD), LEAD_ERROR_INV_BITS_PER_PIXEL);
    EXPECT_EQ(L_CombineBitmap(&target, 5, 5, 1, 1, &target, 0, 0, COMBINE_ADD), LEAD_ERROR_INV_RECT);
    // INT32_MIN + INT32_MAX is -1, so the rectangle ends left of the bitmap; the extreme values
    // must not wrap round into a hit.
    EXPECT_EQ(L_CombineBitmap(&target, INT32_MIN, 0, INT32_MAX, 1, &target, 0, 0, COMBINE_ADD),
              LEAD_ERROR_INV_RECT);
}

TEST(LeadEffects, EdgeEnhancementSequenceSharpensAnEdge)
{
    // Copy, filter the copy, add it back: the bright side of an edge gains.
    BITMAPHANDLE frame = Grey8({{50, 50, 150, 150}});
    BITMAPHANDLE work;
    // The filter works in place, so it gets a copy; the frame must keep its original pixels for
    // the addition.
    ASSERT_EQ(L_CopyBitmap(&work, &frame, sizeof(BITMAPHANDLE)), LEAD_SUCCESS);
    const auto block = KernelBlock(12, 0, 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1});
    ASSERT_EQ(L_SpatialFilterBitmap(&work, AsKernel(block)), LEAD_SUCCESS);
    ASSERT_EQ(L_CombineBitmap(&frame, 0, 0, frame.Width, frame.Height, &work, 0, 0, 0x300), LEAD_SUCCESS);
    L_FreeBitmap(&work);
    // Pixel 2: (8*150 - 3*50 - 5*150) / 12 = 25 -> 175; flat parts unchanged.
    EXPECT_EQ(Rows8(frame), (Rows{{50, 50, 175, 150}}));
}

} // namespace

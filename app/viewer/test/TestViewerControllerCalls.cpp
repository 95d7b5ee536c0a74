// The slab pictures of the tile paint reach the controller form through the
// viewer's controller calls: each slab variant hands its own step and slab
// width with the part of the rectangle that lies on the bitmap, and without
// the controller form the picture stays black.

#include "ViewerTestSupport.h"

#include "LeadBitmap.h"
#include "PendingPainter.h"
#include "TFORM_MAIN.h"
#include "ViewerControllerCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

// One recorded slab call. recordSlabs fills it by position, so the fields must keep this order.
struct SlabArguments {
    std::string Kind;
    TFORM_MAIN* Viewer = nullptr;
    int32_t Step = 0;
    int32_t Width = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Image = 0;
    int32_t Series = 0;
};

// Step and Width are what CopySlabRect must hand on for Variant; Kind tells which recorder must
// receive them.
struct SlabCase {
    int32_t Variant;
    const char* Kind;
    int32_t Step;
    int32_t Width;
};

constexpr int32_t BitmapWidth = 12;
constexpr int32_t BitmapHeight = 9;
// Differs from the source's 90 and from black, so a target pixel shows whether the slab call, a
// plain copy or nothing wrote it.
constexpr uint8_t SlabGrey = 200;

BITMAPHANDLE greyBitmap()
{
    BITMAPHANDLE bitmap;
    L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), BitmapWidth, BitmapHeight, 8);
    L_AllocateBitmap(&bitmap, 1);
    std::fill(bitmap.Data.begin(), bitmap.Data.end(), uint8_t{90});
    return bitmap;
}

class SlabThroughControllerCalls : public ::testing::Test
{
protected:
    // Each test starts from an empty call table, which stands for a viewer without its controller
    // form, until recordSlabs fills it.
    SlabThroughControllerCalls() : m_keepCalls(ViewerUpCalls, ViewerUpwardCalls{})
    {
        viewertest::application();
        viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, 400, 300, 1, 0);
    }

    // Every slab kind records its arguments and fills what it is given.
    void recordSlabs()
    {
        const auto recorder = [this](const char* kind) {
            return [this, kind](TFORM_MAIN* v, BITMAPHANDLE& into, int32_t step, int32_t width, int32_t left,
                                int32_t top, int32_t right, int32_t bottom, int32_t image, int32_t series) {
                calls.push_back({kind, v, step, width, left, top, right, bottom, image, series});
                // Fills the whole bitmap it is given and ignores the rectangle, so the grey in the
                // target shows where CopySlabRect puts the slab's part.
                std::fill(into.Data.begin(), into.Data.end(), SlabGrey);
            };
        };
        ViewerUpCalls.SlabMaximum = recorder("maximum");
        ViewerUpCalls.SlabMinimum = recorder("minimum");
        ViewerUpCalls.SlabMean = recorder("mean");
        ViewerUpCalls.SlabBlend = recorder("blend");
    }

    static std::vector<uint8_t> row(const BITMAPHANDLE& bitmap, int32_t y)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(bitmap.Width));
        L_GetBitmapRow(&bitmap, bytes.data(), y, bitmap.Width);
        return bytes;
    }

    ScopedGlobal<ViewerUpwardCalls> m_keepCalls;
    std::unique_ptr<TFORM_MAIN> viewer;
    std::vector<SlabArguments> calls;
};

class SlabVariants : public SlabThroughControllerCalls, public ::testing::WithParamInterface<SlabCase>
{
};

TEST_P(SlabVariants, EachVariantHandsItsStepAndWidthWithTheRectangleOnTheBitmap)
{
    const SlabCase& c = GetParam();
    recordSlabs();
    const BITMAPHANDLE bitmap = greyBitmap();
    BITMAPHANDLE target;
    // Three columns left of the bitmap and two rows below its end: only
    // columns 0..4 and rows 6..8 lie on it.
    CopySlabRect(*viewer, c.Variant, target, bitmap, 7, 4, -3, 6, 8, 5);
    // Exactly one of the four entries may have run; calls[0] below relies on it.
    ASSERT_EQ(calls.size(), 1u);
    const SlabArguments& a = calls[0];
    EXPECT_EQ(a.Kind, c.Kind);
    EXPECT_EQ(a.Viewer, viewer.get());
    EXPECT_EQ(a.Step, c.Step);
    EXPECT_EQ(a.Width, c.Width);
    EXPECT_EQ(a.Left, 0);
    EXPECT_EQ(a.Top, 6);
    // Right and bottom are exclusive: the right end is -3 + 8 = 5, and the bottom end 6 + 5 = 11
    // is cut to the bitmap's 9 rows.
    EXPECT_EQ(a.Right, 5);
    EXPECT_EQ(a.Bottom, BitmapHeight);
    EXPECT_EQ(a.Image, 4);
    EXPECT_EQ(a.Series, 7);
    // The slab's part lands at its place in the black target.
    ASSERT_EQ(target.Width, 8);
    ASSERT_EQ(target.Height, 5);
    // Target row 0 is bitmap row 6. Its columns 0..2 stand for bitmap columns -3..-1 and stay
    // black; columns 3..7 hold bitmap columns 0..4.
    const std::vector<uint8_t> onBitmap = row(target, 0);
    EXPECT_EQ(onBitmap, (std::vector<uint8_t>{0, 0, 0, SlabGrey, SlabGrey, SlabGrey, SlabGrey, SlabGrey}));
    // Target row 4 stands for bitmap row 10, below the last row, 8.
    EXPECT_EQ(row(target, 4), std::vector<uint8_t>(8, 0));
}

// Kind also names the test, so it must be unique and made of characters that a test name allows.
INSTANTIATE_TEST_SUITE_P(Variants, SlabVariants,
                         ::testing::Values(SlabCase{1, "maximum", 1, 50}, SlabCase{2, "minimum", 1, 50},
                                           SlabCase{3, "mean", 1, 10}, SlabCase{4, "blend", 1, 50}),
                         [](const ::testing::TestParamInfo<SlabCase>& info) { return std::string(info.param.Kind); });

TEST_F(SlabThroughControllerCalls, WithoutTheControllerOrForAnUnknownVariantThePictureStaysBlack)
{
    const BITMAPHANDLE bitmap = greyBitmap();
    for (const int32_t variant : {0, 3, 5}) {
        // Variants 0 and 3 run with the empty table, so even the known variant 3 has nothing to
        // call. The recorders stay in place once set, which is why 5 comes last.
        if (variant == 5)
            recordSlabs();
        BITMAPHANDLE target;
        // This rectangle, columns 2..7 and rows 1..4, lies wholly on the bitmap, so clipping
        // cannot be what leaves the target black.
        CopySlabRect(*viewer, variant, target, bitmap, 7, 4, 2, 1, 6, 4);
        ASSERT_EQ(target.Width, 6) << "variant " << variant;
        ASSERT_EQ(target.Height, 4) << "variant " << variant;
        for (int32_t y = 0; y < target.Height; ++y)
            EXPECT_EQ(row(target, y), std::vector<uint8_t>(6, 0)) << "variant " << variant << ", row " << y;
    }
    EXPECT_TRUE(calls.empty());
}

} // namespace

// The display bitmaps the store keeps built between paints.

#include "LeadBitmap.h"
#include "TDataMan.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

constexpr int32_t Slot = 3;

// A bitmap of that size built (pixels allocated) for the image's frame.
BITMAPHANDLE* build(TDataMan& store, int32_t image, int32_t size, int32_t frame = 0)
{
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(Slot, image, frame);
    L_InitBitmap(bitmap, sizeof(BITMAPHANDLE), size, size, 8);
    EXPECT_EQ(L_AllocateBitmap(bitmap, 1), LEAD_SUCCESS);
    return bitmap;
}

bool built(TDataMan& store, int32_t image, int32_t frame = 0)
{
    return store.GetLeadBitmap(Slot, image, frame)->IsAllocated();
}

struct PagingCase
{
    const char* name;
    int32_t size;     // each image's bitmap is size x size, 8 bits
    int32_t images;   // painted 1, 2, ... images in turn
    int32_t kept;     // the last ones still built
};

void PrintTo(const PagingCase& c, std::ostream* os)
{
    *os << c.name;
}

class DataManPaintedBitmaps : public testing::TestWithParam<PagingCase>
{
};

// Paging through a series built a bitmap for every image, and every one
// stayed: 256 KB for each CT slice paged past.
TEST_P(DataManPaintedBitmaps, OnlyTheLastPaintedStayBuilt)
{
    const PagingCase& c = GetParam();
    TDataMan store;
    ASSERT_TRUE(store.AllocSeries(Slot, c.images));
    for (int32_t image = 1; image <= c.images; ++image) {
        build(store, image, c.size);
        store.KeepPaintedBitmap(Slot, image, 0);
    }
    EXPECT_TRUE(built(store, 1)) << "image 1's bitmap describes the series";
    for (int32_t image = 2; image <= c.images; ++image) {
        const bool latest = image > c.images - c.kept;
        EXPECT_EQ(built(store, image), latest) << image;
        if (!latest) {
            // Unbuilt as never painted: not a frame that failed.
            EXPECT_EQ(store.GetLeadBitmap(Slot, image, 0)->Width, 0) << image;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DataManPaintedBitmaps,
    testing::Values(
        // 8 MiB hold 32 bitmaps of 512 x 512.
        PagingCase{"Ct500", 512, 500, 32},
        // Small images all fit.
        PagingCase{"SmallImages", 64, 300, 299},
        // Bitmaps of 4 MiB: the last 32 whatever the budget says.
        PagingCase{"LargeImages", 2048, 50, 32}),
    [](const testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

TEST(DataManPaintedBitmaps, AnImagePaintedAgainStaysAndOneBuiltAgainPaintsAsNew)
{
    TDataMan store;
    ASSERT_TRUE(store.AllocSeries(Slot, 200));
    for (int32_t image = 1; image <= 100; ++image) {
        build(store, image, 512);
        store.KeepPaintedBitmap(Slot, image, 0);
        // Image 10 is looked at again every other step.
        if (image > 10 && image % 2 == 0)
            store.KeepPaintedBitmap(Slot, 10, 0);
    }
    EXPECT_TRUE(built(store, 10));
    ASSERT_FALSE(built(store, 20));
    store.GetDataChange(Slot, 20)->EdgeApplied = true;
    // Image 20 comes back: built again, it is the latest.
    build(store, 20, 512);
    store.KeepPaintedBitmap(Slot, 20, 0);
    for (int32_t image = 101; image <= 180; ++image) {
        build(store, image, 512);
        store.KeepPaintedBitmap(Slot, image, 0);
    }
    EXPECT_FALSE(built(store, 20));
    EXPECT_FALSE(store.GetDataChange(Slot, 20)->EdgeApplied) << "the next paint sharpens the new pixels";
    EXPECT_LE(store.PaintedBitmapCount(), 34u);
}

TEST(DataManPaintedBitmaps, FramesOfAMultiFrameImageAndUnloadedSlotsAreLeftAlone)
{
    TDataMan store;
    ASSERT_TRUE(store.AllocSeries(Slot, 100));
    store.GetDataChange(Slot, 2)->FrameCount = 3;
    for (int32_t frame = 0; frame < 3; ++frame) {
        build(store, 2, 512, frame);
        store.KeepPaintedBitmap(Slot, 2, frame);
    }
    for (int32_t image = 3; image <= 100; ++image) {
        build(store, image, 512);
        store.KeepPaintedBitmap(Slot, image, 0);
    }
    for (int32_t frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(built(store, 2, frame)) << frame;
    // An unloaded series is forgotten at the next paint.
    store.UnloadSeries(Slot);
    ASSERT_TRUE(store.AllocSeries(Slot + 1, 2));
    BITMAPHANDLE* other = store.GetLeadBitmap(Slot + 1, 2, 0);
    L_InitBitmap(other, sizeof(BITMAPHANDLE), 512, 512, 8);
    ASSERT_EQ(L_AllocateBitmap(other, 1), LEAD_SUCCESS);
    store.KeepPaintedBitmap(Slot + 1, 2, 0);
    EXPECT_EQ(store.PaintedBitmapCount(), 1u);
    EXPECT_TRUE(other->IsAllocated());
}

} // namespace

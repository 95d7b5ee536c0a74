// Window changes through the real imaging library, which keeps the decoded
// frame of an image being windowed: each new window equals a render of the
// same bytes decoded afresh, changed pixels are never shown stale, and the
// library is told when an image's frame blocks go.

#include "BitmapsTestSupport.h"

#include "ViewerTestSupport.h"
#include "WindowValues.h"

#include <cstring>
#include <vector>

namespace {

using bitmapstest::BitmapsFixture;
using bitmapstest::pictureOf;

class WindowChangeDecodedFrames : public BitmapsFixture
{
protected:
    BITMAPHANDLE fresh(int32_t image) { return bitmapstest::freshRender(world.entries, store, Slot, image, 0); }

    void changeWindow(int32_t width, int32_t centre)
    {
        ::SetImageWindowValues(store, Slot, 1, width, centre);
        viewer->ApplyWindowToImage(Slot, 1);
    }
};

TEST_F(WindowChangeDecodedFrames, EveryNewWindowEqualsAFreshRenderAndChangedPixelsShow)
{
    ASSERT_TRUE(useRealLibrary());
    read(1, devodirtest::pydicomFile("CT_small.dcm").string());
    change(1).CurrentVoiLut = nullptr;   // the window record alone decides
    viewer->LoadImageFinal(Slot, 1, 0, false);
    ASSERT_TRUE(bitmap(1, 0).IsAllocated());

    // A drag: many windows in a row, from kept values after the first ones.
    for (const auto& [width, centre] : std::vector<std::pair<int32_t, int32_t>>{
             {400, 40}, {350, 60}, {80, 1100}, {1, 128}, {4000, 2000}, {400, 40}}) {
        changeWindow(width, centre);
        EXPECT_EQ(pictureOf(bitmap(1, 0)), pictureOf(fresh(1))) << width << "/" << centre;
    }
    const QImage before = pictureOf(bitmap(1, 0));

    // The object's pixels change in place (same block, same size).
    const int32_t offset = world.entries.P_GetDOOffsetEx(store.GetHDO(Slot, 1), nullptr);
    ASSERT_GT(offset, 0);
    const HGLOBAL hdo = store.GetHDO(Slot, 1);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(hdo));
    const size_t size = GlobalSize(hdo);
    for (size_t i = size_t(offset); i + 1 < size; i += 2) {
        bytes[i] = uint8_t(255 - bytes[i]);
    }
    GlobalUnlock(hdo);

    changeWindow(400, 40);
    const QImage after = pictureOf(bitmap(1, 0));
    EXPECT_NE(before, after);
    EXPECT_EQ(after, pictureOf(fresh(1)));
}

TEST_F(WindowChangeDecodedFrames, UnloadingGivesTheFrameBlocksBackToTheLibrary)
{
    ASSERT_TRUE(useRealLibrary());
    static std::vector<HGLOBAL> given;
    static int16_t (*library)(HGLOBAL) = nullptr;
    given.clear();
    library = world.entries.P_FreeOffisDataset;
    world.entries.P_FreeOffisDataset = [](HGLOBAL handle) -> int16_t {
        given.push_back(handle);
        return library(handle);
    };

    read(1, devodirtest::pydicomFile("rtdose.dcm").string());
    ASSERT_GT(change(1).FrameCount, 3);
    viewer->LoadImageFinal(Slot, 1, 3, false);
    ASSERT_TRUE(bitmap(1, 3).IsAllocated());
    const HGLOBAL frameBlock = store.GetFrameData(Slot, 1, 3)->FrameHDO;
    ASSERT_TRUE(IsRealHdo(frameBlock));
    const HGLOBAL hdo = store.GetHDO(Slot, 1);

    store.UnloadSeries(Slot);
    EXPECT_NE(std::find(given.begin(), given.end(), frameBlock), given.end());
    EXPECT_NE(std::find(given.begin(), given.end(), hdo), given.end());
    world.entries.P_FreeOffisDataset = library;
}

} // namespace

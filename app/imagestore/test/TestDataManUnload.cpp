/*
 * Checks how TDataMan removes, renumbers and reverses the images of a loaded series, and that the
 * BeforeSeriesUnload hook comes before such changes. loadSeries fills each image with values
 * derived from its number, so after a move expectImage can tell which image now sits at a number
 * and whether all its parts came along. Handles given back are read from the library's list, which
 * shows that moved handles are not freed. The last tests let the hook count its calls or throw, to
 * pin its place ahead of the first change.
 */
#include "ImageStoreTestSupport.h"

#include "QVException.h"

#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using storetest::bytesOf;
using storetest::patternBlock;
using storetest::StoreFixture;
using storetest::TraceLog;

class DataManUnload : public StoreFixture
{
protected:
    // Checks that image `at` of the slot holds what loadSeries gave image
    // `former`, with exactly `frames` frames.
    void expectImage(int32_t slot, int32_t at, int32_t former, int32_t frames)
    {
        SCOPED_TRACE("image " + std::to_string(at) + " should be the former " + std::to_string(former));
        const DataChange* change = store.HasDataChange(slot, at);
        // A fatal failure leaves just this helper: the calling test goes on with its next line.
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->ScanImageNumber, former);
        EXPECT_EQ(change->FrameCount, frames);
        EXPECT_EQ(store.GetDATA(slot, at)->Name(), "img" + std::to_string(former));
        EXPECT_EQ(store.GetControlStruct(slot, at)->Frame, former);
        EXPECT_EQ(store.GetCWStruct(slot, at)->Centre, former);
        EXPECT_EQ(store.GetDataStruct(slot, at)->BitDepth, former);
        const HGLOBAL handle = store.PeekHDO(slot, at);
        ASSERT_TRUE(IsRealHdo(handle));
        // Contents are compared, not handle values. For former image 3 this is a block of 1003
        // bytes built with pattern argument 3; the store never sees it, so it is freed here.
        HGLOBAL expected = patternBlock(1000 + former, static_cast<unsigned>(former));
        EXPECT_EQ(bytesOf(handle), bytesOf(expected));
        GlobalFree(expected);
        // Width names both image and frame: frame 1 of former image 3 must be 301 wide.
        // GetLeadBitmap creates a missing frame instead of returning null, so a lost frame shows
        // up as a wrong width.
        for (int32_t f = 0; f < frames; ++f)
            EXPECT_EQ(store.GetLeadBitmap(slot, at, f)->Width, former * 100 + f) << "frame " << f;
        // Six image entries, two per frame, nothing else under the image.
        EXPECT_EQ(store.ImageEntryCount(slot, at), 6u + 2u * static_cast<size_t>(frames));
    }
};

TEST_F(DataManUnload, UnloadImageClosesTheGap)
{
    loadSeries(6, 4);
    // Read before the call, because afterwards number 2 holds the handle of former image 3.
    const HGLOBAL removed = store.PeekHDO(6, 2);
    store.UnloadImage(6, 2);
    EXPECT_EQ(store.HasSerieBilder(6)->ImageCount, 3);
    expectImage(6, 1, 1, 1);
    expectImage(6, 2, 3, 1);
    expectImage(6, 3, 4, 1);
    EXPECT_EQ(store.ImageEntryCount(6, 4), 0u);
    // Exactly one handle went back. Those of images 3 and 4 changed their key and must stay alive.
    EXPECT_EQ(storetest::library().freedDatasets, std::vector<HGLOBAL>{removed});
}

TEST_F(DataManUnload, UnloadImageKeepsEveryImagesOwnFrames)
{
    loadSeries(2, 4, {1, 3, 2, 4});
    // Former image 3 with two frames moves to a number that had three, so the third frame there
    // has to go. Former image 4 brings four frames to a number that had two. A move that used the
    // target's frame count would lose or leave frames.
    store.UnloadImage(2, 2);
    expectImage(2, 1, 1, 1);
    expectImage(2, 2, 3, 2);
    expectImage(2, 3, 4, 4);
    EXPECT_EQ(store.ImageEntryCount(2, 4), 0u);
    // Removing the first image of a series that starts with many frames.
    store.UnloadImage(2, 2);
    // Number 2 was former image 3 by then, so the second call removed that one and former image 4
    // moved down once more.
    expectImage(2, 2, 4, 4);
    EXPECT_EQ(store.ImageEntryCount(2, 3), 0u);
}

TEST_F(DataManUnload, UnloadImagesRemovesFromTheLastEntry)
{
    TraceLog log;
    loadSeries(0, 5);
    // Removal runs from the highest number down because each one shifts the images behind it.
    // Taking 2 first would turn former image 4 into number 3, and the next step would remove the
    // wrong image.
    store.UnloadImages(0, {2, 3});
    EXPECT_EQ(store.HasSerieBilder(0)->ImageCount, 3);
    expectImage(0, 1, 1, 1);
    expectImage(0, 2, 4, 1);
    expectImage(0, 3, 5, 1);
    const std::vector<std::string> messages = log.messages();
    std::vector<std::string> order;
    // The search text is also the start of "UnloadImages", so the line of the outer call is
    // collected too and heads the expected order.
    for (const std::string& m : messages)
        if (m.find("Dataman UnloadImage") != std::string::npos)
            order.push_back(m);
    EXPECT_EQ(order, (std::vector<std::string>{"[TRACE] Dataman UnloadImages (serie: 0)",
                                               "[TRACE] Dataman UnloadImage (serie: 0, image: 3)",
                                               "[TRACE] Dataman UnloadImage (serie: 0, image: 2)"}));
}

TEST_F(DataManUnload, UnloadingTheOnlyImageEmptiesTheSlotAndItsCompanion)
{
    loadSeries(4, 1);
    loadSeries(5, 2);   // the scout companion
    // With its last image gone the series itself is unloaded, and the slot after it goes along,
    // even though that one still held two images.
    store.UnloadImage(4, 1);
    EXPECT_FALSE(store.IsSeriesLoaded(4));
    EXPECT_FALSE(store.IsSeriesLoaded(5));
    EXPECT_EQ(store.SlotEntryCount(4), 0u);
    EXPECT_EQ(store.SlotEntryCount(5), 0u);
    EXPECT_EQ(store.EntryCount(), 0u);
}

TEST_F(DataManUnload, ImageNumbersOutsideTheSeriesChangeNothing)
{
    loadSeries(8, 3);
    const size_t before = store.EntryCount();
    // Valid numbers run from 1 to ImageCount, here 3. Image 0 has records but cannot be removed
    // this way, and the call on free slot 10 must not load that slot as a lookup would.
    store.UnloadImage(8, 4);
    store.UnloadImage(8, 0);
    store.UnloadImage(8, -3);
    store.UnloadImage(10, 1);   // a free slot
    EXPECT_EQ(store.HasSerieBilder(8)->ImageCount, 3);
    EXPECT_EQ(store.EntryCount(), before);
}

TEST_F(DataManUnload, UnloadSeriesFreesEverythingUnderTheSlot)
{
    loadSeries(12, 3, {2, 1, 1});
    // Entries outside the counts are planted on purpose: an unload that walked ImageCount and
    // FrameCount would leave them behind, so it has to go by what is stored under the slot.
    store.GetLeadBitmap(12, 2, 5);          // a frame beyond the frame count
    store.GetDataChange(12, 7);             // an image beyond the image count
    store.SetHDO(12, 3, HdoMarker(HDO_FAILED), true);
    loadSeries(14, 1);
    store.GetSerieBilder(12)->SeriesAnnotations.push_back(
        std::make_unique<storetest::StoredAnnotation>(AnnotationLine));
    store.GetSerieBilder(12)->OverviewMask = std::make_unique<QImage>(4, 4, QImage::Format_RGB32);
    const HGLOBAL first = store.PeekHDO(12, 1);
    const HGLOBAL second = store.PeekHDO(12, 2);
    // Putting the marker in place of image 3's handle has already given that handle back. The list
    // is cleared so that it shows the unload alone.
    storetest::library().freedDatasets.clear();
    store.UnloadSeries(12);
    EXPECT_EQ(store.SlotEntryCount(12), 0u);
    EXPECT_FALSE(store.IsSeriesLoaded(12));
    EXPECT_TRUE(store.IsSeriesLoaded(14));
    // Real handles go back to the library; the -1 marker is not a handle.
    EXPECT_EQ(storetest::library().freedDatasets, (std::vector<HGLOBAL>{first, second}));
}

TEST_F(DataManUnload, SwapSeriesReversesTheImages)
{
    loadSeries(20, 5);
    // Five images are exchanged as 1 with 5 and 2 with 4. The third has no partner, so its record
    // must stay the same object.
    const DataChange* middle = store.HasDataChange(20, 3);
    store.SwapSeries(20);
    expectImage(20, 1, 5, 1);
    expectImage(20, 2, 4, 1);
    expectImage(20, 3, 3, 1);
    expectImage(20, 4, 2, 1);
    expectImage(20, 5, 1, 1);
    EXPECT_EQ(store.HasDataChange(20, 3), middle);
    EXPECT_EQ(store.HasSerieBilder(20)->ImageCount, 5);
}

TEST_F(DataManUnload, SwapSeriesKeepsEveryImagesOwnFrames)
{
    // Partners have different frame counts, so the surplus frames must change sides too. Number 1
    // grows from one frame to five, which is 16 entries, and number 4 shrinks from five to one,
    // which is 8; a leftover frame would break expectImage's total.
    loadSeries(20, 4, {1, 2, 3, 5});
    store.SwapSeries(20);
    expectImage(20, 1, 4, 5);
    expectImage(20, 2, 3, 3);
    expectImage(20, 3, 2, 2);
    expectImage(20, 4, 1, 1);
}

TEST_F(DataManUnload, SwapSeriesOfOneImageDoesNothing)
{
    int hookCalls = 0;
    // Set before loading, so the final 0 covers loading a free slot as well as a swap that has
    // nothing to exchange.
    store.BeforeSeriesUnload = [&](int32_t) { ++hookCalls; };
    loadSeries(3, 1);
    const DataChange* only = store.HasDataChange(3, 1);
    store.SwapSeries(3);
    EXPECT_EQ(store.HasDataChange(3, 1), only);
    expectImage(3, 1, 1, 1);
    EXPECT_EQ(hookCalls, 0);
}

// The cine threads' rule: the hook runs before any record of a loaded slot
// is freed, moved or exchanged, while the records are still all there.
TEST_F(DataManUnload, HookRunsBeforeRecordsAreFreedMovedOrExchanged)
{
    std::vector<int32_t> calls;
    std::vector<size_t> entriesAtCall;
    // The hook reads the store while an operation is under way, so the entry count it records is
    // the state just before the change.
    store.BeforeSeriesUnload = [&](int32_t slot) {
        calls.push_back(slot);
        entriesAtCall.push_back(store.SlotEntryCount(slot));
    };
    loadSeries(2, 3);   // AllocSeries of a free slot: no call
    EXPECT_TRUE(calls.empty());
    const size_t full = store.SlotEntryCount(2);

    store.SwapSeries(2);
    store.UnloadImage(2, 1);
    store.AllocSeries(2, 4);   // reallocating a loaded slot unloads it first
    store.UnloadSeries(2);
    store.UnloadSeries(2);     // nothing left: no call
    // One call each for the swap, the single image, the reallocation and the unload of the loaded
    // slot.
    EXPECT_EQ(calls, (std::vector<int32_t>{2, 2, 2, 2}));
    EXPECT_EQ(entriesAtCall[0], full);
    // The swap neither added nor dropped entries, so UnloadImage's call still finds the full
    // number. Later calls are not compared, as an image is gone by then.
    EXPECT_EQ(entriesAtCall[1], full);
}

TEST_F(DataManUnload, ExceptionsAreLoggedAndTheOperationReturns)
{
    TraceLog log;
    loadSeries(2, 2);
    // Three kinds of exception are tried, one per operation: the program's own type, a standard
    // one and a plain int. The first two are logged with their text, while the int has none to
    // show. An exception that escaped the store would end this test here.
    store.BeforeSeriesUnload = [](int32_t) { throw QVException("cine thread would not stop"); };
    store.UnloadSeries(2);
    store.BeforeSeriesUnload = [](int32_t) { throw std::runtime_error("viewer gone"); };
    store.SwapSeries(2);
    store.BeforeSeriesUnload = [](int32_t) { throw 42; };
    store.UnloadImage(2, 1);
    EXPECT_EQ(log.countContaining("[ERROR] Dataman UnloadSeries exception: cine thread would not stop"), 1u)
        << log.text();
    EXPECT_TRUE(log.has("[ERROR] Dataman SwapSeries exception: viewer gone")) << log.text();
    EXPECT_TRUE(log.has("[ERROR] Dataman UnloadImage exception")) << log.text();
    // Nothing was freed: the hook comes first.
    EXPECT_TRUE(store.IsSeriesLoaded(2));
    // The count is lowered after the hook, so a hook that throws leaves records and count in
    // agreement and the series can still be used.
    EXPECT_EQ(store.HasSerieBilder(2)->ImageCount, 2);
    // The throwing hook is taken out before the fixture is torn down.
    store.BeforeSeriesUnload = nullptr;
}

} // namespace

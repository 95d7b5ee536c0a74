/*
 * Exercises a cache that takes decoded objects over from a store's images and finds them again by
 * file name. The tests load series, pass their slots to CheckIfWeCanCache, and then look at both
 * sides: what PeekHDO still finds in the store and what getHDOfromCache gives back. Normally the
 * handle itself moves into the cache; with memoryExtension on, the image keeps its handle and the
 * cache holds a copy in pages that the ledger counts. A closing table checks how
 * FreeCachedDicomObjects treats the objects kept in the change records.
 */
#include "DecodedObjectCache.h"
#include "ImageStoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using storetest::bytesOf;
using storetest::fakeObject;
using storetest::library;
using storetest::patternBlock;
using storetest::StoreFixture;
using storetest::TraceLog;

class ObjectCache : public StoreFixture
{
protected:
    // The callback reads the member at each call, so a test can still switch cacheMammos after the
    // fixture is built.
    ObjectCache() { cache.CacheMammos = [this] { return cacheMammos; }; }

    // Series in slots 0, 2, 4, ... each of one image with its own file name.
    std::vector<int32_t> loadShown(int32_t count)
    {
        std::vector<int32_t> shown;
        for (int32_t n = 0; n < count; ++n) {
            const int32_t slot = 2 * n;
            loadSeries(slot, 1);
            // The cache keeps one entry per file name, so without distinct names a count of
            // several entries could not be reached.
            store.GetDATA(slot, 1)->SetName("/study/mammo" + std::to_string(n) + ".dcm");
            shown.push_back(slot);
        }
        return shown;
    }

    bool cacheMammos = true;
    DecodedObjectCache cache{store};
};

TEST_F(ObjectCache, HoldsAtMostThirteenObjects)
{
    TraceLog log;
    const std::vector<int32_t> shown = loadShown(16);
    cache.CheckIfWeCanCache(shown);
    EXPECT_EQ(cache.Count(), DecodedObjectCache::MAX_ENTRIES);
    // The cached images gave their handles to the cache and kept their bitmaps.
    for (size_t n = 0; n < shown.size(); ++n) {
        // The first thirteen in list order win, slots 0 to 24. Slots 26, 28 and 30 find the cache
        // full and keep their handles; no earlier entry is pushed out for them.
        if (n < 13)
            EXPECT_EQ(store.PeekHDO(shown[n], 1), nullptr) << n;
        else
            EXPECT_TRUE(IsRealHdo(store.PeekHDO(shown[n], 1))) << n;
        EXPECT_NE(store.GetLeadBitmap(shown[n], 1, 0)->Width, 0);
    }
    EXPECT_TRUE(log.has("[TRACE] CheckIfWeCanCache"));
    // Each of the 16 images is checked although only 13 are added, so a full cache does not end
    // the pass early.
    EXPECT_EQ(log.countContaining("[TRACE] addtoHDOCache check (file:/study/mammo"), 16u);
    EXPECT_EQ(log.countContaining("[TRACE] addtoHDOCache add (file:/study/mammo"), 13u);
}

TEST_F(ObjectCache, AnErasedEntryIsReturnedOnce)
{
    loadShown(1);
    const HGLOBAL handle = store.PeekHDO(0, 1);
    // Copied before caching, so that the contents can be compared after the handle has been
    // through the cache.
    const std::vector<unsigned char> bytes = bytesOf(handle);
    cache.CheckIfWeCanCache({0});
    // Without erase the entry stays.
    EXPECT_EQ(cache.getHDOfromCache("/study/mammo0.dcm", false), handle);
    EXPECT_EQ(cache.getHDOfromCache("/study/mammo0.dcm", true), handle);
    EXPECT_EQ(cache.getHDOfromCache("/study/mammo0.dcm", true), nullptr);
    EXPECT_EQ(cache.Count(), 0u);
    // Reading the block after its entry is gone shows that erasing passes the memory on to the
    // caller instead of freeing it.
    EXPECT_EQ(bytesOf(handle), bytes);
    GlobalFree(handle);   // the caller's now
    EXPECT_EQ(cache.getHDOfromCache("/study/other.dcm", true), nullptr);
}

TEST_F(ObjectCache, CacheMammosZeroCachesNothing)
{
    cacheMammos = false;
    loadShown(3);
    cache.CheckIfWeCanCache({0, 2, 4});
    EXPECT_EQ(cache.Count(), 0u);
    // A refused image loses nothing: its handle stays in the store.
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
    EXPECT_EQ(cache.getHDOfromCache("/study/mammo0.dcm", true), nullptr);
}

TEST_F(ObjectCache, OneEntryPerFileName)
{
    loadShown(2);
    // Both images now share a name. Slot 0 comes first in the list and gets the entry; slot 2
    // neither replaces it nor loses its own handle.
    store.GetDATA(2, 1)->SetName("/study/mammo0.dcm");
    cache.CheckIfWeCanCache({0, 2});
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(store.PeekHDO(0, 1), nullptr);
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(2, 1)));
}

TEST_F(ObjectCache, MarkersAndFreeSlotsAreNotCached)
{
    loadShown(2);
    store.SetHDO(0, 1, HdoMarker(HDO_FAILED), true);
    // Slot 0 holds a marker instead of memory, and slots 10 and 999 were not loaded. The call has
    // to pass over all three.
    cache.CheckIfWeCanCache({0, 10, 999});
    cache.addtoHDOCache("x", nullptr, 1, 2);
    EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(ObjectCache, WithMemoryExtensionTheImageKeepsItsHandle)
{
    // Must be set before CheckIfWeCanCache, which then copies into pages instead of moving the
    // handle.
    memoryExtension = true;
    loadShown(1);
    const HGLOBAL handle = store.PeekHDO(0, 1);
    cache.CheckIfWeCanCache({0});
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(store.PeekHDO(0, 1), handle);
    EXPECT_EQ(ledger.livePageArrays(), 1u);
    // Taking the copy uses up its pages, so the entry goes even without erase.
    const HGLOBAL copy = cache.getHDOfromCache("/study/mammo0.dcm", false);
    ASSERT_TRUE(IsRealHdo(copy));
    EXPECT_NE(copy, handle);
    EXPECT_EQ(bytesOf(copy), bytesOf(handle));
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(ledger.live(), 0u);
    EXPECT_EQ(cache.getHDOfromCache("/study/mammo0.dcm", false), nullptr);
    // The copy is a separate block owned by the test, while the image's handle stays with the
    // store.
    GlobalFree(copy);
}

TEST_F(ObjectCache, AFailedTakeKeepsOrDropsThePagesAsAsked)
{
    memoryExtension = true;
    loadShown(2);
    cache.CheckIfWeCanCache({0, 2});
    // Adding one to the calls made so far makes the very next reserve fail, however many came
    // before.
    ledger.failNth("reserve", ledger.calls("reserve") + 1);
    EXPECT_EQ(cache.getHDOfromCache("/study/mammo0.dcm", false), nullptr);
    // Without erase a failed take leaves both entries, so it can be tried again. With erase,
    // below, the entry and its pages go even though no handle came back.
    EXPECT_EQ(cache.Count(), 2u);
    ledger.failNth("reserve", ledger.calls("reserve") + 1);
    EXPECT_EQ(cache.getHDOfromCache("/study/mammo1.dcm", true), nullptr);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(ledger.livePageArrays(), 1u);
    ledger.noFailures();
    // The pages that survived the first failure still yield the full contents.
    const HGLOBAL copy = cache.getHDOfromCache("/study/mammo0.dcm", true);
    EXPECT_EQ(bytesOf(copy), bytesOf(store.PeekHDO(0, 1)));
    GlobalFree(copy);
}

TEST_F(ObjectCache, ClearFreesEverything)
{
    TraceLog log;
    loadShown(2);
    const HGLOBAL first = store.PeekHDO(0, 1);
    const HGLOBAL second = store.PeekHDO(2, 1);
    cache.CheckIfWeCanCache({0, 2});
    // Emptied so that the list afterwards holds just what clearHDOCache frees. The comparison
    // includes the order: slot 0's handle, then slot 2's.
    library().freedDatasets.clear();
    cache.clearHDOCache();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(library().freedDatasets, (std::vector<HGLOBAL>{first, second}));
    EXPECT_TRUE(log.has("[TRACE] clearHDOCache"));

    memoryExtension = true;
    // The first caching took this image's handle, so it needs a new block before there is anything
    // to cache again.
    store.SetHDO(0, 1, patternBlock(100, 1), true);
    cache.CheckIfWeCanCache({0});
    EXPECT_EQ(ledger.livePageArrays(), 1u);
    cache.clearHDOCache();
    EXPECT_EQ(ledger.live(), 0u);
}

TEST(ObjectCacheClone, CopiesRealHandlesOnly)
{
    TraceLog log;
    EXPECT_EQ(DecodedObjectCache::cloneHDO(nullptr), nullptr);
    EXPECT_EQ(DecodedObjectCache::cloneHDO(HdoMarker(HDO_FAILED)), nullptr);
    EXPECT_EQ(DecodedObjectCache::cloneHDO(HdoMarker(HDO_OUTSOURCED)), nullptr);
    EXPECT_EQ(DecodedObjectCache::cloneHDO(HdoMarker(HDO_NO_CONTENT)), nullptr);
    HGLOBAL source = patternBlock(777, 5);
    HGLOBAL copy = DecodedObjectCache::cloneHDO(source);
    ASSERT_TRUE(IsRealHdo(copy));
    EXPECT_NE(copy, source);
    EXPECT_EQ(GlobalSize(copy), 777u);
    EXPECT_EQ(bytesOf(copy), bytesOf(source));
    // Both blocks are unlocked again.
    EXPECT_FALSE(GlobalUnlock(source));
    EXPECT_FALSE(GlobalUnlock(copy));
    GlobalFree(copy);
    GlobalFree(source);
    // Four refused handles and one real one make five: the trace is written for refused handles
    // too.
    EXPECT_EQ(log.countContaining("[TRACE] cloneHDO (handle:"), 5u);
}

// One row of the table: the two keep settings and the deletions expected over two images. At most
// one file format can go, because image 2's kept format is also its display format.
struct KeepCase
{
    bool keepDataset;
    bool keepImage;
    size_t formatsFreed;
    size_t imagesFreed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeepCase.
void PrintTo(const KeepCase& c, std::ostream* os)
{
    *os << "keep dataset " << c.keepDataset << ", keep image " << c.keepImage;
}

class FreeKeptObjects : public StoreFixture, public ::testing::WithParamInterface<KeepCase>
{
};

TEST_P(FreeKeptObjects, FollowTheKeepSettings)
{
    const KeepCase c = GetParam();
    memoryExtension = true;
    loadSeries(0, 2);
    for (int32_t image = 1; image <= 2; ++image) {
        DataChange* change = store.GetDataChange(0, image);
        // The number identifies the fake: image 1 gets 11, 21 and 31. Asking for 12 again below
        // yields the pointer that image 2 already displays.
        change->DisplayFileFormat = fakeObject<DcmFileFormat>(10 + image);
        change->KeptFileFormat = fakeObject<DcmFileFormat>(20 + image);
        change->KeptImage = fakeObject<ZvDecodedImage>(30 + image);
    }
    // The kept object of image 2 is its display object: never freed here.
    store.GetDataChange(0, 2)->KeptFileFormat = fakeObject<DcmFileFormat>(12);

    FreeCachedDicomObjects(store, c.keepDataset, c.keepImage);

    EXPECT_EQ(library().deletedFileFormats.size(), c.formatsFreed);
    EXPECT_EQ(library().deletedImages.size(), c.imagesFreed);
    // The record's pointer must be cleared exactly when its object was deleted, or it would
    // dangle.
    EXPECT_EQ(store.GetDataChange(0, 1)->KeptFileFormat == nullptr, c.formatsFreed == 1);
    EXPECT_EQ(store.GetDataChange(0, 2)->KeptFileFormat, fakeObject<DcmFileFormat>(12));
    EXPECT_EQ(store.GetDataChange(0, 1)->KeptImage == nullptr, c.imagesFreed == 2);
    // The sweep runs in every case.
    EXPECT_EQ(store.PeekHDO(0, 1), HdoMarker(HDO_OUTSOURCED));
    // Leave nothing for the record's own give-back to count twice.
    for (int32_t image = 1; image <= 2; ++image) {
        DataChange* change = store.GetDataChange(0, image);
        change->DisplayFileFormat = change->KeptFileFormat = nullptr;
        change->KeptImage = nullptr;
    }
}

// All four combinations, showing that each setting governs its own kind of object and leaves the
// other alone.
INSTANTIATE_TEST_SUITE_P(Table, FreeKeptObjects,
                         ::testing::Values(KeepCase{false, false, 1, 2}, KeepCase{true, false, 0, 2},
                                           KeepCase{false, true, 1, 0}, KeepCase{true, true, 0, 0}));

} // namespace

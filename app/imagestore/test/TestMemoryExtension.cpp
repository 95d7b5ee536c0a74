#include "ImageStoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using storetest::bytesOf;
using storetest::DebugCapture;
using storetest::library;
using storetest::patternBlock;
using storetest::StoreFixture;
using storetest::TraceLog;

class MemoryExtension : public StoreFixture
{
protected:
    MemoryExtension() { memoryExtension = true; }

    // Loads a series and keeps a copy of each image's bytes.
    void load(int32_t slot, int32_t count, const std::vector<int32_t>& frames = {})
    {
        loadSeries(slot, count, frames);
        for (int32_t i = 1; i <= count; ++i)
            original[{slot, i}] = bytesOf(store.PeekHDO(slot, i));
    }

    const std::vector<unsigned char>& originalOf(int32_t slot, int32_t image) { return original[{slot, image}]; }

    std::map<std::pair<int32_t, int32_t>, std::vector<unsigned char>> original;
};

TEST_F(MemoryExtension, MoveOutThenRestoreGivesIdenticalBytes)
{
    TraceLog log;
    load(2, 3);
    // A block of many pages, not a whole number of them.
    HGLOBAL big = patternBlock(3 * SystemPageSize() + 17, 9);
    const std::vector<unsigned char> bigBytes = bytesOf(big);
    store.SetHDO(2, 3, big, true);
    const HGLOBAL before = store.PeekHDO(2, 3);
    library().freedDatasets.clear();

    store.OutsourceImage(2, 3, 0);

    EXPECT_EQ(store.PeekHDO(2, 3), HdoMarker(HDO_OUTSOURCED));
    ASSERT_NE(store.PeekOutSourceParams(2, 3), nullptr);
    EXPECT_EQ(store.PeekOutSourceParams(2, 3)->PageCount, 4u);
    EXPECT_EQ(ledger.live(), 1u);   // the pages, unmapped; the window is gone
    // The library was told twice: before the move and when the block was freed.
    EXPECT_EQ(library().freedDatasets, (std::vector<HGLOBAL>{before, before}));
    // The other records of the image stay.
    EXPECT_NE(store.HasDataChange(2, 3), nullptr);
    EXPECT_EQ(store.GetLeadBitmap(2, 3, 0)->Width, 300);

    const HGLOBAL back = store.GetHDO(2, 3);
    ASSERT_TRUE(IsRealHdo(back));
    EXPECT_EQ(bytesOf(back), bigBytes);
    EXPECT_EQ(store.PeekHDO(2, 3), back);
    EXPECT_EQ(store.PeekOutSourceParams(2, 3), nullptr);
    EXPECT_EQ(ledger.live(), 0u);
    // A second access gives the same handle without copying.
    const int remaps = ledger.calls("mremap");
    EXPECT_EQ(store.GetHDO(2, 3), back);
    EXPECT_EQ(ledger.calls("mremap"), remaps);
    EXPECT_TRUE(log.has("[TRACE] RAM outsource (serie: 2 image:3 frame:0)"));
    EXPECT_TRUE(log.has("[TRACE] RAM restore (serie: 2 image:3 frame:0)"));
}

TEST_F(MemoryExtension, SweepMovesSingleFrameImagesOfSeriesThatNoReconstructionReads)
{
    load(0, 3, {1, 3, 1});
    load(2, 2);
    load(4, 1);
    SerieBilder* mpr = store.GetSerieBilder(4);
    mpr->IsReconstructed = true;
    mpr->SourceSeries = 2;
    store.SetHDO(0, 3, HdoMarker(HDO_FAILED), true);

    store.checkForOutsourcing();

    EXPECT_EQ(store.PeekHDO(0, 1), HdoMarker(HDO_OUTSOURCED));
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(0, 2)));   // three frames: never moved
    EXPECT_EQ(store.PeekHDO(0, 3), HdoMarker(HDO_FAILED));
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(2, 1)));   // the reconstruction's source
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(2, 2)));
    EXPECT_EQ(store.PeekHDO(4, 1), HdoMarker(HDO_OUTSOURCED));
    EXPECT_EQ(bytesOf(store.GetHDO(0, 1)), originalOf(0, 1));
    EXPECT_EQ(bytesOf(store.GetHDO(4, 1)), originalOf(4, 1));
}

TEST_F(MemoryExtension, OffMeansNothingIsEverMoved)
{
    TraceLog log;
    memoryExtension = false;
    load(0, 2);
    store.checkForOutsourcing();
    store.OutsourceImage(0, 1, 0);
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(0, 2)));
    EXPECT_EQ(ledger.calls("page array"), 0);
    EXPECT_TRUE(log.has("[TRACE] checkForOutsourcing"));
}

TEST_F(MemoryExtension, OnlyFrameZeroOfAnImageWithAHandleIsMoved)
{
    DebugCapture debug;
    load(0, 2);
    store.OutsourceImage(0, 1, 1);
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
    EXPECT_TRUE(debug.texts.empty());

    store.SetHDO(0, 2, HdoMarker(HDO_FAILED), true);
    store.OutsourceImage(0, 2, 0);
    store.OutsourceImage(0, 3, 0);   // no entry at all
    EXPECT_EQ(store.PeekHDO(0, 2), HdoMarker(HDO_FAILED));
    EXPECT_EQ(debug.texts, (std::vector<std::string>(2, "Outsource Error:  no hDO or already outsourced")));
    store.OutsourceImage(0, 1, 0);
    store.OutsourceImage(0, 1, 0);   // already out
    EXPECT_EQ(debug.texts.size(), 3u);
}

TEST_F(MemoryExtension, UnloadingAMovedImageGivesItsPagesBack)
{
    load(6, 3);
    store.OutsourceImage(6, 2, 0);
    store.OutsourceImage(6, 3, 0);
    EXPECT_EQ(ledger.livePageArrays(), 2u);
    // The gap closes over image 2; image 3 moves down with its pages.
    store.UnloadImage(6, 2);
    EXPECT_EQ(ledger.livePageArrays(), 1u);
    EXPECT_EQ(store.PeekHDO(6, 2), HdoMarker(HDO_OUTSOURCED));
    EXPECT_EQ(bytesOf(store.GetHDO(6, 2)), originalOf(6, 3));
    store.OutsourceImage(6, 1, 0);
    store.UnloadSeries(6);
    EXPECT_EQ(ledger.live(), 0u);
    EXPECT_EQ(store.EntryCount(), 0u);
}

TEST_F(MemoryExtension, SwapCarriesAMovedImageThatCannotComeBack)
{
    load(8, 2);
    store.OutsourceImage(8, 1, 0);
    ledger.failNth("reserve", ledger.calls("reserve") + 1);   // the restore inside the swap fails
    store.SwapSeries(8);
    ledger.noFailures();
    EXPECT_EQ(store.PeekHDO(8, 2), HdoMarker(HDO_OUTSOURCED));
    EXPECT_EQ(bytesOf(store.GetHDO(8, 2)), originalOf(8, 1));
    EXPECT_EQ(bytesOf(store.GetHDO(8, 1)), originalOf(8, 2));
}

TEST_F(MemoryExtension, SwapBringsMovedImagesBack)
{
    load(8, 3);
    store.checkForOutsourcing();
    store.SwapSeries(8);
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(8, 1)));
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(8, 3)));
    EXPECT_EQ(store.PeekHDO(8, 2), HdoMarker(HDO_OUTSOURCED));   // the middle image is not exchanged
    EXPECT_EQ(bytesOf(store.GetHDO(8, 1)), originalOf(8, 3));
    EXPECT_EQ(bytesOf(store.GetHDO(8, 3)), originalOf(8, 1));
}

// ---- a move that fails at each step: its ERROR line, then its debugger
// text; the image keeps its handle and nothing obtained is kept.

struct MoveFailure
{
    const char* kind;
    int nth;
    const char* logText;
    const char* debugText;
    size_t keptRegions;   // a window whose release failed cannot be given back
};

void PrintTo(const MoveFailure& c, std::ostream* os) { *os << c.kind << " #" << c.nth; }

class MemoryExtensionMoveFailure : public MemoryExtension, public ::testing::WithParamInterface<MoveFailure>
{
};

TEST_P(MemoryExtensionMoveFailure, LeavesTheImageInMemory)
{
    const MoveFailure c = GetParam();
    TraceLog log;
    DebugCapture debug;
    load(0, 1);
    const HGLOBAL handle = store.PeekHDO(0, 1);
    library().freedDatasets.clear();
    ledger.failNth(c.kind, c.nth);

    store.OutsourceImage(0, 1, 0);

    EXPECT_EQ(store.PeekHDO(0, 1), handle);
    EXPECT_EQ(bytesOf(handle), originalOf(0, 1));
    EXPECT_EQ(store.PeekOutSourceParams(0, 1), nullptr);
    EXPECT_TRUE(library().freedDatasets.empty());
    EXPECT_EQ(ledger.live(), c.keptRegions);
    EXPECT_EQ(ledger.livePageArrays(), 0u);
    EXPECT_TRUE(log.has(std::string("[ERROR] ") + c.logText)) << log.text();
    EXPECT_EQ(debug.texts, std::vector<std::string>{c.debugText});
    // The log line comes before the debugger text: both exist once.
    EXPECT_EQ(log.countContaining(c.logText), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MemoryExtensionMoveFailure,
    ::testing::Values(
        MoveFailure{"page array", 1, "Outsource Error: AllocateUserPhysicalPages",
                    "Outsource Error:  AllocateUserPhysicalPages ", 0},
        MoveFailure{"mprotect", 1, "Outsource Error: AllocateUserPhysicalPages",
                    "Outsource Error:  AllocateUserPhysicalPages ", 0},
        MoveFailure{"mprotect", 2, "Outsource Error: AllocateUserPhysicalPages",
                    "Outsource Error:  AllocateUserPhysicalPages ", 0},
        // The kernel runs out part way through obtaining the pages.
        MoveFailure{"populate", 1, "Outsource Error: Too less pages", "Outsource Error:  Too less pages ", 0},
        MoveFailure{"reserve", 1, "Outsource Error: VirtualAlloc", "Outsource Error:  VirtualAlloc ", 0},
        MoveFailure{"mremap", 1, "Outsource Error: MapUserPhysicalPages", "Outsource Error:  MapUserPhysicalPages ", 0},
        MoveFailure{"mprotect", 3, "Outsource Error: MapUserPhysicalPages", "Outsource Error:  MapUserPhysicalPages ", 0},
        MoveFailure{"fixed", 1, "Outsource Error: MapUserPhysicalPages (unmap)",
                    "Outsource Error:  MapUserPhysicalPages (unmap)", 0},
        MoveFailure{"unmap window", 1, "Outsource Error: VirtualFree", "Outsource Error:  VirtualFree ", 1}));

TEST_F(MemoryExtension, AnEmptyBlockIsNotMoved)
{
    TraceLog log;
    DebugCapture debug;
    store.GetDataChange(0, 1);
    store.SetHDO(0, 1, GlobalAlloc(GMEM_MOVEABLE, 0), true);
    store.OutsourceImage(0, 1, 0);
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
    EXPECT_TRUE(log.has("[ERROR] Outsource Error: SizeOutsourced==0"));
    EXPECT_EQ(debug.texts, std::vector<std::string>{"Outsource Error:  HDO size==0 "});
}

// ---- a restore that fails at each step: -2 and the record stay, nothing
// new is kept, and a later access brings the same bytes back.

struct RestoreFailure
{
    const char* kind;
    int nth;
    const char* logText;
    size_t stuck;   // a window whose release failed stays
};

void PrintTo(const RestoreFailure& c, std::ostream* os) { *os << c.kind << " #" << c.nth; }

class MemoryExtensionRestoreFailure : public MemoryExtension, public ::testing::WithParamInterface<RestoreFailure>
{
};

TEST_P(MemoryExtensionRestoreFailure, KeepsTheImageMovedForALaterTry)
{
    const RestoreFailure c = GetParam();
    TraceLog log;
    load(0, 1);
    store.OutsourceImage(0, 1, 0);
    const OutSourceParams* record = store.PeekOutSourceParams(0, 1);
    ASSERT_NE(record, nullptr);
    ledger.failNth(c.kind, ledger.calls(c.kind) + c.nth);

    EXPECT_EQ(store.GetHDO(0, 1), nullptr);

    EXPECT_EQ(store.PeekHDO(0, 1), HdoMarker(HDO_OUTSOURCED));
    EXPECT_EQ(store.PeekOutSourceParams(0, 1), record);
    EXPECT_EQ(ledger.live(), 1u + c.stuck);   // the pages (and a window that could not go)
    EXPECT_EQ(ledger.livePageArrays(), 1u);
    EXPECT_TRUE(log.has(std::string("[ERROR] ") + c.logText)) << log.text();

    ledger.noFailures();
    const HGLOBAL back = store.GetHDO(0, 1);
    ASSERT_TRUE(IsRealHdo(back));
    EXPECT_EQ(bytesOf(back), originalOf(0, 1));
    EXPECT_EQ(ledger.live(), c.stuck);
}

INSTANTIATE_TEST_SUITE_P(Steps, MemoryExtensionRestoreFailure,
                         ::testing::Values(RestoreFailure{"reserve", 1, "Restore Error: VirtualAlloc", 0},
                                           RestoreFailure{"mremap", 1, "Restore Error: MapUserPhysicalPages", 0},
                                           RestoreFailure{"mprotect", 1, "Restore Error: MapUserPhysicalPages", 0},
                                           RestoreFailure{"fixed", 1, "Restore Error: MapUserPhysicalPages (unmap)", 0},
                                           RestoreFailure{"unmap window", 1, "Restore Error: VirtualFree", 1},
                                           RestoreFailure{"remove", 1, "Restore Error: FreeUserPhysicalPages", 0}));

// Once the pages are given back the new block is the object's only copy:
// failing to remove the page array after that must not lose the object.
TEST_F(MemoryExtension, RestoreKeepsTheObjectWhenOnlyThePageArrayStays)
{
    TraceLog log;
    load(0, 1);
    store.OutsourceImage(0, 1, 0);
    ledger.failNth("unmap page array", ledger.calls("unmap page array") + 1);
    const HGLOBAL back = store.GetHDO(0, 1);
    ASSERT_TRUE(IsRealHdo(back));
    EXPECT_EQ(bytesOf(back), originalOf(0, 1));
    EXPECT_EQ(store.PeekOutSourceParams(0, 1), nullptr);
    EXPECT_TRUE(log.has("[ERROR] Restore Error: HeapFree"));
}

TEST_F(MemoryExtension, PageSizesAreRoundedUp)
{
    const size_t page = SystemPageSize();
    EXPECT_EQ(PagesFor(1), 1u);
    EXPECT_EQ(PagesFor(page), 1u);
    EXPECT_EQ(PagesFor(page + 1), 2u);
    EXPECT_EQ(PagesFor(0), 0u);
}

} // namespace

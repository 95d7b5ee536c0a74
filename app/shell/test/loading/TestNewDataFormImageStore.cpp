// The controller form's operations that go with the image store.

#include "../../../imagestore/test/ImageStoreTestSupport.h"
#include "ReadingTestSupport.h"

#include "DecodedObjectCache.h"
#include "ImageStoreState.h"
#include "ScanlineReset.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using devodirtest::ScopedEnv;
using devodirtest::TempFolder;
using storetest::patternBlock;
using storetest::TraceLog;

using readingtest::application;

// A controller form over a store of its own, in folders of its own; the
// calls into later subsystems are recorded.
class ImageStoreForm : public ::testing::Test
{
protected:
    // The form talks to its surroundings through replaceable calls; the fixture fills them with
    // recorders, so a test can compare the exact order of notifications in `calls`.
    ImageStoreForm()
        : config("devodir-imagestore"), temp("devodir-imagestore"), runtime("devodir-imagestore"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        application();
        entries = storetest::RecordingEntries();
        store.SetImagingEntries(&entries);
        DataMan = &store;
        form = std::make_unique<TNEWDATAFORM>();
        // `shown` and `printed` are read when the form asks, so a test sets them after
        // construction and before the operation it checks.
        form->ViewerSeriesSlotsCall = [this](bool visibleOnly) {
            calls.push_back(visibleOnly ? "ViewerSeriesSlots(visible)" : "ViewerSeriesSlots(all)");
            return shown;
        };
        form->PrintPagesKeepSeriesCall = [this](int32_t slot) { return printed.count(slot) != 0; };
        form->OnSeriesReleasedCall = [this](TItemData* item) {
            // Item data are made-up addresses, so the recorders write them as decimal numbers and
            // never follow them.
            calls.push_back("OnSeriesReleased(" + std::to_string(reinterpret_cast<intptr_t>(item)) + ")");
        };
        form->OnItemReleasedCall = [this](TItemData* item) {
            calls.push_back("OnItemReleased(" + std::to_string(reinterpret_cast<intptr_t>(item)) + ")");
        };
        form->ResetScanlineParamsCall = [this] { calls.push_back("ResetScanlineParams"); };
        // Start values that differ from -1, so a test can tell that a release has reset them.
        LastActiveSeries = 0;
        LastActiveImage = 1;
    }
    ~ImageStoreForm() override
    {
        // The form goes first, while the global store pointer is still valid; the store itself is
        // a member and outlives this body.
        form.reset();
        DataMan = nullptr;
    }

    // A series of `count` images whose item data is the (fake) address `item`.
    void load(int32_t slot, int32_t count, intptr_t item = 0)
    {
        // Images count from 1. Each gets its own position as scan number, which shows after a
        // removal which image has moved to which place, and a raised request, which shows whether
        // a release has cleared it.
        store.AllocSeries(slot, count);
        SerieBilder* series = store.GetSerieBilder(slot);
        series->ImageCount = count;
        series->ItemData = reinterpret_cast<TItemData*>(item);
        for (int32_t i = 1; i <= count; ++i) {
            store.GetDataChange(slot, i)->ScanImageNumber = i;
            store.GetDataChange(slot, i)->Requested = true;
        }
    }

    // The order of these members matters: the folders exist before the environment points to them,
    // and both are in place before the store and the form are built. Destruction runs the other
    // way round.
    TempFolder config;
    TempFolder temp;
    TempFolder runtime;
    ScopedEnv configEnv;
    ScopedEnv tempEnv;
    ScopedEnv runtimeEnv;
    TImagingEntries entries;
    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::vector<int32_t> shown;
    std::set<int32_t> printed;
    std::vector<std::string> calls;
};

TEST_F(ImageStoreForm, SlotAndImageGuards)
{
    load(998, 2);
    // Slot 999 is allocated and has an image count, yet it must not pass as loaded: 998 is the
    // last slot the guard accepts.
    store.AllocSeries(999, 1);
    store.GetSerieBilder(999)->ImageCount = 1;
    EXPECT_TRUE(form->IsSeriesLoaded(998));
    EXPECT_FALSE(form->IsSeriesLoaded(999));
    EXPECT_FALSE(form->IsSeriesLoaded(-1));
    EXPECT_TRUE(form->IsImageLoaded(998, 1));
    EXPECT_FALSE(form->IsImageLoaded(998, 0));
    EXPECT_FALSE(form->IsImageLoaded(998, 4999));
    // Without a store the question is answered with no instead of following the null pointer. The
    // store is put back for the rest of the fixture.
    form->Context.Store = nullptr;
    EXPECT_FALSE(form->IsSeriesLoaded(998));
    form->Context.Store = &store;
}

TEST_F(ImageStoreForm, ReleaseSeriesUnloadsAndTellsTheNavigator)
{
    load(2, 3, 0x1234);
    load(4, 2);
    load(6, 2);
    // 999 is no usable slot; it stands in the list to show that the release skips it and still
    // handles slot 4.
    shown = {4, 999};
    form->ReleaseSeries(2);
    EXPECT_FALSE(store.IsSeriesLoaded(2));
    // The last active series was 0, not the released 2, and is reset all the same.
    EXPECT_EQ(LastActiveSeries, -1);
    EXPECT_EQ(LastActiveImage, -1);
    // The shown series have their requests cleared, the others keep them.
    EXPECT_FALSE(store.HasDataChange(4, 1)->Requested);
    EXPECT_FALSE(store.HasDataChange(4, 2)->Requested);
    EXPECT_TRUE(store.HasDataChange(6, 1)->Requested);
    // The shown slots are asked for before the navigator hears of the release. 4660 is 0x1234, the
    // item data given to slot 2.
    EXPECT_EQ(calls, (std::vector<std::string>{"ViewerSeriesSlots(all)", "OnSeriesReleased(4660)"}));
    calls.clear();
    form->ReleaseSeries(2);   // not loaded: nothing
    EXPECT_TRUE(calls.empty());
}

TEST_F(ImageStoreForm, ReleaseUnprintedSeriesKeepsWhatAPrintPageShows)
{
    load(0, 1, 10);
    load(1, 1, 11);
    load(2, 1, 12);
    printed = {2};
    // Another made-up address; the release only has to set the pointer to null.
    LastOpenedTreeItem = reinterpret_cast<TElTreeItem*>(0x99);
    form->ReleaseUnprintedSeries();
    EXPECT_FALSE(store.IsSeriesLoaded(0));
    EXPECT_FALSE(store.IsSeriesLoaded(1));
    EXPECT_TRUE(store.IsSeriesLoaded(2));
    EXPECT_EQ(LastOpenedTreeItem, nullptr);
    EXPECT_EQ(LastActiveSeries, -1);
    EXPECT_EQ(LastActiveImage, -1);
    // Slots are handled in rising order. Each released one gives a query, two series notices and
    // one item notice with its item data; slot 2, which a print page holds, leaves no trace. The
    // scan-line reset comes once, after the last slot.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "ViewerSeriesSlots(all)", "OnSeriesReleased(10)", "OnSeriesReleased(10)", "OnItemReleased(10)",
                         "ViewerSeriesSlots(all)", "OnSeriesReleased(11)", "OnSeriesReleased(11)", "OnItemReleased(11)",
                         "ResetScanlineParams"}));
}

// The scan-line records the store's reset clears are the form's paint scratch.
TEST_F(ImageStoreForm, TheStoreResetsTheScanLineRecords)
{
    form->PaintScratch.ScanlineParams.Source.X1 = 5;
    form->PaintScratch.ScanlineParams.Target.BitmapWidth = 5;
    form->PaintScratch.RotationState.Rotation = 90;
    // The free function gets no form as an argument, yet it has to reach the records inside this
    // one.
    ResetScanlineParams();
    EXPECT_EQ(0, form->PaintScratch.ScanlineParams.Source.X1);
    EXPECT_EQ(0, form->PaintScratch.ScanlineParams.Target.BitmapWidth);
    EXPECT_EQ(0, form->PaintScratch.RotationState.Rotation);
}

TEST_F(ImageStoreForm, RemoveLoadedImageActivatesTheNextOrThePrevious)
{
    load(4, 4);
    // Scan numbers 1 2 3 4 become 1 3 4: the images behind the removed one move up, so position 2
    // now holds number 3 and becomes the active image.
    form->RemoveLoadedImage(4, 2);
    EXPECT_EQ(store.HasSerieBilder(4)->ImageCount, 3);
    EXPECT_EQ(store.HasDataChange(4, 2)->ScanImageNumber, 3);
    EXPECT_TRUE(store.HasDataChange(4, 2)->ActiveImage);
    EXPECT_EQ(LastActiveImage, 2);
    form->RemoveLoadedImage(4, 3);   // the last one: the one before it
    EXPECT_TRUE(store.HasDataChange(4, 2)->ActiveImage);
    EXPECT_EQ(LastActiveImage, 2);
    EXPECT_EQ(store.HasSerieBilder(4)->ImageCount, 2);

    load(8, 1);
    LastActiveImage = 7;
    // Removing the only image unloads the whole series. No neighbour is left to activate, so the
    // last active image keeps its 7.
    form->RemoveLoadedImage(8, 1);
    EXPECT_FALSE(store.IsSeriesLoaded(8));
    EXPECT_EQ(LastActiveImage, 7);
    form->RemoveLoadedImage(4, 0);   // image 0 is never loaded
    EXPECT_EQ(store.HasSerieBilder(4)->ImageCount, 2);
}

TEST_F(ImageStoreForm, DefaultTextSizeIsNotWrittenToTheSettings)
{
    MonitorCount = 1;
    MonitorTable[0] = std::make_unique<MonitorRecord>();
    MonitorTable[0]->Width = 2560;
    MonitorTable[0]->Height = 1440;
    // A value that neither screen size leads to, so both results below must come from the call.
    DefaultFontSize = 99;
    std::vector<std::filesystem::path> before;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(config.path()))
        before.push_back(entry.path());
    // The size follows from the monitor: 2560 by 1440 gives 18 and 1280 by 1024 gives 12. The file
    // lists before and after show that the call creates no file in the settings folder.
    form->SetDefaultTextSize();
    EXPECT_EQ(DefaultFontSize, 18);
    std::vector<std::filesystem::path> after;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(config.path()))
        after.push_back(entry.path());
    EXPECT_EQ(after, before);
    MonitorTable[0]->Width = 1280;
    MonitorTable[0]->Height = 1024;
    form->SetDefaultTextSize();
    EXPECT_EQ(DefaultFontSize, 12);
    // The monitor table is global, so the made-up monitor is taken out again before the next test.
    MonitorCount = 0;
    MonitorTable[0].reset();
}

TEST_F(ImageStoreForm, CacheFollowsCacheMammos)
{
    load(0, 1);
    store.GetDATA(0, 1)->SetName("a.dcm");
    store.SetHDO(0, 1, patternBlock(50, 1), true);
    shown = {0};
    CacheMammos = false;
    // With the setting off the block stays in the store and the cache has nothing under this name.
    form->Loader->CheckIfWeCanCache(nullptr);
    EXPECT_EQ(form->Loader->getHDOfromCache("a.dcm", true), nullptr);
    CacheMammos = true;
    // Noted beforehand, because the next call moves the block: the store then no longer holds it
    // and the cache returns this same handle.
    const HGLOBAL handle = store.PeekHDO(0, 1);
    form->Loader->CheckIfWeCanCache(nullptr);
    EXPECT_EQ(store.PeekHDO(0, 1), nullptr);
    EXPECT_EQ(form->Loader->getHDOfromCache("a.dcm", true), handle);
    // The first lookup took the entry out, so a second finds nothing. The handle now belongs to
    // the test, which has to free it.
    EXPECT_EQ(form->Loader->getHDOfromCache("a.dcm", true), nullptr);
    GlobalFree(handle);
    CacheMammos = false;
}

TEST_F(ImageStoreForm, FreeCachedDicomObjectsReadsTheKeepSettings)
{
    load(0, 1);
    DataChange* change = store.GetDataChange(0, 1);
    change->KeptFileFormat = storetest::fakeObject<DcmFileFormat>(1);
    change->KeptImage = storetest::fakeObject<ZvDecodedImage>(2);
    KeepOffisDatasetinMemory = true;
    KeepOffisImageinMemory = false;
    form->Loader->FreeCachedDicomObjects();
    EXPECT_NE(change->KeptFileFormat, nullptr);
    EXPECT_EQ(change->KeptImage, nullptr);
    change->KeptFileFormat = nullptr;
    KeepOffisDatasetinMemory = false;
}

TEST_F(ImageStoreForm, ReleasingASeriesAsksTheViewerTableAndRepaintsThePage)
{
    TraceLog log;
    // With both hooks removed the form has to use its own ways: the viewer table for the shown
    // slots and its own release step for the navigator.
    form->ViewerSeriesSlotsCall = nullptr;
    form->OnSeriesReleasedCall = nullptr;
    int32_t repaints = 0;
    form->RepaintActivePageCall = [&] { ++repaints; };
    load(2, 1);
    form->ReleaseSeries(2);
    EXPECT_FALSE(store.IsSeriesLoaded(2));
    EXPECT_FALSE(log.has("ViewerSeriesSlots is not built yet")) << log.text();
    // The controller form's own release hook repaints the navigator's page.
    EXPECT_FALSE(log.has("OnSeriesReleased is not built yet")) << log.text();
    EXPECT_EQ(repaints, 1);
}

TEST_F(ImageStoreForm, CapitalizeOfTheForm)
{
    // Only the very first letter stays a capital. The part after the hyphen is lowered as well,
    // and so are the umlauts, which a conversion limited to ASCII would leave as they are.
    EXPECT_EQ(form->Loader->Capitalize("SCHMIDT-ÖZTÜRK"), "Schmidt-öztürk");
}

} // namespace

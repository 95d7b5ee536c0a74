// Copying a run of loaded images into another slot (a print viewport's): the
// copies are read again and take over the display state of their sources.

#include "SeriesTestSupport.h"

#include "SettingsGlobals.h"

#include <limits>
#include <map>

namespace {

using namespace seriestest;
using readingtest::FakeArchive;
using readingtest::ReadingForm;

// Runs CopySeriesImages on a store filled by the real reading path and compares the target slot
// with the source slot image by image. The constructor replaces the form's hooks before loadSource
// reads eight slices into slot 0; the tests then change the state of the source, copy a run and
// look at both slots. Slice k carries SliceMarker(k) in its pixels, so the marker tells which
// source image a copy came from. Tests that need no pixels fill slots with allocate instead of
// loadSource.
class CopyImages : public ReadingForm
{
protected:
    CopyImages()
    {
        // This is a global that outlives the fixture, so the destructor has to set it to true
        // again for the tests that follow.
        LoadOnlyFirstImage = false;
        form->Loader->FindDecodedObjectCall = nullptr;   // the copies share the loaded objects
        form->OnSeriesReleasedCall = [](TItemData*) {};
        form->ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>{}; };
        // Stands in for the table of manual window entries, backed by the map `manual`. A lookup
        // with `create` false leaves the map as it is and returns nullptr for an unknown key, so a
        // test can tell from `manual.count` whether the copy made an entry.
        form->GetManualWindowEntryCall = [this](TFORM_MAIN*, int32_t series, int32_t image,
                                                bool create) -> VoiLutParam* {
            const auto key = std::make_pair(series, image);
            auto it = manual.find(key);
            if (it == manual.end()) {
                if (!create)
                    return nullptr;
                it = manual.emplace(key, std::make_unique<VoiLutParam>()).first;
            }
            return it->second.get();
        };
        treeItem = tree.Items().AddChild(nullptr, "Serie");
        treeItem->Data = &itemData;
    }
    ~CopyImages() override { LoadOnlyFirstImage = true; }

    // Eight 64 x 64 CT slices read into slot 0.
    bool loadSource()
    {
        if (!useRealLibrary())
            return false;
        // The number k serves as instance number, file name and pixel marker at once, so after
        // loading, image k of slot 0 is expected to hold SliceMarker(k).
        for (int32_t k = 1; k <= 8; ++k) {
            Row r;
            r.instance = std::to_string(k);
            r.file = folder.file("slice" + std::to_string(k) + ".dcm");
            r.uid = WriteCtSlice(r.file, k, 64, 64);
            AddCachedRow(itemData, r);
        }
        form->Loader->GetSeries(&itemData);
        form->LoadSerie(nullptr, 0, true, treeItem);
        return store.HasSerieBilder(0) != nullptr && store.HasSerieBilder(0)->ImageCount == 8;
    }

    FakeArchive archive;
    TElTree tree;
    TElTreeItem* treeItem = nullptr;
    TItemData itemData{nullptr};
    // Keyed by slot and image number, in that order.
    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<VoiLutParam>> manual;
};

TEST_F(CopyImages, ImagesFiveToEightBecomeOneToFourWithTheirDisplayState)
{
    ASSERT_TRUE(loadSource());
    // Each value depends on s, so a copy taken from a neighbouring image shows up. Image 6, for
    // example, gets pan 60 and -18, zoom offset 9.0, fit 48 percent, centre 106 and width 906.
    for (int32_t s = 5; s <= 8; ++s) {
        DataChange* c = store.GetDataChange(0, s);
        ASSERT_TRUE(IsRealHdo(store.PeekHDO(0, s))) << s;
        ASSERT_GE(c->VoiLutParmList.size(), 2u);
        c->PanX = 10 * s;
        c->PanY = -3 * s;
        c->ZoomOffset = 1.5 * s;
        c->FitPercent = 42.0 + s;
        // CurrentVoiLut points into the image's own list. The copy therefore can't take the
        // pointer over but has to select the entry at the same position of its own list, which is
        // checked below.
        c->CurrentVoiLut = c->VoiLutParmList[1];
        c->Orientation[1] = 2;
        c->Orientation[2] = 1;
        // Set on the source only to prove that the copy does not take it over.
        c->ActiveImage = true;
        store.GetCWStruct(0, s)->Centre = 100 + s;
        store.GetCWStruct(0, s)->Width = 900 + s;
        c->ScreenOverlay = std::make_unique<OverlayLayout>();
        c->PrintOverlay = std::make_unique<OverlayLayout>();
        std::snprintf(c->ScreenOverlay->Name, sizeof(c->ScreenOverlay->Name), "screen%d", s);
        std::snprintf(c->PrintOverlay->Name, sizeof(c->PrintOverlay->Name), "print%d", s);
        // Widths 65 to 68 and heights 55 to 58 differ from the 64 x 64 of the files, so a size
        // that came from reading the file again instead of from the source would be noticed.
        store.GetDataStruct(0, s)->DisplayWidth = 60 + s;
        store.GetDataStruct(0, s)->DisplayHeight = 50 + s;
    }
    // The first call creates the entry of image 6, the second finds the same one. Image 5 gets
    // none, which the check on image 1 of the copy relies on.
    form->GetManualWindowEntryCall(nullptr, 0, 6, true)->Centre = 77;
    form->GetManualWindowEntryCall(nullptr, 0, 6, false)->Width = 555;

    // The print viewport's slot shows a series already, with its companion.
    allocate(2, 3);
    allocate(3, 1);
    // Source slot 0 from image 5, target slot 2 from image 1, four images: target image t comes
    // from source image t + 4.
    form->CopySeriesImages(0, 5, 2, 1, 4, true, nullptr, false);

    // The companion in slot 3 has to go together with the series that the copy replaces, and the
    // image count of slot 2 has to become 4 instead of the 3 allocated before.
    EXPECT_FALSE(store.HasSerieBilder(3));
    ASSERT_TRUE(store.HasSerieBilder(2));
    EXPECT_EQ(store.HasSerieBilder(2)->ImageCount, 4);
    for (int32_t t = 1; t <= 4; ++t) {
        const int32_t s = t + 4;
        SCOPED_TRACE("image " + std::to_string(t));
        const DataChange& src = *store.HasDataChange(0, s);
        const DataChange& dst = *store.HasDataChange(2, t);
        ASSERT_TRUE(IsRealHdo(store.PeekHDO(2, t)));
        // Different handles with the same marker: the copy has an object of its own with the
        // pixels of the source.
        EXPECT_NE(store.PeekHDO(2, t), store.PeekHDO(0, s));
        EXPECT_EQ(MarkerOfObject(store.PeekHDO(2, t)), SliceMarker(s));
        EXPECT_EQ(dst.PanX, src.PanX);
        EXPECT_EQ(dst.PanY, src.PanY);
        EXPECT_DOUBLE_EQ(dst.ZoomOffset, src.ZoomOffset);
        EXPECT_DOUBLE_EQ(dst.FitPercent, src.FitPercent);
        ASSERT_GE(dst.VoiLutParmList.size(), 2u);
        EXPECT_EQ(dst.CurrentVoiLut, dst.VoiLutParmList[1]);
        EXPECT_EQ(store.GetCWStruct(2, t)->Centre, 100 + s);
        EXPECT_EQ(store.GetCWStruct(2, t)->Width, 900 + s);
        ASSERT_TRUE(dst.ScreenOverlay && dst.PrintOverlay);
        EXPECT_STREQ(dst.ScreenOverlay->Name, ("screen" + std::to_string(s)).c_str());
        EXPECT_STREQ(dst.PrintOverlay->Name, ("print" + std::to_string(s)).c_str());
        EXPECT_EQ(store.GetDataStruct(2, t)->DisplayWidth, 60 + s);
        EXPECT_EQ(store.GetDataStruct(2, t)->DisplayHeight, 50 + s);
        EXPECT_EQ(dst.Orientation[1], 2);
        EXPECT_EQ(dst.Orientation[2], 1);
        EXPECT_EQ(dst.SOPInstanceUID, src.SOPInstanceUID);
        EXPECT_FALSE(dst.ActiveImage);
        ASSERT_NE(dst.ServerDataset, nullptr);
        // The dataset is a separate object too, while the file name stays that of the source.
        EXPECT_NE(dst.ServerDataset.get(), src.ServerDataset.get());
        EXPECT_EQ(std::string(store.GetDATA(2, t)->Name()), std::string(store.GetDATA(0, s)->Name()));
    }
    // The manual window entry of image 6 went to image 2 of the copy.
    ASSERT_TRUE((manual.count({2, 2})));
    // The count check before this line matters, because operator[] would insert an empty pointer
    // for a missing key. The inner parentheses keep the comma in {2, 2} from splitting the macro's
    // argument.
    EXPECT_EQ((manual[{2, 2}]->Centre), 77);
    EXPECT_EQ((manual[{2, 2}]->Width), 555);
    EXPECT_FALSE((manual.count({2, 1})));
    // The source keeps its own state.
    EXPECT_TRUE(store.HasDataChange(0, 5)->ActiveImage);
    EXPECT_EQ(store.HasSerieBilder(0)->ImageCount, 8);
}

TEST_F(CopyImages, RunPastTheLastImageStopsThere)
{
    ASSERT_TRUE(loadSource());
    form->CopySeriesImages(0, 7, 4, 1, 4, true, nullptr, false);
    ASSERT_TRUE(store.HasSerieBilder(4));
    // Four images are asked for from image 7 on, but only 7 and 8 exist, so the copy ends with
    // slice 8 as its image 2.
    EXPECT_EQ(store.HasSerieBilder(4)->ImageCount, 2);
    EXPECT_EQ(MarkerOfObject(store.PeekHDO(4, 2)), SliceMarker(8));
}

TEST_F(CopyImages, AHugeCountCopiesWhatThereIs)
{
    ASSERT_TRUE(loadSource());
    // "All images from here": a count no series has.
    form->CopySeriesImages(0, 6, 4, 2, std::numeric_limits<int32_t>::max(), true, nullptr, false);
    ASSERT_TRUE(store.HasSerieBilder(4));
    // Source images 6, 7 and 8 land on 2, 3 and 4. The image count is the number copied, 8 - 6 + 1
    // = 3, not the highest image number.
    EXPECT_EQ(store.HasSerieBilder(4)->ImageCount, 3);
    EXPECT_EQ(MarkerOfObject(store.PeekHDO(4, 2)), SliceMarker(6));
    EXPECT_EQ(MarkerOfObject(store.PeekHDO(4, 4)), SliceMarker(8));

    // The capture starts after the first copy, so only the message of the refused call is counted.
    devodirtest::LogCapture log;
    // Here the target position is the huge number: a second image after 2147483647 would lie
    // beyond the int32_t range. The call is refused with one log line, and slot 6 is not created.
    form->CopySeriesImages(0, 1, 6, std::numeric_limits<int32_t>::max(), 2, true, nullptr, false);
    EXPECT_FALSE(store.HasSerieBilder(6));
    EXPECT_EQ(log.count("CopySeriesImages: no image 2147483647 in a series"), 1u);
}

TEST_F(CopyImages, MammographyCopyHasNoPan)
{
    ASSERT_TRUE(loadSource());
    // With a breast side set, the pan of 40 must not reach the copy, while the side itself must.
    store.HasSerieBilder(0)->MammoSide = 2;
    store.GetDataChange(0, 1)->PanX = 40;
    form->CopySeriesImages(0, 1, 4, 1, 1, true, nullptr, false);
    EXPECT_EQ(store.HasDataChange(4, 1)->PanX, 0);
    EXPECT_EQ(store.HasSerieBilder(4)->MammoSide, 2);
}

TEST_F(CopyImages, NothingForAnImageThatIsNotLoadedOrTheSourceSlotItself)
{
    // Two images without any file are enough here: image 3 does not exist, so slot 2 must stay
    // absent, and a copy of slot 0 onto itself must leave both images in place.
    allocate(0, 2);
    form->CopySeriesImages(0, 3, 2, 1, 1, true, nullptr, false);
    EXPECT_FALSE(store.HasSerieBilder(2));
    form->CopySeriesImages(0, 1, 0, 1, 1, true, nullptr, false);
    EXPECT_EQ(store.HasSerieBilder(0)->ImageCount, 2);
}

// The source of a reconstruction (its own source) gives up the mark and its
// copy is a plain series read from the files; a copy of a computed series
// stays one and is computed from the same source. The chosen scale goes with
// the copy either way.
TEST_F(CopyImages, AReconstructionSourceCopiesAsFilesAComputedSeriesAsComputed)
{
    struct Case
    {
        const char* name;
        // The value 4 makes slot 4 its own source; 0 makes it a series computed from slot 0.
        int32_t sourceOfSlot4;
        int32_t kind;
        bool copyComputed;
    };
    for (const Case& c : {Case{"the source itself", 4, 9, false}, Case{"a computed plane", 0, 12, true}}) {
        SCOPED_TRACE(c.name);
        // Both cases use the same slots, so what the first one left is unloaded before the second
        // allocates again.
        for (int32_t slot : {0, 2, 4})
            store.UnloadSeries(slot);
        allocate(0, 1);
        allocate(4, 1);
        SerieBilder* source = store.HasSerieBilder(4);
        source->IsReconstructed = true;
        source->SourceSeries = c.sourceOfSlot4;
        source->SeriesKind = c.kind;
        source->MprVariant2 = true;
        source->RescaleCompared = true;
        source->RescaleVarying = true;
        source->ChosenSlope = 0.5f;
        source->ChosenIntercept = -1024.0f;
        std::vector<std::pair<int32_t, int32_t>> computed;
        // Records the calls instead of computing anything: one call is expected for the single
        // image of a computed copy, none for a copy read from files.
        form->Loader->Calls.ReconstructImage = [&computed](int32_t series, int32_t image) {
            computed.emplace_back(series, image);
        };

        form->CopySeriesImages(4, 1, 2, 1, 1, true, nullptr, false);

        const SerieBilder* copy = store.HasSerieBilder(2);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->IsReconstructed, c.copyComputed);
        // A plain series has -1 as its source and 0 as its kind. The computed copy names slot 0,
        // the source of the series it was copied from, and not slot 4.
        EXPECT_EQ(copy->SourceSeries, c.copyComputed ? 0 : -1);
        EXPECT_EQ(copy->SeriesKind, c.copyComputed ? c.kind : 0);
        EXPECT_EQ(copy->MprVariant2, c.copyComputed);
        EXPECT_EQ(computed.size(), c.copyComputed ? 1u : 0u);
        // The source: a computed series keeps its mark, the source of one
        // does not.
        EXPECT_EQ(source->IsReconstructed, c.copyComputed);
        EXPECT_EQ(source->SourceSeries, c.copyComputed ? 0 : -1);
        EXPECT_EQ(source->SeriesKind, c.copyComputed ? c.kind : 0);
        EXPECT_TRUE(copy->RescaleCompared);
        EXPECT_TRUE(copy->RescaleVarying);
        EXPECT_FLOAT_EQ(copy->ChosenSlope, 0.5f);
        EXPECT_FLOAT_EQ(copy->ChosenIntercept, -1024.0f);
    }
    // The hook holds a reference to `computed`, which ended with the loop body, so it must not
    // stay installed.
    form->Loader->Calls.ReconstructImage = nullptr;
}

} // namespace

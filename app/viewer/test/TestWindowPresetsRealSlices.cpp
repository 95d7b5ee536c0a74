// Window presets and typed windows on generated CT slices read into the store
// through the real imaging library: each slice carries two windows of its own,
// viewer windows show the series, and the tiles are compared before and after.

#include "../../shell/test/loading/SeriesTestSupport.h"
#include "DragTestSupport.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "SettingsGlobals.h"
#include "TChangeCWForm.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewportWindowPresets.h"
#include "ViewerControllerCalls.h"
#include "ViewerTestSupport.h"

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

// Side of the square slices in pixels, passed for both dimensions, so their order in the call does
// not matter.
constexpr int32_t PresetSide = 64;

// The library's bitmap render with an observer that sees the image's records
// as the painter hands them over, before the render clears their flags.
TP_GenerateLeadBitmap libraryRender = nullptr;
// Empty while no test watches the renders. The wrapper below tests for that, because calling an
// empty std::function throws.
std::function<void(tagFrameData* frame, VoiLutParam* window)> renderObserver;

// Has the signature of the library's own render entry so that it can take that entry's place in
// the form's table. It passes the arguments and the result through unchanged, so a watched paint
// gives the same picture as an unwatched one.
int16_t observedRender(HGLOBAL hdo, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW* cw, tagFrameData* frame,
                       VoiLutParam* window, const char* text, std::string* state, std::string* stateMore,
                       DcmFileFormat** display, DcmFileFormat** keptFile, ZvDecodedImage** keptImage, int32_t useKept,
                       int32_t keep, DensityRequest* density)
{
    if (renderObserver)
        renderObserver(frame, window);
    return libraryRender(hdo, bitmap, ctrl, cw, frame, window, text, state, stateMore, display, keptFile, keptImage,
                         useKept, keep, density);
}

// Tests use the helpers in a fixed order: slices are read first, then a viewer is made on their
// slot, then renders are observed. An ASSERT that fails inside a helper leaves that helper alone,
// and the test itself runs on.
class WindowPresets : public readingtest::ReadingForm
{
protected:
    // The form over the fixture's own store and viewer table.
    WindowPresets() : ReadingForm(viewertest::FixtureContext::Own)
    {
        dragtest::quietControllerCalls(*form);
        frame = std::make_unique<QWidget>();
        frame->resize(1000, 800);
        frame->show();
    }
    ~WindowPresets() override
    {
        // Cleared before the viewers go: the observer writes into a vector of the derived fixture,
        // which is already destroyed when this destructor runs, so no render may reach it any
        // more.
        renderObserver = nullptr;
        // The table holds plain pointers to viewers created under the frame, so it is emptied
        // before the frame is destroyed.
        viewerTable() = {};
        frame.reset();
    }

    // Reads `count` slices of one series into the slot.
    void readSlices(int32_t slot, int32_t count, const std::string& seriesUid)
    {
        allocate(slot, count);
        // Image numbers start at 1, here and in the store calls of the tests. The slot in the file
        // name keeps several series apart in one folder, as in s0-1.dcm and s2-1.dcm.
        for (int32_t k = 1; k <= count; ++k) {
            const std::string path = folder.file("s" + std::to_string(slot) + "-" + std::to_string(k) + ".dcm");
            seriestest::WriteCtSlice(path, k, PresetSide, PresetSide, seriesUid);
            ASSERT_EQ(form->Loader->BildInSpeicher(path, false, slot, k, false), 0) << path;
            ASSERT_TRUE(IsRealHdo(store.PeekHDO(slot, k))) << path;
        }
    }

    // A shown viewer window of one tile entered at [0][index], painted.
    TFORM_MAIN* makeViewer(int32_t slot, size_t index)
    {
        // The table index counts from 0 and the viewer's number from 1, so index 0 gives viewer 1.
        auto* viewer = new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, 300, 300,
                                      static_cast<int32_t>(index) + 1, 1);
        // With the labels, scale, text and buttons off, tile pictures can be compared for changes
        // in the image itself.
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->SwitchButtonsOn = false;
        viewer->TileLayoutCode = 1;
        viewer->Show();
        // The slot has to be set before the scroll range is worked out and the tile painted, since
        // both concern the series in it.
        viewer->SeriesSlot = slot;
        viewer->UpdateScrollRange();
        viewerTable()[0][index] = viewer;
        viewer->RepaintTiles(0, true);
        return viewer;
    }

    // The library's render observed from now on.
    void observeRenders()
    {
        // The current entry is saved before it is replaced. A second call in the same test would
        // save the wrapper as the library's render, and the next paint would then call itself
        // without end.
        libraryRender = form->ImagingEntries.P_GenerateLeadBitmap;
        form->ImagingEntries.P_GenerateLeadBitmap = &observedRender;
    }

    // The deep copy keeps a picture taken before a window change from following later paints of
    // the same tile.
    static QImage tile(TFORM_MAIN* viewer) { return viewer->PAN_TEMP_1->Picture().copy(); }
    DataChange& change(int32_t slot, int32_t image) { return *store.GetDataChange(slot, image); }

    ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    // Painting stays synchronous, because the tests read the tile and the recorded renders right
    // after a preset call returns.
    ScopedGlobal<bool> async{RedrawImagesAsynchrone, false};
    // Off by default; a test that needs it on sets it in an inner block, and leaving the block
    // brings this value back.
    ScopedGlobal<bool> syncCw{SyncCW, false};
    std::unique_ptr<QWidget> frame;
};

// What a window change leaves on one image.
struct WindowState
{
    // Compared by address: two images with equal window values still have different entries, so an
    // expectation names the entry of the right image.
    VoiLutParam* current = nullptr;
    size_t entries = 0;
    // Centre and width come from the image's window record, not from the current list entry, so
    // the two can differ.
    double centre = 0;
    double width = 0;
    bool changed = false;
    bool selected = false;
    bool frameChanged = false;
    bool operator==(const WindowState&) const = default;
};

// GoogleTest finds this by argument type and uses it in failure messages, where it would otherwise
// print the raw bytes of the struct.
void PrintTo(const WindowState& s, std::ostream* out)
{
    *out << "{entry " << static_cast<const void*>(s.current) << " of " << s.entries << ", record " << s.centre << "/"
         << s.width << ", changed " << s.changed << ", selected " << s.selected << ", frame " << s.frameChanged << "}";
}

// The brightest grey of a picture.
int maxGrey(const QImage& picture)
{
    // Starting from 0, an empty or wholly black picture gives 0, so a caller that wants proof of a
    // visible image must also ask for a result above 0.
    int grey = 0;
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            grey = std::max(grey, qGray(picture.pixel(x, y)));
    return grey;
}

class WindowPresetsOnSlices : public WindowPresets
{
protected:
    WindowState state(int32_t slot, int32_t image)
    {
        const DataChange& c = change(slot, image);
        const tagCW& cw = *store.GetCWStruct(slot, image);
        // The values are matched to the members of WindowState by position, so a new member must
        // be added at the same place in both.
        return WindowState{c.CurrentVoiLut,  c.VoiLutParmList.size(), cw.Centre, cw.Width, c.WindowChanged,
                           c.WindowSelected, store.GetFrameData(slot, image, 0)->FrameWindowChanged};
    }
    std::vector<WindowState> states(int32_t slot, int32_t count)
    {
        std::vector<WindowState> all;
        for (int32_t i = 1; i <= count; ++i)
            all.push_back(state(slot, i));
        return all;
    }

    // The image a render of the painter is for (by its frame record), and
    // the image's state at that moment.
    struct Render
    {
        int32_t slot = -1;
        int32_t image = 0;
        VoiLutParam* window = nullptr;
        WindowState seen;
    };
    void recordRenders(const std::vector<int32_t>& seriesSlots, int32_t count)
    {
        observeRenders();
        // The render call carries no slot or image number, so the image is found by comparing the
        // address of its frame record 0. Renders of images outside the given slots and count are
        // dropped. The slots are captured by value because the observer outlives this call.
        renderObserver = [this, seriesSlots, count](tagFrameData* frame, VoiLutParam* window) {
            for (int32_t slot : seriesSlots)
                for (int32_t i = 1; i <= count; ++i)
                    if (store.GetFrameData(slot, i, 0) == frame)
                        renders.push_back(Render{slot, i, window, state(slot, i)});
        };
    }
    // In the order of painting. Recording starts after the viewer's first paint, so the first
    // element belongs to the window change under test.
    std::vector<Render> renders;
};

TEST_F(WindowPresetsOnSlices, AnImageWindowBecomesCurrentOnEveryImageAndRepaints)
{
    ASSERT_TRUE(useRealLibrary());
    readSlices(0, 3, "1.2.826.0.1.3680043.2.1143.77.1");
    TFORM_MAIN* viewer = makeViewer(0, 0);
    form->ViewerGrid->SelectViewport(viewer, nullptr, false, false);
    // Each slice's list: its two windows and the three automatic levels.
    ASSERT_EQ(change(0, 1).VoiLutParmList.size(), 5u);
    ASSERT_EQ(change(0, 1).CurrentVoiLut, change(0, 1).VoiLutParmList[0]);
    const QImage before = tile(viewer);
    // Recognisable values in the records show what the preset does to them: below, the width has
    // gone from 6 to 0 while the centre is still 5.
    for (int32_t i = 1; i <= 3; ++i) {
        store.GetCWStruct(0, i)->Centre = 5;
        store.GetCWStruct(0, i)->Width = 6;
    }

    recordRenders({0}, 3);
    // Reset by hand so that the outcome checked below can only come from the repaint that the
    // preset causes.
    viewer->LastPaintOutcome = TFORM_MAIN::PaintOutcome::Nothing;
    form->Presets->ApplyImageWindowPreset(1);
    // The painter rendered the shown image with the second window, and found
    // the record reset and every flag raised.
    ASSERT_FALSE(renders.empty());
    EXPECT_EQ(renders[0].image, 1);
    EXPECT_EQ(renders[0].window, change(0, 1).VoiLutParmList[1]);
    // On the shown image the selected mark is already down when the render begins; the images not
    // shown, checked below, still have it raised.
    EXPECT_EQ(renders[0].seen, (WindowState{change(0, 1).VoiLutParmList[1], 5, 0, 0, true, false, true}));
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    // The images not shown keep the marks for their next paint.
    for (int32_t i = 2; i <= 3; ++i)
        EXPECT_EQ(state(0, i), (WindowState{change(0, i).VoiLutParmList[1], 5, 0, 0, true, true, true})) << i;
    EXPECT_EQ(change(0, 1).CurrentVoiLut, change(0, 1).VoiLutParmList[1]);
    // The wider window shows the marker block darker.
    const QImage after = tile(viewer);
    EXPECT_NE(after, before);
    // A value of 13 lies about 43% up the first window (400 wide around 40, from -160 to 240) but
    // about 31% up the second (1500 wide around 300, from -450 to 1050).
    EXPECT_LT(maxGrey(after), maxGrey(before));
    EXPECT_GT(maxGrey(after), 0);
}

TEST_F(WindowPresetsOnSlices, AnEntryPastTheListAndAnEmptyTypedWindowChangeNothing)
{
    ASSERT_TRUE(useRealLibrary());
    readSlices(0, 3, "1.2.826.0.1.3680043.2.1143.77.1");
    TFORM_MAIN* viewer = makeViewer(0, 0);
    form->ViewerGrid->SelectViewport(viewer, nullptr, false, false);
    const std::vector<WindowState> unchanged = states(0, 3);
    const QImage before = tile(viewer);

    viewer->LastPaintOutcome = TFORM_MAIN::PaintOutcome::Nothing;
    form->Presets->ApplyImageWindowPreset(5);   // two windows and three levels: entries 0 to 4
    EXPECT_EQ(states(0, 3), unchanged);
    EXPECT_NE(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Nothing);   // repainted all the same
    EXPECT_EQ(tile(viewer), before);

    form->Presets->ApplyManualWindow(0, 0);
    EXPECT_EQ(states(0, 3), unchanged);
    // With false as the last argument the lookup gives null where no manual entry has been made,
    // so this shows that the 0/0 window added none.
    EXPECT_EQ(viewer->GetManualWindowEntry(0, 1, false), nullptr);
    EXPECT_EQ(tile(viewer), before);
}

TEST_F(WindowPresetsOnSlices, TypedWindowsMakeTheManualEntryOnceAndReuseIt)
{
    ASSERT_TRUE(useRealLibrary());
    readSlices(0, 2, "1.2.826.0.1.3680043.2.1143.77.1");
    TFORM_MAIN* viewer = makeViewer(0, 0);
    form->ViewerGrid->SelectViewport(viewer, nullptr, false, false);
    const QImage original = tile(viewer);
    recordRenders({0}, 2);

    form->Presets->ApplyManualWindow(100, 13);   // centred on the marker block
    VoiLutParam* manual = change(0, 1).VoiLutParmList.back();
    ASSERT_FALSE(renders.empty());
    EXPECT_EQ(renders[0].window, manual);
    EXPECT_TRUE(renders[0].seen.changed);
    EXPECT_TRUE(renders[0].seen.frameChanged);
    const QImage first = tile(viewer);
    EXPECT_NE(first, original);

    // Both typed windows have 13 in their middle, but the first spans -37 to 63 and this one -487
    // to 513, so the values around it change their grey.
    form->Presets->ApplyManualWindow(1000, 13);
    const QImage second = tile(viewer);
    EXPECT_NE(second, first);
    for (int32_t i = 1; i <= 2; ++i) {
        const DataChange& c = change(0, i);
        // Five entries from reading plus one manual entry: the second typed window must not add a
        // seventh.
        ASSERT_EQ(c.VoiLutParmList.size(), 6u) << i;
        VoiLutParam* entry = c.VoiLutParmList.back();
        EXPECT_STREQ(entry->Name, "Manuell");
        EXPECT_EQ(entry->Kind, 0);
        EXPECT_EQ(entry->Width, 1000);
        EXPECT_EQ(entry->Centre, 13);
        EXPECT_EQ(c.CurrentVoiLut, entry);
        EXPECT_EQ(viewer->GetManualWindowEntry(0, i, false), entry);
    }
    // The same object as after the first typed window: its values were overwritten in place, so
    // pointers to the entry stay valid.
    EXPECT_EQ(change(0, 1).VoiLutParmList.back(), manual);
    EXPECT_TRUE(change(0, 2).WindowChanged);   // not shown: marked for its paint
}

TEST_F(WindowPresetsOnSlices, WithSyncCwEveryVisibleSynchronisedViewerChanges)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string study = "1.2.826.0.1.3680043.2.1143.77";
    std::vector<TFORM_MAIN*> viewers;
    for (int32_t slot : {0, 2, 4, 6}) {
        readSlices(slot, 2, study + "." + std::to_string(slot + 10));
        viewers.push_back(makeViewer(slot, viewers.size()));
        // The viewers land at x = 0, 310, 620 and again 0, since 930 % 930 is 0. The fourth covers
        // the first, but it is hidden before the windows are changed.
        viewers.back()->move(310 * static_cast<int32_t>(viewers.size() - 1) % 930, 0);
    }
    // The two viewers that must stay unchanged fail one condition each: slot 4 is visible but not
    // synchronised, slot 6 is synchronised but hidden.
    for (int32_t slot : {0, 2, 6})
        store.GetSerieBilder(slot)->SyncScroll = true;   // 4 is not synchronised
    viewers[3]->Hide();                                   // 6 is not visible
    form->ViewerGrid->SelectViewport(viewers[0], nullptr, false, false);
    std::vector<QImage> before;
    for (TFORM_MAIN* viewer : viewers)
        before.push_back(tile(viewer));

    {
        ScopedGlobal<bool> sync(SyncCW, true);
        form->Presets->ApplyImageWindowPreset(1);
    }
    for (int32_t slot : {0, 2})
        for (int32_t i = 1; i <= 2; ++i)
            EXPECT_EQ(change(slot, i).CurrentVoiLut, change(slot, i).VoiLutParmList[1]) << slot << "/" << i;
    for (int32_t slot : {4, 6})
        for (int32_t i = 1; i <= 2; ++i)
            EXPECT_EQ(change(slot, i).CurrentVoiLut, change(slot, i).VoiLutParmList[0]) << slot << "/" << i;
    EXPECT_NE(tile(viewers[0]), before[0]);
    EXPECT_NE(tile(viewers[1]), before[1]);
    EXPECT_EQ(tile(viewers[2]), before[2]);

    // Without SyncCW the selected viewport alone takes a typed window.
    form->Presets->ApplyManualWindow(100, 13);
    // Image 2 is not on screen, so this also shows that a typed window reaches the whole series of
    // the selected viewport.
    EXPECT_NE(viewers[0]->GetManualWindowEntry(0, 2, false), nullptr);
    for (int32_t slot : {2, 4, 6})
        EXPECT_EQ(viewers[0]->GetManualWindowEntry(slot, 1, false), nullptr) << slot;
    // With it, every visible synchronised one.
    {
        ScopedGlobal<bool> sync(SyncCW, true);
        // Taken anew, because this tile already changed with the preset above; the earlier picture
        // would differ even if the typed window had no effect.
        const QImage synced = tile(viewers[1]);
        form->Presets->ApplyManualWindow(100, 13);
        EXPECT_NE(viewers[0]->GetManualWindowEntry(2, 1, false), nullptr);
        EXPECT_EQ(change(2, 1).CurrentVoiLut, viewers[0]->GetManualWindowEntry(2, 1, false));
        EXPECT_NE(tile(viewers[1]), synced);
        EXPECT_EQ(viewers[0]->GetManualWindowEntry(6, 1, false), nullptr);
        EXPECT_EQ(change(0, 1).VoiLutParmList.size(), 6u);   // the selected one's entry reused
    }
}

TEST_F(WindowPresetsOnSlices, TheRowsOfTheSlicesWindowList)
{
    ASSERT_TRUE(useRealLibrary());
    readSlices(0, 1, "1.2.826.0.1.3680043.2.1143.77.1");
    TFORM_MAIN* viewer = makeViewer(0, 0);
    // The list is filled from the selected viewport, so the selection must come before the fill.
    form->ViewerGrid->SelectViewport(viewer, nullptr, false, false);
    TChangeCWForm presets(nullptr, 1);
    form->Presets->FillImageWindowList(&presets);
    TElTreeItems& items = presets.ElTree2->Items();
    const std::vector<std::vector<std::string>> rows{{"CW:   #1", "400", "40"},
                                                     {"CW:   #2", "1500", "300"},
                                                     {"AutoLevel Used Pixel", "-", "-"},
                                                     {"AutoLevel Max Pixel", "-", "-"},
                                                     {"AutoLevel Histogram", "-", "-"}};
    ASSERT_EQ(items.Count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        TElTreeItem* item = items.Item(i);
        EXPECT_EQ((std::vector<std::string>{item->Text(), item->ColumnText(0), item->ColumnText(1)}),
                  rows[static_cast<size_t>(i)]);
        // Row i points to entry i of the image's own list, so a row's position is also the number
        // that ApplyImageWindowPreset takes: row 1, the 1500/300 window, is preset 1.
        EXPECT_EQ(item->Data, change(0, 1).VoiLutParmList[static_cast<size_t>(i)]);
    }
}

} // namespace

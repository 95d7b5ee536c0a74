// A local series of thirty generated 512 x 512 CT slices, from the series
// item's prefilled image list through the free slot and the load into a
// viewer window: every image of the store carries its own slice.

#include "SeriesTestSupport.h"

#include "ImageStoreState.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TImage.h"

#include <QWidget>

namespace {

using namespace seriestest;

// Runs a whole series through the loading steps in the order they depend on: the item's cached
// rows fill the loader's list, a free slot is chosen, LoadSerie fills the slot from the list, and
// LoadViewportSeries brings it into the viewer. Each file carries a marker derived from its
// instance number, so an image stored at the wrong place is noticed. Each test runs with
// LoadOnlyFirstImage on and off, and the end result has to be the same.
constexpr int32_t Slices = 30;

class SeriesEndToEnd : public ViewerSeriesForm, public ::testing::WithParamInterface<bool>
{
protected:
    // The parameter is set before gtest constructs the fixture, so it can be read here. The
    // setting is a global, which is why the destructor puts it back to true for later tests.
    SeriesEndToEnd() { LoadOnlyFirstImage = GetParam(); }
    ~SeriesEndToEnd() override { LoadOnlyFirstImage = true; }

    // The slices, listed by the import in file order: instance k at row k.
    void writeSeries()
    {
        for (int32_t k = 1; k <= Slices; ++k) {
            Row r;
            r.instance = std::to_string(k);
            // The names run from IMG1001 to IMG1030, all of one length, so sorting by name gives
            // the instance order too.
            r.file = folder.file("IMG" + std::to_string(1000 + k));
            r.uid = WriteCtSlice(r.file, k, 512, 512);
            AddCachedRow(itemData, r);
        }
    }
};

TEST_P(SeriesEndToEnd, EveryImageHoldsItsOwnSlice)
{
    ASSERT_TRUE(useRealLibrary());
    writeSeries();
    form->Loader->GetSeries(&itemData);
    ASSERT_EQ(static_cast<int32_t>(form->Loader->SelectedList.size()), Slices);

    allocate(0, 1);   // slot 0 is taken
    // With only slot 0 taken the answer is 2, not 1; with nothing allocated it is 0, as the next
    // test expects.
    const int32_t slot = form->GetFreeSeriesSlot();
    ASSERT_EQ(slot, 2);
    viewer->Loading = true;
    form->LoadSerie(viewer, slot, true, treeItem);
    form->LoadViewportSeries(viewer);

    EXPECT_EQ(viewer->SeriesSlot, slot);
    EXPECT_FALSE(viewer->Loading);
    ASSERT_TRUE(store.HasSerieBilder(slot));
    const SerieBilder& record = *store.HasSerieBilder(slot);
    EXPECT_EQ(record.ImageCount, Slices);
    EXPECT_EQ(record.TreeItem, treeItem);
    EXPECT_TRUE(record.ShareChanges);   // a CT series
    EXPECT_EQ(record.ShowAnnotationLegend, AnnoLegend);
    EXPECT_TRUE(record.ShowOverlayPlanes);
    EXPECT_TRUE(record.ShowPRGraphics);
    EXPECT_EQ(LastActiveSeries, slot);
    EXPECT_EQ(LastActiveImage, 1);
    EXPECT_TRUE(store.HasDataChange(slot, 1)->ActiveImage);
    // Images are counted from 1 within a slot, in step with the instance numbers.
    for (int32_t k = 1; k <= Slices; ++k) {
        SCOPED_TRACE("image " + std::to_string(k));
        EXPECT_EQ(std::string(store.GetDATA(slot, k)->Name()), folder.file("IMG" + std::to_string(1000 + k)));
        EXPECT_EQ(MarkerOfObject(store.PeekHDO(slot, k)), SliceMarker(k));
        EXPECT_TRUE(store.HasDataChange(slot, k)->FollowsSeriesChanges);
        EXPECT_EQ(store.GetDataStruct(slot, k)->DisplayWidth, 512);
    }
}

TEST_P(SeriesEndToEnd, FirstImageNowTheOthersWhenShown)
{
    ASSERT_TRUE(useRealLibrary());
    writeSeries();
    form->Loader->GetSeries(&itemData);
    const int32_t slot = form->GetFreeSeriesSlot();
    ASSERT_EQ(slot, 0);
    form->LoadSerie(viewer, slot, false, treeItem);
    // PeekHDO does not load anything, so a null here means that the image has not been read yet.
    // With the setting off, nothing is claimed about this stage.
    if (LoadOnlyFirstImage) {
        EXPECT_EQ(MarkerOfObject(store.PeekHDO(slot, 1)), SliceMarker(1));
        for (int32_t k = 2; k <= Slices; ++k)
            EXPECT_EQ(store.PeekHDO(slot, k), nullptr) << k;
    }
    form->LoadViewportSeries(viewer);
    // Scrolling through the series: each image is read when a tile needs it.
    for (int32_t k = 1; k <= Slices; ++k) {
        viewer->LoadImage(slot, k);
        EXPECT_EQ(MarkerOfObject(store.PeekHDO(slot, k)), SliceMarker(k)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(LoadOnlyFirstImage, SeriesEndToEnd, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FirstImageOnly" : "AllImages");
                         });

} // namespace

namespace {

// An instantiation also covers tests of the suite that are defined after it, so this one runs with
// both settings as well.
TEST_P(SeriesEndToEnd, TheFirstTileIsPaintedWithTheFirstSlice)
{
    ASSERT_TRUE(useRealLibrary());
    writeSeries();
    form->Loader->GetSeries(&itemData);
    const int32_t slot = form->GetFreeSeriesSlot();
    viewer->Loading = true;
    form->LoadSerie(viewer, slot, true, treeItem);
    form->LoadViewportSeries(viewer);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    TImage* tile = viewer->FindTile(1);
    ASSERT_NE(tile, nullptr);
    const QImage& picture = tile->Picture();
    ASSERT_FALSE(picture.isNull());
    // Something other than the background was drawn.
    const QRgb corner = picture.pixel(0, 0);
    bool differs = false;
    // Looking at each seventh pixel in both directions is enough, and both loops stop at the first
    // one that differs from the corner.
    for (int y = 0; y < picture.height() && !differs; y += 7)
        for (int x = 0; x < picture.width() && !differs; x += 7)
            differs = picture.pixel(x, y) != corner;
    EXPECT_TRUE(differs);
}

} // namespace

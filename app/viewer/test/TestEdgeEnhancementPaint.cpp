// Edge enhancement as the tile painter shows it on generated CT slices read
// through the real imaging library: switching the series' enhancement on
// sharpens the picture of the tile at the next repaint, also when the
// viewer keeps its last picture for fast repaints, and switching it off
// brings the plain picture back; a new window or a new strength keeps the
// picture sharpened, once.

#include "DragTestSupport.h"

#include "SettingsGlobals.h"

#include <QImage>

namespace {

using viewertest::ScopedGlobal;

class EdgeEnhancementPaint : public dragtest::RealImageDrag
{
protected:
    EdgeEnhancementPaint() : RealImageDrag(viewertest::FixtureContext::Own) {}
};

TEST_F(EdgeEnhancementPaint, TheShownImageIsSharpenedAtTheNextRepaintAndPlainAgainWhenSwitchedOff)
{
    readSlices(2);
    for (const bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "with the paint cache" : "without the paint cache");
        const ScopedGlobal<bool> scrollCache(UseScrollCache, cache);
        TFORM_MAIN* viewer = makeViewer(cache ? 1 : 0);
        viewer->RepaintTiles(0, true);
        const QImage plain = viewer->PAN_TEMP_1->Picture().copy();
        // What the band's edge enhancement command does: the series flag
        // flipped, the viewer's tiles repainted.
        store.GetSerieBilder(Slot)->EdgeEnhancement = true;
        viewer->RepaintTiles(0, true);
        const QImage sharpened = viewer->PAN_TEMP_1->Picture().copy();
        EXPECT_NE(sharpened, plain);
        store.GetSerieBilder(Slot)->EdgeEnhancement = false;
        viewer->RepaintTiles(0, true);
        EXPECT_EQ(viewer->PAN_TEMP_1->Picture(), plain);
    }
}

TEST_F(EdgeEnhancementPaint, ANewWindowOrStrengthKeepsThePictureSharpenedOnce)
{
    const ScopedGlobal<bool> scrollCache(UseScrollCache, true);
    readSlices(2);
    TFORM_MAIN* viewer = makeViewer();
    SerieBilder* record = store.GetSerieBilder(Slot);
    record->EdgeEnhancement = true;
    viewer->RepaintTiles(0, true);
    const QImage sharpened = viewer->PAN_TEMP_1->Picture().copy();
    // A window set again (as a window drag or a preset does) builds the
    // bitmap anew from the window: it is sharpened again, not shown plain.
    form->SetImageWindowValues(Slot, 1, 400, 40);
    viewer->RepaintTiles(0, true);
    EXPECT_EQ(viewer->PAN_TEMP_1->Picture(), sharpened);
    // A stronger kernel after an edge drag sharpens the plain bitmap once;
    // back at the first strength the first picture comes back.
    record->EdgeStrength = 3;
    change(1).EdgeRedo = true;
    viewer->RepaintTiles(0, true);
    const QImage stronger = viewer->PAN_TEMP_1->Picture().copy();
    EXPECT_NE(stronger, sharpened);
    record->EdgeStrength = 1;
    change(1).EdgeRedo = true;
    viewer->RepaintTiles(0, true);
    EXPECT_EQ(viewer->PAN_TEMP_1->Picture(), sharpened);
}

} // namespace

// The MPR control and the views that follow it: the control put on the
// active series and taken away, the coronal and sagittal views laid around
// its centre with the display state they had, the oblique views rebuilt for
// their own source only, and the guard against updates that run into each
// other.

#include "MprDriverTestSupport.h"

#include "DevodirTestSupport.h"
#include "QVAnnotationPointList.h"
#include "LeadBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

using mprtest::Source;

// 512 rows of 16 columns, 0.5 mm pixels, four slices 2 mm apart.
ctstudy::VolumeSpec tallVolume()
{
    // The 512 rows leave room for 21 coronal images at 5 mm, ten rows apart, around the middle
    // row. The few columns and slices keep the volume small.
    ctstudy::VolumeSpec spec;
    spec.Count = 4;
    spec.Rows = 512;
    spec.Columns = 16;
    return spec;
}

// The band's MPR buttons read the program's store and table (MenuBandMprControl, MenuBandCommandCalls).
class MprControlUpdates : public mprtest::MprDriver
{
protected:
    // The source in slot 0 shown in viewport 0 of monitor 0, selected.
    TFORM_MAIN* showSource(const ctstudy::VolumeSpec& spec)
    {
        // A failed load has already added its test failure; the null return lets the caller stop
        // with an assertion.
        if (!loadVolume(spec, Source))
            return nullptr;
        TFORM_MAIN* viewer = addViewer(0, 0, Source);
        viewer->Selected = true;
        return viewer;
    }

    // The tall volume shown with a control at row 256.
    TFORM_MAIN* showSourceWithControl()
    {
        // Column 8 and row 256 are the middle of the 16 x 512 image.
        TFORM_MAIN* viewer = showSource(tallVolume());
        if (viewer != nullptr)
            addControl(Source, 8, 256);
        return viewer;
    }

    // The tall volume once more as another series in slot 6.
    bool loadSecondSource()
    {
        // The other series UID makes the same geometry a series of its own. Slot 6 leaves 2 and 4
        // to the reconstructions the tests put there.
        ctstudy::VolumeSpec other = tallVolume();
        other.SeriesUid = "2.25.1001.2";
        return loadVolume(other, 6);
    }
};

// Presses the button twice per image shape: once without a control, then with one that was moved
// and turned.
TEST_F(MprControlUpdates, TheControlIsPutCentredAndTurnedByTheImageShape)
{
    struct Case
    {
        int32_t columns;
        int32_t rows;
        float angle;
    };
    // Both angles equal 90 + 45 * rows / columns: 512 / 512 gives 135, and 400 / 512 gives 90 +
    // 35.15625 = 125.15625.
    for (const Case& c : {Case{512, 512, 135.0f}, Case{512, 400, 125.15625f}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        ctstudy::VolumeSpec spec;
        spec.Count = 2;
        spec.Columns = c.columns;
        spec.Rows = c.rows;
        // The table holds plain pointers to the viewers, so it is emptied together with them
        // before the slot is loaded with the next shape.
        viewers.clear();
        table() = {};
        store.UnloadSeries(Source);
        TFORM_MAIN* viewer = showSource(spec);
        ASSERT_NE(viewer, nullptr);
        // Both flags start opposite to what the button has to leave behind.
        store.GetSerieBilder(Source)->ShowScoutLines = true;
        MprControlOn = false;

        band->SpeedButton125Click(nullptr);
        SerieBilder& record = *store.GetSerieBilder(Source);
        ASSERT_EQ(record.SeriesAnnotations.size(), 1u);
        auto* control = dynamic_cast<QVMPRAnno*>(record.SeriesAnnotations.front().get());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetType(), AnnotationMprCutLine);
        // Image positions are kept in hundredths of a pixel: 512 columns give 256 * 100 = 25600,
        // and 400 rows give 20000.
        EXPECT_EQ(control->GetCenter()->imageX, c.columns / 2 * 100);
        EXPECT_EQ(control->GetCenter()->imageY, c.rows / 2 * 100);
        EXPECT_FLOAT_EQ(control->GetValue0(), c.angle);
        EXPECT_FALSE(record.ShowScoutLines);
        EXPECT_TRUE(MprControlOn);

        // Again after a drag: the same control, back in the centre, its angle reset.
        QVAnnotationPoint::SetImagePosition(control->GetCenter(), 3, 4);
        control->SetValue0(10.0f);
        band->SpeedButton125Click(nullptr);
        ASSERT_EQ(record.SeriesAnnotations.size(), 1u);
        // The same pointer shows that the existing control was reused, not replaced by a new one.
        EXPECT_EQ(record.SeriesAnnotations.front().get(), control);
        EXPECT_EQ(control->GetCenter()->imageX, c.columns / 2 * 100);
        EXPECT_FLOAT_EQ(control->GetValue0(), c.angle);
    }
}

TEST_F(MprControlUpdates, TakingTheControlAwayFreesItAndForgetsItAsCurrent)
{
    TFORM_MAIN* viewer = showSource(tallVolume());
    ASSERT_NE(viewer, nullptr);
    // The series' list owns the control and CurrentAnnotation only points to it, so taking the
    // control away must also clear the pointer.
    CurrentAnnotation = addControl(Source, 8, 256);
    MprControlOn = false;

    band->SpeedButton131Click(nullptr);

    EXPECT_TRUE(store.GetSerieBilder(Source)->SeriesAnnotations.empty());
    EXPECT_EQ(CurrentAnnotation, nullptr);
    EXPECT_FALSE(MprControlOn);
    // This button toggles: from off to on, and with the second press off again.
    band->SpeedButton124Click(nullptr);
    EXPECT_TRUE(MprControlOn);
    band->SpeedButton124Click(nullptr);
    EXPECT_FALSE(MprControlOn);
}

// Both cases move the same control, and the second starts from the series the first one made, so
// the replacement is checked twice.
TEST_F(MprControlUpdates, TheCoronalViewIsLaidAroundTheCentreRow)
{
    struct Case
    {
        int32_t centreRow;
        std::vector<std::pair<int32_t, int32_t>> imageRows;
    };
    // At 5 mm and 0.5 mm pixels, neighbouring images lie 10 rows apart, and image k shows row
    // centre + 1 + (11 - k) * 10. For centre 256 this gives 357, 257 and 157. For centre 20, image
    // 12 gets 11 and image 13 gets 1; image 14 would get -9 and is held at row 0, as are those
    // after it.
    const Case cases[] = {
        {256, {{1, 357}, {11, 257}, {21, 157}}},
        {20, {{12, 11}, {13, 1}, {14, 0}, {21, 0}}},
    };
    TFORM_MAIN* viewer = showSource(tallVolume());
    ASSERT_NE(viewer, nullptr);
    QVMPRAnno* control = addControl(Source, 8, 256);
    makeReconstruction(2, Source, 10, 3);
    TFORM_MAIN* coronal = addViewer(0, 1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centreRow);
        QVAnnotationPoint::SetImagePosition(control->GetCenter(), 8, c.centreRow);
        // Noted before the update, since the viewer's slot changes when the new series takes over.
        const int32_t old = coronal->SeriesSlot;
        band->UpdateMprViews(viewer);
        const int32_t series = coronal->SeriesSlot;
        ASSERT_NE(series, NO_SERIES_SLOT);
        ASSERT_NE(series, old);
        // The series it replaced is released.
        EXPECT_FALSE(store.IsSeriesLoaded(old));
        const SerieBilder* record = store.HasSerieBilder(series);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->SeriesKind, 10);
        EXPECT_EQ(record->SourceSeries, Source);
        EXPECT_TRUE(record->IsReconstructed);
        const std::vector<int32_t> lines = linesOf(series);
        ASSERT_EQ(lines.size(), 21u);
        for (const auto& [image, row] : c.imageRows)
            EXPECT_EQ(lines[static_cast<size_t>(image - 1)], row) << "image " << image;
        // The scroll bar counts from 0, so position 10 is image 11, the middle one of 21.
        EXPECT_EQ(coronal->ScrollBar1->Position(), 10);
        // Image 1 was computed; every other image has its geometry.
        EXPECT_TRUE(IsRealHdo(store.PeekHDO(series, 1)));
        EXPECT_NE(store.HasDataChange(series, 21)->ServerDataset, nullptr);
    }
}

// The view's new series shows its texts on a print page too: image 1 gets
// the print copy with the patient name and ID.
TEST_F(MprControlUpdates, TheNewSeriesOfAViewCarriesThePatientTextsForPrinting)
{
    // The layouts must be read before the update, because the new series takes its print copy from
    // them while it is built.
    ASSERT_EQ(form->ReadOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()),
              0);
    TFORM_MAIN* viewer = showSourceWithControl();
    ASSERT_NE(viewer, nullptr);
    makeReconstruction(2, Source, 10, 3);
    TFORM_MAIN* coronal = addViewer(0, 1, 2);

    band->UpdateMprViews(viewer);
    const int32_t series = coronal->SeriesSlot;
    ASSERT_NE(series, 2);
    ASSERT_TRUE(IsRealHdo(store.PeekHDO(series, 1)));
    // OverlayValue returns an empty text for a null layout, so a missing print copy fails the two
    // checks instead of crashing.
    const OverlayLayout* print = store.HasDataChange(series, 1)->PrintOverlay.get();
    EXPECT_NE(mprtest::OverlayValue(print, 0x0010, 0x0010).find("Volume"), std::string::npos);
    EXPECT_EQ(mprtest::OverlayValue(print, 0x0010, 0x0020), "ID: V-1");
}

// Gives image 1 of a coronal and an oblique series a display state that differs from a fresh one,
// has both rebuilt, and looks for that state in the new image 1.
TEST_F(MprControlUpdates, AViewKeepsItsDisplayStateAndTextsAcrossTheNewSeries)
{
    TFORM_MAIN* viewer = showSourceWithControl();
    ASSERT_NE(viewer, nullptr);
    makeReconstruction(2, Source, 10, 3);
    makeReconstruction(4, Source, 12, 3);
    for (int32_t slot : {2, 4}) {
        DataChange* first = store.GetDataChange(slot, 1);
        first->ZoomOffset = 2.5;
        first->PanX = 7;
        first->PanY = -3;
        first->Inverted = true;
        // Entry 0 is not part of the turn. The other eight hold the numbers 1 to 8 moved on by two
        // places, and two of eight steps around are a quarter turn; entries 3 and 4 therefore hold
        // 1 and 2.
        const int16_t quarterTurn[] = {0, 7, 8, 1, 2, 3, 4, 5, 6};
        std::copy(std::begin(quarterTurn), std::end(quarterTurn), std::begin(first->Orientation));
        SerieBilder* record = store.GetSerieBilder(slot);
        record->ReconstructionTexts[0] = "2.25.77";
        record->ReconstructionTexts[1] = "mpr cor 5,0mm";
        record->ReconstructionTexts[2] = "8001";
    }
    TFORM_MAIN* coronal = addViewer(0, 1, 2);
    TFORM_MAIN* oblique = addViewer(0, 2, 4);

    band->SyncToMprPoint(viewer, true, true);

    for (TFORM_MAIN* view : {coronal, oblique}) {
        const int32_t series = view->SeriesSlot;
        ASSERT_TRUE(store.IsSeriesLoaded(series));
        const DataChange* first = store.HasDataChange(series, 1);
        EXPECT_DOUBLE_EQ(first->ZoomOffset, 2.5);
        EXPECT_EQ(first->PanX, 7);
        EXPECT_EQ(first->PanY, -3);
        EXPECT_TRUE(first->Inverted);
        EXPECT_EQ(first->Orientation[3], 1);
        EXPECT_EQ(first->Orientation[4], 2);
        // One exchange of the size for the turned bitmap.
        const BITMAPHANDLE* bitmap = store.GetLeadBitmap(series, 1, 0);
        const tagData* header = store.HasDataStruct(series, 1);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->DisplayWidth, bitmap->Width);
        EXPECT_EQ(header->DisplayHeight, bitmap->Height);
        // After a quarter turn the bitmap is as wide as the image has rows. A second exchange
        // would bring back the unturned size and fail here.
        EXPECT_EQ(bitmap->Width, first->Rows);
    }
    // The coronal series keeps UID, description and number; the oblique one
    // makes its own.
    EXPECT_EQ(store.HasSerieBilder(coronal->SeriesSlot)->ReconstructionTexts[0], "2.25.77");
    EXPECT_EQ(store.HasSerieBilder(coronal->SeriesSlot)->ReconstructionTexts[2], "8001");
    EXPECT_NE(store.HasSerieBilder(oblique->SeriesSlot)->ReconstructionTexts[0], "2.25.77");
}

// Each view that has to stay differs from the following one in one respect: another source,
// another kind, or being the source itself.
TEST_F(MprControlUpdates, OnlyTheViewsOfTheMovedControlsSourceFollowIt)
{
    TFORM_MAIN* viewer = showSourceWithControl();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(loadSecondSource());
    makeReconstruction(2, 6, 12, 3);     // an oblique view of the other source
    makeReconstruction(4, Source, 6, 3); // no reconstruction kind of this part
    makeReconstruction(8, Source, 12, 3);
    TFORM_MAIN* foreign = addViewer(0, 1, 2);
    TFORM_MAIN* plain = addViewer(0, 2, 4);
    TFORM_MAIN* own = addViewer(0, 3, 8);
    // A view showing the source itself stays.
    TFORM_MAIN* itself = addViewer(1, 0, Source);
    // The source now looks like a coronal reconstruction too. That it is its own source is what
    // must keep it from being replaced by a plane of itself.
    store.GetSerieBilder(Source)->IsReconstructed = true;
    store.GetSerieBilder(Source)->SeriesKind = 10;
    store.GetSerieBilder(Source)->SourceSeries = Source;

    band->SyncToMprPoint(viewer, true, true);

    EXPECT_EQ(foreign->SeriesSlot, 2);
    EXPECT_EQ(plain->SeriesSlot, 4);
    EXPECT_EQ(itself->SeriesSlot, Source);
    EXPECT_NE(own->SeriesSlot, 8);
    // The new oblique series has the count of the settings, not the 3 images it had before, and
    // opens at its middle image.
    EXPECT_EQ(store.HasSerieBilder(own->SeriesSlot)->ImageCount, MPRSliceCount);
    EXPECT_EQ(own->ScrollBar1->Position(), MPRSliceCount / 2);
}

TEST_F(MprControlUpdates, WithoutUserDefinedPlanesOnlyTheObliqueViewFollows)
{
    TFORM_MAIN* viewer = showSourceWithControl();
    ASSERT_NE(viewer, nullptr);
    makeReconstruction(2, Source, 10, 3);
    makeReconstruction(4, Source, 12, 3);
    TFORM_MAIN* coronal = addViewer(0, 1, 2);
    TFORM_MAIN* oblique = addViewer(0, 2, 4);
    // With this setting off, the coronal view keeps its series although its source and kind match.
    UserDefinedMPR = false;

    band->SyncToMprPoint(viewer, true, true);

    EXPECT_EQ(coronal->SeriesSlot, 2);
    EXPECT_NE(oblique->SeriesSlot, 4);
}

TEST_F(MprControlUpdates, WithoutAFreeSeriesSlotTheViewsStayAsTheyAre)
{
    TFORM_MAIN* viewer = showSourceWithControl();
    ASSERT_NE(viewer, nullptr);
    makeReconstruction(2, Source, 10, 3);
    makeReconstruction(4, Source, 12, 3);
    // Together with 0, 2 and 4 this fills the even slots. The search for a free slot does not hand
    // out odd ones, so none is left.
    for (int32_t slot = 6; slot < MAX_SERIES; slot += 2)
        allocate(slot, 1);
    TFORM_MAIN* coronal = addViewer(0, 1, 2);
    TFORM_MAIN* oblique = addViewer(0, 2, 4);
    devodirtest::LogCapture log(QV_LOG_WARN);

    band->SyncToMprPoint(viewer, true, true);

    // The old series is given up only when a slot for the new one was found; both views therefore
    // still show what they had.
    EXPECT_EQ(coronal->SeriesSlot, 2);
    EXPECT_EQ(oblique->SeriesSlot, 4);
    EXPECT_TRUE(store.IsSeriesLoaded(2));
    EXPECT_TRUE(store.IsSeriesLoaded(4));
    EXPECT_FALSE(store.IsSeriesLoaded(NO_SERIES_SLOT));
    // One warning for each of the two views that could not be rebuilt.
    EXPECT_EQ(log.count("MPR view update: no free series slot"), 2u);
}

// Unlike a missing slot, a failure while image 1 is computed costs the view its old series as
// well: it ends without one, and both slots are free.
TEST_F(MprControlUpdates, AFailedFirstImageLeavesTheViewEmpty)
{
    TFORM_MAIN* viewer = showSourceWithControl();
    ASSERT_NE(viewer, nullptr);
    makeReconstruction(2, Source, 12, 3);
    TFORM_MAIN* oblique = addViewer(0, 1, 2);
    // The engine asks this call for the ends of the cut line, so throwing here makes the oblique
    // image fail at its first step.
    engine->CutLinePointCall = [](const QVMPRAnno*, int32_t, float) -> std::unique_ptr<QVAnnotationPoint> {
        throw std::runtime_error("no line");
    };

    band->ScheduleObliqueUpdate(viewer);

    EXPECT_EQ(oblique->SeriesSlot, NO_SERIES_SLOT);
    EXPECT_FALSE(store.IsSeriesLoaded(2));
    // The slot the failed series was made in is free again.
    EXPECT_EQ(form->GetFreeSeriesSlot(), 2);
    // The busy flag must be cleared after a failure too, or later updates would be dropped.
    EXPECT_FALSE(band->MprUpdateBusy);
}

TEST_F(MprControlUpdates, ARequestDuringAnUpdateIsDroppedAndTheNextOneRuns)
{
    TFORM_MAIN* viewer = showSourceWithControl();
    ASSERT_NE(viewer, nullptr);
    // Two sources, each with a control and an oblique view of its own, so that a request for the
    // second can be told from the update of the first.
    ASSERT_TRUE(loadSecondSource());
    addControl(6, 8, 256);
    TFORM_MAIN* otherViewer = addViewer(1, 0, 6);
    makeReconstruction(2, Source, 12, 3);
    makeReconstruction(4, 6, 12, 3);
    addViewer(0, 1, 2);
    TFORM_MAIN* otherOblique = addViewer(0, 2, 4);

    // The request made while the first update runs (as a mouse event would
    // during a load) finds the flag set.
    bool asked = false;
    engine->CutLinePointCall = [&](const QVMPRAnno* control, int32_t end, float shift) {
        if (!asked) {
            // Set before the nested request, so that the request is made once however often the
            // line is asked for.
            asked = true;
            EXPECT_TRUE(band->MprUpdateBusy);
            band->ScheduleObliqueUpdate(otherViewer);
        }
        // Hands on to the real computation, so the first update completes normally.
        return control->GetCutLinePoint(end, shift);
    };
    band->ScheduleObliqueUpdate(viewer);
    EXPECT_TRUE(asked);
    // Still the old slot after the first update has ended: the nested request was dropped and not
    // kept for later.
    EXPECT_EQ(otherOblique->SeriesSlot, 4);
    EXPECT_FALSE(band->MprUpdateBusy);

    // The same request made again with the flag clear now rebuilds the view.
    band->ScheduleObliqueUpdate(otherViewer);
    EXPECT_NE(otherOblique->SeriesSlot, 4);
    EXPECT_EQ(store.HasSerieBilder(otherOblique->SeriesSlot)->SourceSeries, 6);
}

TEST_F(MprControlUpdates, AThrowingUpdateIsReportedToTheDebuggerAndReleasesTheGuard)
{
    TFORM_MAIN* viewer = showSourceWithControl();
    ASSERT_NE(viewer, nullptr);
    makeReconstruction(2, Source, 12, 3);
    addViewer(0, 1, 2);
    // Image 1 is built; the geometry pass of image 2 after it throws.
    const float secondImageShift = Tmprf::SlabShiftPixels(2, 0.5f);
    engine->CutLinePointCall = [&](const QVMPRAnno* control, int32_t end, float shift) {
        if (shift == secondImageShift)
            throw std::runtime_error("broken line");
        return control->GetCutLinePoint(end, shift);
    };
    devodirtest::LogCapture log;

    band->ScheduleObliqueUpdate(viewer);

    // The driver's sink collects the debugger output in debug. The message must appear there once
    // and must not reach the log.
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Exception while reconstructing."), 1);
    EXPECT_EQ(log.count("Exception while reconstructing."), 0u);
    EXPECT_FALSE(band->MprUpdateBusy);
}

TEST_F(MprControlUpdates, NoReconstructionViewChangesNothing)
{
    TFORM_MAIN* viewer = showSourceWithControl();
    ASSERT_NE(viewer, nullptr);
    TFORM_MAIN* empty = addViewer(0, 1, NO_SERIES_SLOT);

    // One viewer shows the source and the other has no series, so there is nothing to rebuild; a
    // null viewer is accepted as well.
    band->SyncToMprPoint(viewer, true, true);
    band->SyncToMprPoint(nullptr, true, true);

    EXPECT_EQ(empty->SeriesSlot, NO_SERIES_SLOT);
    // Slot 2 is still the first free one, so no series was made and left behind.
    EXPECT_EQ(form->GetFreeSeriesSlot(), 2);
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Exception while reconstructing."), 0);
}

} // namespace

namespace {

TEST_F(MprControlUpdates, TheThreeDCursorMovesTheOtherControlAndEveryMoveReturns)
{
    TFORM_MAIN* first = showSource(tallVolume());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(loadSecondSource());
    TFORM_MAIN* second = addViewer(0, 1, 6);
    addControl(Source, 8, 256);
    QVMPRAnno* secondControl = addControl(6, 8, 256);
    // A marker value; the control has to have left it after the cursor moved.
    secondControl->GetCenter()->x = 1;
    secondControl->GetCenter()->y = 1;
    makeReconstruction(2, 6, 12, 3);
    TFORM_MAIN* oblique = addViewer(0, 2, 2);
    first->RepaintTiles(0, true);
    second->RepaintTiles(0, true);
    viewertest::ScopedGlobal<int32_t> reach(Min3DCursorDistance, 300);

    // Image 1 of an oblique series of the second source is computed once per
    // rebuild, asking for end 0 at its own shift; one plain rebuild tells how
    // often.
    const float firstImageShift = Tmprf::SlabShiftPixels(1, 0.5f);
    int asks = 0;
    engine->CutLinePointCall = [&](const QVMPRAnno* control, int32_t end, float shift) {
        // Narrowed to one control, one end and one image, so the count grows by a fixed amount per
        // rebuild.
        if (control == secondControl && end == 0 && shift == firstImageShift)
            ++asks;
        return control->GetCutLinePoint(end, shift);
    };
    band->ScheduleObliqueUpdate(second);
    // Measured and not assumed, so the test does not depend on how often the engine asks for a
    // line while building one image.
    const int asksPerRebuild = asks;
    ASSERT_GT(asksPerRebuild, 0);
    asks = 0;
    // The second move shows that the first one released the update guard; if it had not, the
    // second rebuild would be dropped.
    for (int move = 1; move <= 2; ++move) {
        SCOPED_TRACE(move);
        const int32_t before = oblique->SeriesSlot;
        form->ViewerGrid->scrollToDot(first, 100, 90 + 10 * move, Source, 1, true);
        // asks runs on over both moves, so the second must bring it to exactly twice the measured
        // number: one rebuild per move, neither skipped nor doubled.
        EXPECT_EQ(asks, move * asksPerRebuild);
        EXPECT_NE(oblique->SeriesSlot, before);
        EXPECT_NE(secondControl->GetCenter()->x, 1);
    }
}

} // namespace

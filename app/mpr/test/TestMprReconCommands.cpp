// The reconstruction commands of the menu band: the coronal, sagittal and
// oblique series made from the active viewport's series into a free
// viewport, their refusals in warning windows on the band's monitor, and
// compressed sources converted before they are read.

#include "MprDriverTestSupport.h"

#include "DeviceContext.h"
#include "DevodirTestSupport.h"
#include "QVAnnotationPointList.h"
#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using mprtest::Source;

// Axial slices from z = 0 to 124.75 mm with 0.5 mm pixels: 250 rows high.
ctstudy::VolumeSpec axialVolume(int32_t count, int32_t rows, int32_t columns)
{
    ctstudy::VolumeSpec spec;
    spec.Count = count;
    spec.Rows = rows;
    spec.Columns = columns;
    // The span is fixed and the slice distance follows from the count: 100 slices lie about 1.26
    // mm apart. A single slice has no distance, and 2.0 avoids the division by zero.
    spec.SliceSpacing = count > 1 ? 124.75 / (count - 1) : 2.0;
    return spec;
}

// The band's reconstruction commands read the program's store and table (MenuBandMprCommands).
class MprCommands : public mprtest::MprDriver
{
protected:
    // The source in `slot` shown in viewport 0 of monitor 0, selected.
    TFORM_MAIN* showSource(const ctstudy::VolumeSpec& spec, int32_t slot = Source)
    {
        // A failed load gives a null pointer, so callers assert on the result before going on.
        // Selecting the viewer is what makes its series the source of the next command.
        if (!loadVolume(spec, slot))
            return nullptr;
        TFORM_MAIN* viewer = addViewer(0, 0, slot);
        viewer->Selected = true;
        return viewer;
    }

    // The one warning window open now, with its checks of kind, details and
    // place (centred on the band's monitor frame).
    void expectWarning(const char* text)
    {
        // Exactly one message must be open, so windows from an earlier case have to be deleted
        // first. The assertion also guards front() below against an empty list, but it ends this
        // helper only and not the calling test.
        ASSERT_EQ(messages(), std::vector<std::string>{text});
        const TfrmMessage* window = MessageWindowList.front();
        EXPECT_EQ(window->kind, 3);
        EXPECT_EQ(window->details, "Keine weiteren Informationen");
        EXPECT_EQ(window->windowTitle().toStdString(), "Warnung");
        // The frame is looked up through the band's own monitor index, so a test can move the band
        // to another monitor and have the place checked there.
        const QRect frame = MonitorFrames[static_cast<size_t>(band->MonitorIndex)]->geometry();
        EXPECT_EQ(window->x(), frame.left() + frame.width() / 2 - window->width() / 2);
        EXPECT_EQ(window->y(), frame.top() + frame.height() / 2 - window->height() / 2);
        EXPECT_TRUE(window->isVisible());
    }
};

TEST_F(MprCommands, CoronalAndSagittalSeriesTakeOneImagePerInterpolationStep)
{
    struct Case
    {
        // A pointer to the command lets the coronal and the sagittal case share one body.
        void (TNEWTOPFORM_R::*command)(QObject*);
        int32_t kind;
        // Just the direction in which the planes are stepped has 512 lines. The other one has 16
        // pixels, which keeps the volume small and becomes the width of the new images, checked
        // below as 16 columns.
        int32_t rows;
        int32_t columns;
    };
    // h = 250 over 100 images: f = 2.5, so 512 lines give 204 images.
    for (const Case& c : {Case{&TNEWTOPFORM_R::SpeedButton132Click, 10, 512, 16},
                          Case{&TNEWTOPFORM_R::SpeedButton133Click, 11, 16, 512}}) {
        SCOPED_TRACE(c.kind);
        // Both passes run in one fixture, so viewers, table and series slots are emptied first.
        // Otherwise the second command would meet the viewports and series of the first.
        viewers.clear();
        table() = {};
        for (int32_t slot = 0; slot < 10; ++slot)
            store.UnloadSeries(slot);
        TFORM_MAIN* viewer = showSource(axialVolume(100, c.rows, c.columns));
        ASSERT_NE(viewer, nullptr);
        // A viewer without a series slot counts as free, and the command puts its new series
        // there.
        TFORM_MAIN* target = addViewer(0, 1, NO_SERIES_SLOT);

        (band.get()->*c.command)(nullptr);

        const int32_t series = target->SeriesSlot;
        ASSERT_NE(series, NO_SERIES_SLOT);
        const SerieBilder* record = store.HasSerieBilder(series);
        EXPECT_EQ(record->SeriesKind, c.kind);
        EXPECT_EQ(record->SourceSeries, Source);
        EXPECT_TRUE(record->IsReconstructed);
        const std::vector<int32_t> lines = linesOf(series);
        ASSERT_EQ(lines.size(), 204u);
        EXPECT_EQ(lines.front(), 509);
        EXPECT_EQ(lines.back(), 0);
        EXPECT_TRUE(std::is_sorted(lines.rbegin(), lines.rend()));
        // Positions count from 0 and images from 1, so 101 shows image 102, the middle one of 204
        // that is computed at once.
        EXPECT_EQ(target->ScrollBar1->Position(), 101);
        // Images 1 and count / 2 computed, every other one with its geometry.
        EXPECT_TRUE(IsRealHdo(store.PeekHDO(series, 1)));
        EXPECT_TRUE(IsRealHdo(store.PeekHDO(series, 102)));
        EXPECT_FALSE(IsRealHdo(store.PeekHDO(series, 204)));
        EXPECT_NE(store.HasDataChange(series, 204)->ServerDataset, nullptr);
        EXPECT_EQ(store.HasDataChange(series, 1)->Columns, 16);
        // The wait cursor has to be taken back when the command ends, here as well as after the
        // refusals.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(MprCommands, TheNewSeriesShowsTheSourcesWindow)
{
    TFORM_MAIN* viewer = showSource(axialVolume(10, 64, 48));
    ASSERT_NE(viewer, nullptr);
    TFORM_MAIN* target = addViewer(0, 1, NO_SERIES_SLOT);
    DataChange* first = store.GetDataChange(Source, 1);
    ASSERT_GE(first->VoiLutParmList.size(), 1u);
    // The last window of the list is chosen, so that with more than one entry a new series that
    // simply started with the first would be noticed.
    first->CurrentVoiLut = first->VoiLutParmList.back();
    // The window is remembered by its place, because the new image has a list of its own and is
    // compared with the entry at the same index there.
    const size_t place = first->VoiLutParmList.size() - 1;

    band->SpeedButton132Click(nullptr);

    const DataChange* made = store.HasDataChange(target->SeriesSlot, 1);
    ASSERT_NE(made, nullptr);
    ASSERT_GT(made->VoiLutParmList.size(), place);
    EXPECT_EQ(made->CurrentVoiLut, made->VoiLutParmList[place]);
}

TEST_F(MprCommands, TheRefusalsTellWhyInAWarningOnTheBandsMonitor)
{
    // The band sits on monitor 1 while the viewers are on monitor 0, so a warning centred on the
    // viewer's monitor would fail the check of its place.
    band->MonitorIndex = 1;
    {
        SCOPED_TRACE("no active viewport");
        ASSERT_TRUE(loadVolume(axialVolume(10, 64, 48), Source));
        addViewer(0, 0, Source);
        addViewer(0, 1, NO_SERIES_SLOT);
        band->SpeedButton132Click(nullptr);
        expectWarning("Bitte wählen Sie den Viewport aus, der als Basis für eine MPR verwendet werden soll.");
        // The next free slot is still 2, so the refused command has not kept a series slot for
        // itself.
        EXPECT_EQ(form->GetFreeSeriesSlot(), 2);
    }
    // The loop runs over a copy of the list, which stays valid while the windows are deleted. They
    // must be gone before the next case, since expectWarning accepts a single message.
    for (TfrmMessage* window : std::vector<TfrmMessage*>(MessageWindowList))
        delete window;
    {
        SCOPED_TRACE("no free viewport");
        viewers.front()->Selected = true;
        // Giving the second viewer the source as well leaves no viewport free, while the first one
        // is now selected and passes the earlier check.
        viewers.back()->SeriesSlot = Source;
        const int32_t rowsBefore = store.HasSerieBilder(Source)->ImageCount;
        band->SpeedButton133Click(nullptr);
        expectWarning("Es gibt keinen freien Viewport für zusätzliche MPR Ansichten. Bitte löschen Sie einen "
                      "Viewport (Standard: STRG+ENTF)");
        EXPECT_EQ(form->GetFreeSeriesSlot(), 2);
        EXPECT_EQ(store.HasSerieBilder(Source)->ImageCount, rowsBefore);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    for (TfrmMessage* window : std::vector<TfrmMessage*>(MessageWindowList))
        delete window;
    {
        SCOPED_TRACE("one image");
        // The source is unloaded before a series of one image goes into the same slot. A viewport
        // is free and the source is selected, so the single image is the remaining ground for
        // refusal.
        viewers.clear();
        table() = {};
        store.UnloadSeries(Source);
        ASSERT_NE(showSource(axialVolume(1, 64, 48)), nullptr);
        addViewer(0, 1, NO_SERIES_SLOT);
        band->SpeedButton134Click(nullptr);
        expectWarning("Die ausgewählte Serie kann nicht für eine MPR verwendet werden.");
        EXPECT_EQ(form->GetFreeSeriesSlot(), 2);
        EXPECT_EQ(viewers.back()->SeriesSlot, NO_SERIES_SLOT);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(MprCommands, AFullMonitorSendsTheViewToAFreeViewportOfAnother)
{
    TFORM_MAIN* viewer = showSource(axialVolume(10, 64, 48));
    ASSERT_NE(viewer, nullptr);
    // Both viewers of monitor 0 now show the source, which leaves the one on monitor 1 as the
    // single place for the new view.
    addViewer(0, 1, Source);
    TFORM_MAIN* other = addViewer(1, 3, NO_SERIES_SLOT);

    band->SpeedButton132Click(nullptr);

    EXPECT_NE(other->SeriesSlot, NO_SERIES_SLOT);
    EXPECT_EQ(store.HasSerieBilder(other->SeriesSlot)->SeriesKind, 10);
}

TEST_F(MprCommands, TheObliqueCommandFollowsTheControlOrTheDefaultLine)
{
    TFORM_MAIN* viewer = showSource(axialVolume(10, 64, 64));
    ASSERT_NE(viewer, nullptr);
    TFORM_MAIN* plain = addViewer(0, 1, NO_SERIES_SLOT);
    TFORM_MAIN* turned = addViewer(0, 2, NO_SERIES_SLOT);

    band->SpeedButton134Click(nullptr);
    ASSERT_NE(plain->SeriesSlot, NO_SERIES_SLOT);
    // The default line runs from (0, 0) to (512, 512): 726 samples.
    EXPECT_EQ(store.HasDataChange(plain->SeriesSlot, 1)->Columns, 726);

    // This button gives the source its cut control. The same oblique command then follows the
    // control instead of the default line, and its series goes to the second viewer because the
    // first is taken.
    band->SpeedButton125Click(nullptr);
    band->SpeedButton134Click(nullptr);
    const int32_t series = turned->SeriesSlot;
    ASSERT_NE(series, NO_SERIES_SLOT);
    const SerieBilder* record = store.HasSerieBilder(series);
    EXPECT_EQ(record->SeriesKind, 12);
    EXPECT_EQ(record->ImageCount, 21);
    // Counted from 0, position 10 is image 11, the middle of 21, with ten images on either side.
    EXPECT_EQ(turned->ScrollBar1->Position(), 10);
    // The middle image lies on the diagonal at 135 degrees from corner to
    // corner of 64 x 64: ceil(63 x sqrt 2), even.
    EXPECT_EQ(store.HasDataChange(series, 11)->ScanColumns, 90);
}

TEST_F(MprCommands, ACompressedSourceIsConvertedAndGivesTheSamePixels)
{
    // Loads a source, makes its coronal series and returns the slot of the result. The other
    // viewers are deselected first, so that the second call does not work on the first source
    // again. A failed load is reported with EXPECT because ASSERT cannot be used where a value is
    // returned.
    const auto coronalOf = [&](const ctstudy::VolumeSpec& spec, int32_t slot, int32_t place) {
        EXPECT_TRUE(loadVolume(spec, slot));
        for (const auto& viewer : viewers)
            viewer->Selected = false;
        TFORM_MAIN* viewer = addViewer(0, place, slot);
        viewer->Selected = true;
        TFORM_MAIN* target = addViewer(1, place, NO_SERIES_SLOT);
        band->SpeedButton132Click(nullptr);
        return target->SeriesSlot;
    };
    ctstudy::VolumeSpec plain = axialVolume(12, 48, 32);
    const int32_t plainSeries = coronalOf(plain, Source, 0);
    ctstudy::VolumeSpec packed = plain;
    // The packed series gets a UID of its own, as both sources are loaded side by side in the same
    // store.
    packed.SeriesUid = "2.25.1001.3";
    packed.Slice = [](int32_t k, ctstudy::VolumeSlice& slice) {
        // Even slices are compressed and odd ones are stored in big-endian order, so one run
        // covers both conversions.
        slice.Encoding = k % 2 == 0 ? ctstudy::SliceEncoding::RleLossless : ctstudy::SliceEncoding::BigEndianExplicit;
    };
    const int32_t packedSeries = coronalOf(packed, 20, 1);
    ASSERT_NE(plainSeries, NO_SERIES_SLOT);
    ASSERT_NE(packedSeries, NO_SERIES_SLOT);

    // The source's own images are looked at here, not the result: after the command they are
    // neither encapsulated nor in Explicit VR Big Endian, the syntax with this UID.
    for (int32_t k = 1; k <= packed.Count; ++k) {
        const DataChange* change = store.HasDataChange(20, k);
        EXPECT_FALSE(change->Encapsulated) << k;
        EXPECT_NE(change->TransferSyntaxUID, "1.2.840.10008.1.2.2") << k;
    }
    const std::vector<uint16_t> expected = mprtest::StoredSamples(store, plainSeries, 1);
    // Two empty sample lists would be equal too, so the expected one must hold something before
    // the comparison counts.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(mprtest::StoredSamples(store, packedSeries, 1), expected);
}

TEST_F(MprCommands, ACommandStartedWhileOneRunsIsRefused)
{
    TFORM_MAIN* viewer = showSource(axialVolume(10, 64, 48));
    ASSERT_NE(viewer, nullptr);
    TFORM_MAIN* target = addViewer(0, 1, NO_SERIES_SLOT);
    band->MprCommandBusy = true;

    band->SpeedButton132Click(nullptr);

    EXPECT_EQ(target->SeriesSlot, NO_SERIES_SLOT);
    // The refused command must leave the flag set, because it belongs to the run that set it.
    // Clearing it here would let a third command in while the first still works.
    EXPECT_TRUE(band->MprCommandBusy);
    band->MprCommandBusy = false;
    band->SpeedButton132Click(nullptr);
    EXPECT_NE(target->SeriesSlot, NO_SERIES_SLOT);
    // A command that was let in clears the flag again when it is done, or the next one would be
    // refused.
    EXPECT_FALSE(band->MprCommandBusy);
}

} // namespace

namespace {

TEST_F(MprCommands, WithLoadAllEveryImageIsComputedWhileTheDataServerIsThere)
{
    MPRLoadAll = true;
    TFORM_MAIN* viewer = showSource(axialVolume(40, 64, 48));
    ASSERT_NE(viewer, nullptr);
    TFORM_MAIN* withServer = addViewer(0, 1, NO_SERIES_SLOT);
    TFORM_MAIN* withoutServer = addViewer(0, 2, NO_SERIES_SLOT);

    band->SpeedButton132Click(nullptr);
    const int32_t series = withServer->SeriesSlot;
    ASSERT_NE(series, NO_SERIES_SLOT);
    const int32_t count = store.HasSerieBilder(series)->ImageCount;
    // With three images or fewer, the limit of three computed images below could not be told from
    // computing all of them.
    ASSERT_GT(count, 3);
    for (int32_t k = 1; k <= count; ++k)
        EXPECT_TRUE(IsRealHdo(store.PeekHDO(series, k))) << k;
    EXPECT_TRUE(archive.control.added.empty());

    // The server is taken away after the first run, so the two series differ in nothing but its
    // presence. The source is the same, which is why the image count of the first series serves
    // for the second as well.
    RemoveIODServer(archive.server.name);
    band->SpeedButton132Click(nullptr);
    const int32_t alone = withoutServer->SeriesSlot;
    ASSERT_NE(alone, NO_SERIES_SLOT);
    int32_t computed = 0;
    for (int32_t k = 1; k <= count; ++k)
        computed += IsRealHdo(store.PeekHDO(alone, k)) ? 1 : 0;
    // Image 1, the middle image and the one the view shows.
    EXPECT_LE(computed, 3);
    // Two are enough when the shown image is also the middle one; three is the limit when they
    // differ.
    EXPECT_GE(computed, 2);
}

} // namespace

namespace {

// A reconstructed image put on a print page shows the print copy of its
// texts: without one the printout would carry no patient name or ID. The
// page takes the copy over from the viewer's image (as a drop on a page
// copies the series).
TEST_F(MprCommands, TheComputedImagesCarryThePatientTextsOnAPrintPage)
{
    // The layouts are read before the command runs, because the print texts checked below are
    // those of the images it makes.
    ASSERT_EQ(form->ReadOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()),
              0);
    TFORM_MAIN* viewer = showSource(axialVolume(20, 128, 48));
    ASSERT_NE(viewer, nullptr);
    TFORM_MAIN* target = addViewer(0, 1, NO_SERIES_SLOT);

    band->SpeedButton132Click(nullptr);
    const int32_t series = target->SeriesSlot;
    ASSERT_NE(series, NO_SERIES_SLOT);
    const int32_t middle = store.HasSerieBilder(series)->ImageCount / 2;
    // With 250 rows over 20 slices a step is 12.5 lines, so 128 lines give 10 images and the
    // middle is image 5. It must differ from image 1, or the same image would be checked twice.
    ASSERT_GT(middle, 1);
    const int32_t page = form->GetFreeSeriesSlot();
    ASSERT_NE(page, NO_SERIES_SLOT);
    // Image 1 of the series becomes image 1 of the page's slot, which is checked below like the
    // originals.
    form->CopySeriesImages(series, 1, page, 1, 1, false, nullptr, false);

    // The boxes of the texts painted as on a page.
    const auto printedTexts = [&](int32_t slot, int32_t image) {
        // The viewer is switched to printing for this one call and back afterwards. The number of
        // boxes returned is the number of texts painted.
        target->PrintViewport = true;
        target->PrintTextHeight = 20;
        std::vector<QRect> boxes;
        QImage picture(400, 500, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        {
            DeviceContext dc(&picture);
            // The height of 500 goes before the width of 400, the reverse of the order in which
            // the picture is made.
            target->DrawTextOverlay(&dc, slot, false, 500, 400, image, &boxes);
        }
        target->PrintViewport = false;
        return boxes.size();
    };
    for (const auto& [slot, image] : {std::pair{series, 1}, std::pair{series, middle}, std::pair{page, 1}}) {
        SCOPED_TRACE(testing::Message() << "series " << slot << " image " << image);
        ASSERT_TRUE(IsRealHdo(store.PeekHDO(slot, image)));
        const OverlayLayout* print = store.HasDataChange(slot, image)->PrintOverlay.get();
        // Element (0010,0010) is the patient's name and (0010,0020) the patient ID. The name is
        // searched for a part, while the ID must match with its label.
        EXPECT_NE(mprtest::OverlayValue(print, 0x0010, 0x0010).find("Volume"), std::string::npos);
        EXPECT_EQ(mprtest::OverlayValue(print, 0x0010, 0x0020), "ID: V-1");
        // At least two boxes are needed, one each for the name and the ID, so texts that are
        // stored but not painted would fail here.
        EXPECT_GE(printedTexts(slot, image), 2u);
    }
}

} // namespace

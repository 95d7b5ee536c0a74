// The window drag on generated CT slices read through the real imaging
// library: real mouse events on a shown viewer's tile move the window centre
// and width, the threshold holds back small moves, the result reaches the
// image or the whole series, and the first move without a button ends the
// gesture.

#include "DragTestSupport.h"

#include "PhysicalPages.h"
#include "TDensityForm.h"
#include "WindowKinds.h"

#include <QLabel>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <sys/mman.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

class WindowDrag : public dragtest::RealImageDrag
{
protected:
    WindowDrag() : RealImageDrag(viewertest::FixtureContext::Own) {}
};

TEST_F(WindowDrag, SmallMovesWaitAndTheWindowFollowsThePointerFromTheStart)
{
    readSlices(2);
    TFORM_MAIN* viewer = makeViewer();
    ASSERT_EQ(viewer->PAN_TEMP_1->width(), TileSide);
    ASSERT_EQ(viewer->PAN_TEMP_1->height(), TileSide);
    const QPoint start(256, 256);
    press(viewer, start);
    drag(viewer, start);   // records the start
    drag(viewer, start + QPoint(3, 3));
    EXPECT_FALSE(viewer->WindowDrag);
    EXPECT_EQ(window(1), std::make_pair(40, 400));

    // Sensitivities 200 / 512 x 2 and 400 / 512 x 2.
    drag(viewer, start + QPoint(100, 0));
    EXPECT_TRUE(viewer->WindowDrag);
    EXPECT_EQ(QWidget::mouseGrabber(), viewer->PAN_TEMP_1);
    EXPECT_EQ(window(1), std::make_pair(118, 400));
    // During the drag the decoded frame is kept for the next re-render.
    EXPECT_NE(change(1).KeptImage, nullptr);
    drag(viewer, start + QPoint(0, 100));
    EXPECT_EQ(window(1), std::make_pair(118, 556));   // back on the start column
    drag(viewer, start + QPoint(-100, 0));
    EXPECT_EQ(window(1), std::make_pair(-38, 556));
    drag(viewer, start);
    EXPECT_EQ(window(1), std::make_pair(-38, 556));
    EXPECT_EQ(window(2), std::make_pair(40, 400));   // not the whole series

    // "Manuell" holds the dragged window and is current.
    ASSERT_NE(change(1).CurrentVoiLut, nullptr);
    EXPECT_STREQ(change(1).CurrentVoiLut->Name, "Manuell");
    EXPECT_EQ(change(1).CurrentVoiLut->Centre, -38);

    release(viewer, start);
    hover(viewer, start + QPoint(5, 5));
    EXPECT_FALSE(viewer->WindowDrag);
    EXPECT_EQ(viewer->WindowDragSeries, -1);
    EXPECT_EQ(viewer->WindowDragImage, -1);
    EXPECT_EQ(change(1).KeptImage, nullptr);
    EXPECT_EQ(window(1), std::make_pair(-38, 556));
}

// The modality value of one pixel of a slice file, read with DCMTK.
double modalityValueOf(const std::string& path, int32_t column, int32_t row)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(path.c_str()).good()) << path;
    DcmDataset* data = file.getDataset();
    const Uint16* pixels = nullptr;
    EXPECT_TRUE(data->findAndGetUint16Array(DCM_PixelData, pixels).good());
    Uint16 columns = 0, representation = 0;
    data->findAndGetUint16(DCM_Columns, columns);
    data->findAndGetUint16(DCM_PixelRepresentation, representation);
    Float64 slope = 1.0, intercept = 0.0;
    if (data->findAndGetFloat64(DCM_RescaleSlope, slope).bad())
        slope = 1.0;
    if (data->findAndGetFloat64(DCM_RescaleIntercept, intercept).bad())
        intercept = 0.0;
    const Uint16 raw = pixels[size_t(row) * columns + size_t(column)];
    const double stored = representation == 1 ? double(static_cast<Sint16>(raw)) : double(raw);
    return stored * slope + intercept;
}

TEST_F(WindowDrag, TheDensityWindowShowsThePointedPixelAndTheMeanOfItsBlock)
{
    readSlices(1);
    TFORM_MAIN* viewer = makeViewer();
    TDensityForm densityWindow(nullptr);
    ScopedGlobal<TDensityForm*> shown{DensityForm, &densityWindow};
    CurrentMouseTool = MouseTool{0};

    // Without the window shown nothing is written.
    hover(viewer, QPoint(100, 200));
    EXPECT_EQ(densityWindow.labDensity->text(), QString("N/A"));

    densityWindow.Show();
    // 64 pixels fill the 512 pixel tile: 8 tile pixels to an image pixel.
    hover(viewer, QPoint(100, 204));
    EXPECT_EQ(densityWindow.labViewportX->text(), QString("100"));
    EXPECT_EQ(densityWindow.labViewportY->text(), QString("204"));
    EXPECT_EQ(densityWindow.labBitmapX->text(), QString("12"));
    EXPECT_EQ(densityWindow.labBitmapY->text(), QString("25"));
    const std::string path = slicePath(1);
    const double mean = (modalityValueOf(path, 12, 25) + modalityValueOf(path, 13, 25) +
                         modalityValueOf(path, 12, 26) + modalityValueOf(path, 13, 26)) / 4.0;
    EXPECT_EQ(densityWindow.labDensity->text(), QString::number(static_cast<int32_t>(std::trunc(mean))));

    // The same point again writes nothing.
    densityWindow.labDensity->setText("unchanged");
    hover(viewer, QPoint(100, 204));
    EXPECT_EQ(densityWindow.labDensity->text(), QString("unchanged"));

    // A point on the tile's left edge is no probe: the three probe values
    // show a dash (-1 would read as a density of -1 HU).
    const QString none = QString::fromUtf8("\xe2\x80\x93");
    hover(viewer, QPoint(0, 204));
    EXPECT_EQ(densityWindow.labViewportX->text(), QString("0"));
    EXPECT_EQ(densityWindow.labBitmapX->text(), none);
    EXPECT_EQ(densityWindow.labBitmapY->text(), none);
    EXPECT_EQ(densityWindow.labDensity->text(), none);

    // Panned 40 tile pixels, the tile's right edge lies past the last column.
    change(1).PanX = static_cast<int32_t>(std::lround(TFORM_MAIN::PixelsToPan(TileSide, 40)));
    hover(viewer, QPoint(500, 204));
    EXPECT_EQ(densityWindow.labBitmapX->text(), none);
    EXPECT_EQ(densityWindow.labDensity->text(), none);
    densityWindow.Hide();
}

// Non-square pixels are shown with their rows stretched or squeezed; the
// probe maps a displayed row back to the stored row and takes the displayed
// height as the row limit.
TEST_F(WindowDrag, TheProbeMapsDisplayedRowsOfNonSquarePixelsToStoredRows)
{
    ScopedGlobal<bool> fix{FixAsymPixelSpacing, true};
    ScopedGlobal<double> tolerance{AsymPixelSpacing, 0.01};
    struct Case
    {
        const char* spacing;   // rows apart \ columns apart
        int32_t displayedRows;
        QPoint at;
        int32_t bitmapX;
        int32_t bitmapY;
    };
    // 64 columns x 32 rows; 8 tile pixels to a displayed pixel. "1\0.5"
    // shows 64 rows (r = 0.5) filling the tile; "0.5\1" shows 16 rows
    // (r = 2) from tile row 192 on.
    const std::vector<Case> cases{
        {"1\\0.5", 64, {100, 204}, 12, 12},    // displayed row 25
        {"1\\0.5", 64, {100, 508}, 12, 31},    // displayed row 63, the last
        {"0.5\\1", 16, {100, 260}, 12, 16},    // displayed row 8
        {"0.5\\1", 16, {100, 318}, 12, 30},    // displayed row 15, the last
        {"0.5\\1", 16, {100, 330}, 12, -1},    // displayed row 17: below the image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spacing << " at " << c.at.x() << "," << c.at.y());
        const std::string path = folder.file("asym.dcm");
        seriestest::WriteCtSlice(path, 1, 32, 64);
        {
            DcmFileFormat file;
            ASSERT_TRUE(file.loadFile(path.c_str()).good());
            file.getDataset()->putAndInsertString(DCM_PixelSpacing, c.spacing);
            ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
        }
        readFile(path);
        // The spacings as loading a series reads them.
        form->Loader->AddScanlineInfoToStruct(Slot, 1);
        form->SetImageWindowValues(Slot, 1, 400, 40);
        ASSERT_TRUE(form->IsAsymPixelSpacing(Slot, 1));
        TFORM_MAIN* viewer = makeViewer();
        ASSERT_EQ(store.GetDataStruct(Slot, 1)->DisplayHeight, c.displayedRows);
        TDensityForm densityWindow(nullptr);
        ScopedGlobal<TDensityForm*> shown{DensityForm, &densityWindow};
        densityWindow.Show();
        CurrentMouseTool = MouseTool{0};
        hover(viewer, c.at);
        // Off the image the probe values show a dash.
        const QString none = QString::fromUtf8("\xe2\x80\x93");
        EXPECT_EQ(densityWindow.labBitmapX->text(), c.bitmapY == -1 ? none : QString::number(c.bitmapX));
        EXPECT_EQ(densityWindow.labBitmapY->text(), c.bitmapY == -1 ? none : QString::number(c.bitmapY));
        QString expected = none;
        if (c.bitmapY != -1) {
            // The 2 x 2 block, clipped to the 32 stored rows.
            double sum = 0.0;
            int32_t n = 0;
            for (int32_t row = c.bitmapY; row <= c.bitmapY + 1 && row < 32; ++row)
                for (int32_t column = c.bitmapX; column <= c.bitmapX + 1; ++column, ++n)
                    sum += modalityValueOf(path, column, row);
            expected = QString::number(static_cast<int32_t>(std::trunc(sum / n)));
        }
        EXPECT_EQ(densityWindow.labDensity->text(), expected);
        densityWindow.Hide();
        viewerTable()[0][0] = nullptr;
        delete viewer;
        store.UnloadSeries(Slot);
    }
}

TEST_F(WindowDrag, TheWholeSeriesFlagTakesEveryImage)
{
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        readSlices(3);
        store.HasSerieBilder(Slot)->ShareChanges = whole;
        TFORM_MAIN* viewer = makeViewer();
        const QPoint start(100, 100);
        press(viewer, start);
        drag(viewer, start);
        drag(viewer, start + QPoint(0, 100));
        release(viewer, start + QPoint(0, 100));
        hover(viewer, start);
        EXPECT_EQ(window(1), std::make_pair(40, 556));
        for (int32_t image : {2, 3}) {
            EXPECT_EQ(window(image), whole ? std::make_pair(40, 556) : std::make_pair(40, 400)) << image;
            EXPECT_EQ(store.GetFrameData(Slot, image, 0)->FrameWindowChanged || !whole, true);
        }
        viewerTable()[0][0] = nullptr;
        delete viewer;
        store.UnloadSeries(Slot);
    }
}

TEST_F(WindowDrag, ASyntheticMoveFromAnotherViewerEndsTheDragThere)
{
    readSlices(2);
    TFORM_MAIN* viewer = makeViewer(0);
    TFORM_MAIN* other = makeViewer(1);
    const QPoint start(100, 100);
    press(viewer, start);
    drag(viewer, start);
    drag(viewer, start + QPoint(50, 0));
    ASSERT_TRUE(viewer->WindowDrag);
    viewer->PAN_TEMP_1->releaseMouse();
    form->ViewerGrid->ClearOtherHoverStates(other);
    EXPECT_FALSE(viewer->WindowDrag);
    EXPECT_EQ(viewer->WindowDragSeries, -1);
    EXPECT_FALSE(other->WindowDrag);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// The drag hands its window to the repaint it causes: the target renders
// with that window whatever the image's records hold, and the records take
// it; a window handed over for another image leaves the tile to its records.
TEST_F(WindowDrag, TheRepaintRendersTheWindowTheDragHandsOver)
{
    readSlices(2);
    TFORM_MAIN* viewer = makeViewer();
    // The records as a drag leaves them: "Manuell" current, every frame marked.
    const auto paintWith = [&](int32_t width, int32_t centre, const DraggedWindow* handed) {
        viewer->WriteWindowToImage(Slot, 1, width, centre);
        viewer->RepaintTiles(0, true, handed);
        return tilePicture(viewer);
    };
    const QImage narrow = paintWith(100, 300, nullptr);
    const QImage stored = paintWith(400, 40, nullptr);
    ASSERT_NE(narrow, stored) << "the two windows give the same grey values";

    const DraggedWindow handed{Slot, 1, 300, 100};
    EXPECT_EQ(paintWith(400, 40, &handed), narrow) << "the repaint did not show the window the drag handed over";
    EXPECT_EQ(window(1), std::make_pair(300, 100));
    ASSERT_NE(change(1).CurrentVoiLut, nullptr);
    EXPECT_EQ(change(1).CurrentVoiLut->Centre, 300);

    const DraggedWindow elsewhere{Slot, 2, 300, 100};
    EXPECT_EQ(paintWith(400, 40, &elsewhere), stored);
    EXPECT_EQ(window(1), std::make_pair(40, 400));
}

// The four keys over the actions: 5 width up, 6 width down, 7 centre up,
// 8 centre down, anything else nothing; MONOCHROME1 turns the centre round;
// a colour image stops at -1000 and 1000, a greyscale width at 1.
TEST_F(WindowDrag, EachKeyAppliesItsAction)
{
    readSlices(1);
    TFORM_MAIN* viewer = makeViewer();
    struct Case
    {
        TFORM_MAIN::DragDirection direction;
        int32_t action;
        int32_t amount;
        bool monochrome1;
        bool colour;
        std::pair<double, double> result;
    };
    using Direction = TFORM_MAIN::DragDirection;
    constexpr Direction R = Direction::Right, L = Direction::Left, D = Direction::Down, U = Direction::Up;
    const std::vector<Case> cases{
        {R, 5, 30, false, false, {40, 430}},   {L, 6, 30, false, false, {40, 370}},
        {D, 7, 30, false, false, {70, 400}},   {U, 8, 30, false, false, {10, 400}},
        {R, 9, 30, false, false, {40, 400}},   {R, 7, 30, true, false, {10, 400}},
        {L, 8, 30, true, false, {70, 400}},    {R, 5, 30, true, false, {40, 430}},
        {D, 6, 500, false, false, {40, 1}},    {R, 7, 5000, false, true, {1000, 400}},
        {L, 8, 5000, false, true, {-1000, 400}}, {D, 5, 5000, false, true, {40, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.direction) << " " << c.action << " " << c.amount);
        ScopedGlobal<int32_t> key{c.direction == R   ? CWMoveRight
                                  : c.direction == L ? CWMoveLeft
                                  : c.direction == D ? CWMoveDown
                                                     : CWMoveUp,
                                  c.action};
        change(1).Photometric = c.monochrome1 ? "MONOCHROME1" : "MONOCHROME2";
        change(1).ColorImage = c.colour;
        viewer->DragStartValue1 = 40;
        viewer->DragStartValue2 = 400;
        DraggedWindow dragged{Slot, 1, 40, 400};
        viewer->ApplyWindowDragStep(c.direction, c.amount, dragged);
        EXPECT_EQ(std::make_pair(dragged.Centre, dragged.Width), c.result);
    }
    change(1).ColorImage = false;
}

// The memory extension moves every single-frame object out once its series
// is loaded; a drag on such an image must work on it as on any other.
TEST_F(WindowDrag, AnImageMovedOutOfMemoryIsBroughtBackAndDragged)
{
    readSlices(2);
    store.MemoryExtensionOn = [] { return true; };
    TFORM_MAIN* viewer = makeViewer();
    store.OutsourceImage(Slot, 1, 0);
    ASSERT_TRUE(IsHdo(store.PeekHDO(Slot, 1), HDO_OUTSOURCED));
    const QImage before = tilePicture(viewer);

    const QPoint start(256, 256);
    press(viewer, start);
    drag(viewer, start);
    // The drag brought the object back as it started.
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(Slot, 1)));
    drag(viewer, start + QPoint(100, 0));
    drag(viewer, start + QPoint(100, 100));
    EXPECT_TRUE(viewer->WindowDrag);
    EXPECT_EQ(window(1), std::make_pair(118, 556));
    EXPECT_NE(tilePicture(viewer), before);
    release(viewer, start + QPoint(100, 100));
    hover(viewer, start + QPoint(100, 100));
    EXPECT_EQ(window(1), std::make_pair(118, 556));
}

TEST_F(WindowDrag, AMovedOutImageThatCannotComeBackIsNamedOnceAndKeepsItsWindow)
{
    readSlices(2);
    store.MemoryExtensionOn = [] { return true; };
    TFORM_MAIN* viewer = makeViewer();
    store.OutsourceImage(Slot, 1, 0);
    ASSERT_TRUE(IsHdo(store.PeekHDO(Slot, 1), HDO_OUTSOURCED));
    // No address room for the pages: the object stays outside.
    const MemoryMapCalls system = store.MemoryMap;
    store.MemoryMap.Mmap = [](void*, size_t, int, int) {
        errno = ENOMEM;
        return MAP_FAILED;
    };
    devodirtest::LogCapture log(QV_LOG_WARN);
    const QPoint start(256, 256);
    press(viewer, start);
    for (int step = 0; step <= 100; step += 20)
        drag(viewer, start + QPoint(step, step));
    release(viewer, start + QPoint(100, 100));
    store.MemoryMap = system;

    EXPECT_EQ(window(1), std::make_pair(40, 400));
    EXPECT_FALSE(viewer->WindowDrag);
    EXPECT_EQ(log.count("could not be brought back into memory for the drag: " + slicePath(1)), 1u) << log.text();
    // The next gesture with the pages reachable again works.
    hover(viewer, start);
    gesture(viewer, start, {start + QPoint(100, 0)});
    EXPECT_EQ(window(1), std::make_pair(118, 400));
}

} // namespace

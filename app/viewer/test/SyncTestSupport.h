#pragma once
// What the synchronised scrolling and 3D cursor tests share: series written
// as DICOM files with exact geometry (one value per slice in every pixel, so
// the rendered tile tells the slice apart) and read through the real imaging
// library, shown viewer windows side by side in the viewer table, and wheel
// events sent to a window.

#include "DragTestSupport.h"

#include "CtSliceWriter.h"
#include "TElScrollBar.h"
#include "ViewerControllerCalls.h"

#include <QWheelEvent>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace synctest {

using viewertest::ScopedGlobal;

// The geometry of a series: slice k (from 1) has position At(k).
struct Planes {
    std::function<std::array<double, 3>(int32_t k)> At;
    std::vector<double> Orientation;   // row, then column direction cosines
    int32_t Columns = 32;
    int32_t Rows = 32;
    double Spacing = 1.0;
    std::string Study = "1.2.826.0.1.3680043.2.1143.90";
    std::string Frame = "1.2.826.0.1.3680043.2.1143.90.1";
    // Optional per slice: its own orientation and frame of reference.
    std::function<std::vector<double>(int32_t k)> OrientationAt;
    std::function<std::string(int32_t k)> FrameAt;
};

class SyncFixture : public dragtest::RealImageDrag
{
protected:
    static constexpr int32_t SyncTile = 256;

    SyncFixture() : RealImageDrag(viewertest::FixtureContext::Own) { ScrollDirection = 0; }

    // `count` slices of the planes in `slot`; slice k holds 30 k - 150 HU in
    // every pixel, windowed 40 / 400, so that the first ten slices each have
    // their own grey.
    void readPlanes(int32_t slot, int32_t count, const Planes& planes)
    {
        ASSERT_TRUE(useRealLibrary());
        allocate(slot, count);
        const std::string series = planes.Frame + "." + std::to_string(slot);
        for (int32_t k = 1; k <= count; ++k) {
            ctstudy::CtSlice slice = ctstudy::TestCtSlice(k, planes.Rows, planes.Columns, series, planes.Study);
            const std::array<double, 3> p = planes.At(k);
            slice.Position = {p[0], p[1], p[2]};
            slice.Orientation = planes.OrientationAt ? planes.OrientationAt(k) : planes.Orientation;
            slice.PixelSpacing = planes.Spacing;
            slice.FrameOfReferenceUid = planes.FrameAt ? planes.FrameAt(k) : planes.Frame;
            slice.SeriesNumber = slot + 1;
            std::fill(slice.Pixels.begin(), slice.Pixels.end(), static_cast<uint16_t>(874 + 30 * k));
            const std::string path =
                folder.file("p" + std::to_string(slot) + "-" + std::to_string(k) + ".dcm");
            std::string error;
            ASSERT_TRUE(ctstudy::WriteCtSliceFile(path, slice, error)) << error;
            ASSERT_EQ(form->Loader->BildInSpeicher(path, false, slot, k, false), 0) << path;
        }
        for (int32_t k = 1; k <= count; ++k) {
            form->Loader->AddScanlineInfoToStruct(slot, k);
            form->SetImageWindowValues(slot, k, 400, 40);
        }
    }

    // A shown viewer of one tile of SyncTile pixels at [0][index], `left`
    // pixels into the frame, showing `slot` in the tile layout, painted once.
    TFORM_MAIN* placeViewer(size_t index, int32_t slot, int32_t left, int32_t tileCode = 1)
    {
        auto* viewer = new TFORM_MAIN(frame.get(), NewViewerContext(), left, 0, SyncTile + 40, SyncTile + 40,
                                      static_cast<int32_t>(index) + 1, 1);
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->SwitchButtonsOn = false;
        viewer->TileLayoutCode = tileCode;
        viewer->Show();
        viewer->SeriesSlot = slot;
        if (tileCode == 1) {
            viewer->PAN_TEMP_1->resize(SyncTile, SyncTile);
            viewer->ClearTileBitmaps();
        }
        viewer->UpdateScrollRange();
        viewerTable()[0][index] = viewer;
        viewer->RepaintTiles(0, true);
        return viewer;
    }

    // One wheel notch over the window (down: towards later images).
    static void wheel(TFORM_MAIN* viewer, bool down)
    {
        const QPoint global = viewer->PAN_TEMP_1->mapToGlobal(QPoint(20, 20));
        QWheelEvent event(viewer->mapFromGlobal(global), global, QPoint(), QPoint(0, down ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer, &event);
    }

    // The image the first tile shows.
    static int32_t shown(TFORM_MAIN* viewer) { return viewer->TileImageIndex(viewer->PAN_TEMP_1); }
    // The grey at the centre of the first tile's picture.
    static int32_t centreGrey(TFORM_MAIN* viewer)
    {
        const QImage& picture = viewer->PAN_TEMP_1->Picture();
        return qGray(picture.pixel(picture.width() / 2, picture.height() / 2));
    }
    // The grey each image of the window's series shows, found by scrolling
    // the window through them; the window ends where it started.
    static std::vector<int32_t> greys(TFORM_MAIN* viewer, int32_t count)
    {
        const int32_t start = viewer->ScrollBar1->Position();
        std::vector<int32_t> result(static_cast<size_t>(count) + 1, -1);
        for (int32_t k = 1; k <= count; ++k) {
            viewer->ScrollBar1->SetPosition(k - 1);
            viewer->RepaintTiles(0, true);
            result[static_cast<size_t>(k)] = centreGrey(viewer);
        }
        viewer->ScrollBar1->SetPosition(start);
        viewer->RepaintTiles(0, true);
        return result;
    }

    ScopedGlobal<int32_t> syncType{SyncType, 1};
    ScopedGlobal<int32_t> distance{Min3DCursorDistance, 300};
    ScopedGlobal<bool> strict{FrameOfRefStrict, false};
    ScopedGlobal<bool> asym{FixAsymPixelSpacing, true};
    ScopedGlobal<bool> partner{AutoScrollMultiPart, false};
    ScopedGlobal<bool> newFocus{ScrollFocusHandlingNeu, false};
    ScopedGlobal<bool> acceleration{WheelAcceleration, false};
    ScopedGlobal<bool> later{ScoutRedrawAsynchrone, false};
    ScopedGlobal<bool> orientationCalc{OrientationCalc, false};
    ScopedGlobal<int32_t> direction{ScrollDirection, 0};
};

// Planes along z: slice k at z = first + step (k - 1), axial.
inline Planes AxialPlanes(double first, double step)
{
    Planes planes;
    planes.At = [first, step](int32_t k) { return std::array<double, 3>{0.0, 0.0, first + step * (k - 1)}; };
    planes.Orientation = {1, 0, 0, 0, 1, 0};
    return planes;
}

} // namespace synctest

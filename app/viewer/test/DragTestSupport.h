#pragma once
// What the drag tests on real images share: shown viewer windows over images
// read from DICOM files through the real imaging library (generated CT slices
// or any file), entered in the viewer table of the form's context, and real
// mouse events (press, moves with the button held, release, moves without a
// button) sent to a tile.

#include "../../shell/test/loading/SeriesTestSupport.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "MouseToolState.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewerControllerCalls.h"
#include "ViewerTestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dragtest {

using viewertest::ScopedGlobal;

// The controller's calls into the series tree, the scan lines and the print
// pages, which these tests do not build, made to do and hold nothing.
inline void quietControllerCalls(TNEWDATAFORM& form)
{
    form.OnSeriesReleasedCall = [](TItemData*) {};
    form.OnItemReleasedCall = [](TItemData*) {};
    form.ResetScanlineParamsCall = [] {};
    form.PrintPagesKeepSeriesCall = [](int32_t) { return false; };
    form.ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>(); };
    form.PrintPageViewersCall = [](bool) { return std::vector<TFORM_MAIN*>(); };
}

class RealImageDrag : public readingtest::ReadingForm
{
protected:
    static constexpr int32_t Side = 64;
    static constexpr int32_t Slot = 0;
    static constexpr int32_t TileSide = 512;

    explicit RealImageDrag(FixtureContext over = FixtureContext::ProgramGlobals) : ReadingForm(over)
    {
        quietControllerCalls(*form);
        frame = std::make_unique<QWidget>();
        frame->resize(1400, 800);
        frame->show();
        savedGrid = viewerTable();
        viewerTable() = {};
        CurrentMouseTool = MouseTool{24};
        SavedMouseTool = MouseTool{0};
        ToolRestorePending = false;
        ToolHoldPhase = false;
        CurrentAnnotation = nullptr;
        MouseBindings.SetDefaults();
    }
    ~RealImageDrag() override
    {
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        CurrentMouseTool = MouseTool{0};
        SavedMouseTool = MouseTool{0};
        ToolRestorePending = false;
        viewerTable() = savedGrid;
        frame.reset();
    }

    // `count` generated CT slices of Side x Side pixels in `slot` (series
    // `seriesUid`), each windowed 40/400.
    void readSlices(int32_t count, int32_t slot = Slot,
                    const std::string& seriesUid = "1.2.826.0.1.3680043.2.1143.77.1")
    {
        ASSERT_TRUE(useRealLibrary());
        allocate(slot, count);
        for (int32_t k = 1; k <= count; ++k) {
            const std::string path = folder.file("s" + std::to_string(slot) + "-" + std::to_string(k) + ".dcm");
            seriestest::WriteCtSlice(path, k, Side, Side, seriesUid);
            ASSERT_EQ(form->Loader->BildInSpeicher(path, false, slot, k, false), 0) << path;
        }
        for (int32_t k = 1; k <= count; ++k)
            form->SetImageWindowValues(slot, k, 400, 40);
    }

    // One file as image 1 of a series of one image in `slot`.
    void readFile(const std::string& path, int32_t slot = Slot)
    {
        ASSERT_TRUE(useRealLibrary());
        allocate(slot, 1);
        ASSERT_EQ(form->Loader->BildInSpeicher(path, false, slot, 1, false), 0) << path;
    }

    // The path of generated slice k of `slot`.
    std::string slicePath(int32_t k, int32_t slot = Slot)
    {
        return folder.file("s" + std::to_string(slot) + "-" + std::to_string(k) + ".dcm");
    }

    // A shown viewer of one tile of TileSide pixels at [0][index] showing
    // `slot`, painted once.
    TFORM_MAIN* makeViewer(size_t index = 0, int32_t slot = Slot)
    {
        auto* viewer = new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, TileSide + 40, TileSide + 40,
                                      static_cast<int32_t>(index) + 1, 1);
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->SwitchButtonsOn = false;
        viewer->TileLayoutCode = 1;
        viewer->Show();
        viewer->SeriesSlot = slot;
        viewer->UpdateScrollRange();
        viewer->PAN_TEMP_1->resize(TileSide, TileSide);
        // The tile's picture takes the tile's size, as after a layout.
        viewer->ClearTileBitmaps();
        viewerTable()[0][index] = viewer;
        viewer->RepaintTiles(0, true);
        return viewer;
    }

    static void send(QWidget* tile, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), tile->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &event);
    }
    static void press(TFORM_MAIN* viewer, QPoint at)
    {
        send(viewer->PAN_TEMP_1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    }
    static void drag(TFORM_MAIN* viewer, QPoint at)
    {
        send(viewer->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at);
    }
    static void release(TFORM_MAIN* viewer, QPoint at)
    {
        send(viewer->PAN_TEMP_1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
    }
    static void hover(TFORM_MAIN* viewer, QPoint at)
    {
        send(viewer->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
    }
    // A whole gesture: the press, the first move that records the start, the
    // moves, the release and the move without a button that ends it.
    static void gesture(TFORM_MAIN* viewer, QPoint start, const std::vector<QPoint>& moves)
    {
        press(viewer, start);
        drag(viewer, start);
        for (const QPoint& at : moves)
            drag(viewer, at);
        const QPoint last = moves.empty() ? start : moves.back();
        release(viewer, last);
        hover(viewer, last);
    }

    std::pair<int32_t, int32_t> window(int32_t image, int32_t slot = Slot)
    {
        const tagCW& cw = *store.GetCWStruct(slot, image);
        return {cw.Centre, cw.Width};
    }
    DataChange& change(int32_t image, int32_t slot = Slot) { return *store.GetDataChange(slot, image); }
    static QImage tilePicture(TFORM_MAIN* viewer) { return viewer->PAN_TEMP_1->Picture().copy(); }

    ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    ScopedGlobal<bool> async{RedrawImagesAsynchrone, false};
    ScopedGlobal<bool> syncCw{SyncCW, false};
    ScopedGlobal<bool> syncZoom{SyncZoomMove, false};
    ScopedGlobal<bool> hideMenu{HideTopMenu, false};
    ScopedGlobal<bool> sidePanels{SidePanelAutoHide, false};
    ScopedGlobal<bool> keepImage{KeepOffisImageinMemory, false};
    ScopedGlobal<bool> keepDataset{KeepOffisDatasetinMemory, false};
    ScopedGlobal<int32_t> minX{MouseMoveMinDistanceX, 4};
    ScopedGlobal<int32_t> minY{MouseMoveMinDistanceY, 4};
    ScopedGlobal<int32_t> right{CWMoveRight, 7};
    ScopedGlobal<int32_t> left{CWMoveLeft, 8};
    ScopedGlobal<int32_t> down{CWMoveDown, 5};
    ScopedGlobal<int32_t> up{CWMoveUp, 6};
    std::unique_ptr<QWidget> frame;
    std::array<std::array<TFORM_MAIN*, ViewportsPerMonitor>, MonitorSlots> savedGrid{};
};

} // namespace dragtest

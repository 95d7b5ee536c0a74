// The drag engine of a viewer window: one handler for every tile's mouse
// movement turns a held button into window values, zoom, pan, scrolling and
// edge enhancement, and the first move no drag tool owns ends the gesture.

#include "ControllerGlobals.h"
#include "DeviceContext.h"
#include "ImagingRecords.h"
#include "MagnifierState.h"
#include "MonitorLayouts.h"
#include "MouseToolState.h"
#include "SettingsGlobals.h"
#include "TChangeMagGlasForm.h"
#include "TDataMan.h"
#include "TDragDropViewport.h"
#include "TFORM_MAIN.h"

#include "FrameEdgeEnhancement.h"
#include "QVLog.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "ViewerTruncation.h"
#include "ViewerWindowGrid.h"
#include "WinCursorPos.h"
#include "WindowKinds.h"
#include "WindowValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>

#include <QPoint>

namespace {

// Process-wide state of the drag engine (GUI thread only): the previous pan
// move's point ((0, 0): none yet) and the zoom offset and pan a zoom drag
// started from.
QPoint DragLastPanPoint(0, 0);
int32_t DragZoomStartOffset = 0;
int32_t DragZoomStartPanX = 0;
int32_t DragZoomStartPanY = 0;
// True while the three values above belong to the running zoom drag. MoveZoomDrag fills them once
// and EndDragGesture clears the flag; without it a later move would take the already changed zoom
// for the starting one.
bool DragZoomStartCaptured = false;

// Gives up the mouse only when this very tile holds it, so a grab held by another widget stays in
// place. A null tile is accepted.
void releaseDragCapture(TImage* tile)
{
    if (tile != nullptr && QWidget::mouseGrabber() == tile)
        tile->releaseMouse();
}

void captureDragTile(TImage* tile)
{
    // A hidden tile cannot hold the grab (and gets no moves to drag with).
    if (tile != nullptr && tile->isVisible() && QWidget::mouseGrabber() != tile)
        tile->grabMouse();
}

// The range value of a greyscale window drag for a start centre or width.
int32_t windowRangeValue(int32_t start)
{
    // Negative starts land here as well, so a centre of -500 gets 200, just as one of 40 does.
    if (start < 1000)
        return 200;
    if (start < 10000)
        return 1000;
    if (start < 30000)
        return 2000;
    if (start < 60000)
        return 3000;
    // From 60000 upwards the value drops to 100. The caller compares the start against it, so such
    // a start is larger than its range and serves as its own reference.
    return 100;
}

// Gives window units per pixel of movement: twice the reference is spread over the tile's extent.
// A reference of 200 on a tile 500 pixels wide gives 0.8, so 50 pixels change the value by 40.
float windowSensitivity(int32_t reference, int32_t extent)
{
    // A tile of extent 0 counts as one pixel, which keeps the division defined. The absolute value
    // lets a negative centre serve as reference without turning the direction of the drag around.
    const float value = std::fabs(static_cast<float>(reference) / static_cast<float>(std::max(extent, 1))) * 2.0f;
    return std::clamp(value, 0.05f, 30.0f);
}

// Saturates instead of wrapping. It only helps when the sum was formed in 64 bits, which is why
// callers widen an operand before adding.
int32_t clampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// Tells whether a drag has pixels to work on, and may bring them back while answering. The window,
// magnifier and viewport drags ask before they record a start point; after a false the start stays
// unset, so the next move of the held button asks again.
bool TFORM_MAIN::DragObjectInMemory(int32_t series, int32_t image)
{
    if (Store() == nullptr || !Store()->IsImageLoaded(series, image))
        return false;
    const HGLOBAL stored = Store()->PeekHDO(series, image);
    // A read that failed or a file the archive does not hold has no pixels
    // a drag could change.
    if (!HoldsObject(stored))
        return false;
    // GetHDO is reached only for an object marked as moved out; one that is already in memory is
    // accepted without that call.
    if (!IsHdo(stored, HDO_OUTSOURCED))
        return true;
    // The memory extension moved the object out after its series loaded; it
    // is in memory all the same and comes back here as the paint brings it
    // back, so that the drag works on its pixels at once.
    if (IsRealHdo(Store()->GetHDO(series, image))) {
        // A success forgets the remembered failure, so the same image is logged again should it
        // fail later.
        m_restoreWarning = {};
        return true;
    }
    // Every move of a held button asks again: the failure is told once per image.
    const std::pair<int32_t, int32_t> key{series, image};
    if (m_restoreWarning != key) {
        // Only the latest failing image is remembered. Two images that fail in turn are therefore
        // both logged again at each change between them.
        m_restoreWarning = key;
        const tagDATA* file = Store()->GetDATA(series, image);
        QV_LOG(QV_LOG_WARN, "The image " << image << " of series slot " << series
                                         << " could not be brought back into memory for the drag: "
                                         << (file != nullptr ? std::string(file->Name()) : std::string()));
    }
    return false;
}

// Passes a move down a chain of takers, and whoever takes it returns at once: the repeating zoom,
// the floating windows, the synthetic end move, the annotations, then one drag tool. The order
// matters, because the magnifier and viewport windows are opened by drag tools below but must
// receive the following moves before those tools see them.
void TFORM_MAIN::PAN_TEMP_1_MouseMove(TImage* sender, TShiftState shift, int32_t x, int32_t y)
{
    IViewerController* controller = ViewerController();
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    // While the zoom repeats, moves are not looked at (the repeat stands for
    // a loop that processes no input).
    if (ZoomWhileHeldRunning())
        return;
    // A floating window that follows the pointer takes every move.
    if (ChangeMagGlasForm != nullptr && ChangeMagGlasForm->isVisible()) {
        ChangeMagGlasForm->Image1MouseMove(shift, x, y);
        return;
    }
    if (DragDropViewport != nullptr && DragDropViewport->isVisible()) {
        DragDropViewport->Image1MouseMove(shift, x, y);
        return;
    }
    // A call without a sender works on PAN_TEMP_1, so the code below can use the tile without
    // testing it.
    TImage* tile = sender != nullptr ? sender : PAN_TEMP_1;
    // The move another viewer sends to end this one's drag does nothing else.
    if (x == SyntheticMoveCoordinate && y == SyntheticMoveCoordinate) {
        // This comes before the panels are hidden and the hover states cleared, so ending another
        // viewer's drag has no such side effects.
        EndDragGesture(tile);
        return;
    }
    if (controller != nullptr) {
        if (SidePanelAutoHide)
            controller->HideSidePanels();
        if (HideTopMenu)
            controller->HideTopForms();
    }
    // The earlier test returned only when both coordinates held the marker value. A move in which
    // just one of them holds it still gets here and leaves the hover states alone.
    if (grid != nullptr && x != SyntheticMoveCoordinate && y != SyntheticMoveCoordinate)
        grid->ClearOtherHoverStates(this);
    UpdateDensityReadout(tile, x, y);

    // Annotations are asked before the tools, so a gesture on one is not also read as a pan or a
    // window drag with the same button.
    if (MoveAnnotationGesture(tile, shift, x, y))
        return;
    // While an annotation is current no drag tool may start. Ending the gesture here also gives
    // back the mouse grab and the saved tool of a drag that was still running.
    if (CurrentAnnotation != nullptr) {
        EndDragGesture(tile);
        return;
    }
    // The drag tools in the order they are tried; the first one the buttons
    // and keys bind owns the move.
    using MoveBranch = void (TFORM_MAIN::*)(TImage*, int32_t, int32_t);
    // The order decides when the same buttons and keys fit several tools: a combination bound to
    // both Window and Pan runs the window drag. A new tool needs its row here and its flag in
    // EndDragGesture, or its drag would not be recognised when it ends.
    static constexpr std::pair<MouseTool, MoveBranch> Branches[] = {
        {MouseTool::Cursor3D, &TFORM_MAIN::MoveCursor3D},
        {MouseTool::Window, &TFORM_MAIN::MoveWindowDrag},
        {MouseTool::DragDrop, &TFORM_MAIN::MoveViewportDragOpen},
        {MouseTool::Scroll, &TFORM_MAIN::MoveScrollDrag},
        {MouseTool::Magnifier, &TFORM_MAIN::MoveMagnifierOpen},
        {MouseTool::EdgeEnhancement, &TFORM_MAIN::MoveEdgeDrag},
        {MouseTool::Pan, &TFORM_MAIN::MovePanDrag},
        {MouseTool::ZoomDrag, &TFORM_MAIN::MoveZoomDrag},
    };
    for (const auto& [tool, branch] : Branches) {
        if (ToolMatchesShift(tool, tile, x, y, shift)) {
            (this->*branch)(tile, x, y);
            return;
        }
    }
    // No tool matched, for instance because the button was released or a modifier key changed, so
    // whatever drag was running is closed here.
    EndDragGesture(tile);
}

void TFORM_MAIN::MoveCursor3D(TImage* tile, int32_t x, int32_t y)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    // Both coordinates at -1 mean that no start point is recorded. The first move only records
    // one, and EndDragGesture puts -1 back after a drag. The drag tools share this pair, so one
    // gesture must be closed before another tool measures from its own start.
    if (DragStartX == -1 && DragStartY == -1) {
        DragStartX = x;
        DragStartY = y;
        return;
    }
    if (!PastDragThreshold(Cursor3DDrag, x, y))
        return;
    // The flag is set before the cursor changes, so a gesture that ends on the very next move is
    // still known to EndDragGesture, which then restores the saved tool.
    Cursor3DDrag = true;
    CurrentMouseMoveAction = MouseMove3dCursor;
    // False on the move that changed the cursor; the other windows start following with the move
    // after it.
    if (!StartDrag(tile, MouseTool::Cursor3D, nullptr))
        return;
    captureDragTile(tile);
    if (grid == nullptr)
        return;
    // The start point stays: every later move goes to the point again.
    try {
        grid->scrollToDot(this, x, y, SeriesSlot, TileImageIndex(tile), true);
        // Reached only when scrollToDot did not throw, so a failed jump does not mark the cursor
        // as shown.
        Cursor3DShown = true;
    } catch (...) {
        // The other windows keep what they show.
    }
}

// Opens the magnifier window over the pointer. It runs to its end once per gesture: as soon as the
// window is visible, PAN_TEMP_1_MouseMove hands the moves to it and no longer comes here.
void TFORM_MAIN::MoveMagnifierOpen(TImage* tile, int32_t x, int32_t y)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    const int32_t image = TileImageIndex(tile);
    if (DragStartX == -1 && DragStartY == -1) {
        if (!DragObjectInMemory(SeriesSlot, image))
            return;
        DragStartX = x;
        DragStartY = y;
        return;
    }
    if (!PastDragThreshold(MagnifierDrag, x, y))
        return;
    // The first move past the threshold only hides the cursor and leaves MagnifierDrag false, so
    // the next move is measured against the threshold again before the window opens.
    if (!StartDrag(tile, MouseTool::HiddenCursor, nullptr))
        return;
    MagnifierDrag = true;
    Magnifier.CentreX = x;
    Magnifier.CentreY = y;
    Magnifier.Series = SeriesSlot;
    Magnifier.Image = image;
    Magnifier.TileWidth = PAN_TEMP_1->width();
    Magnifier.TileHeight = PAN_TEMP_1->height();
    TChangeMagGlasForm* magnifier = ChangeMagGlasForm;
    if (magnifier == nullptr || grid == nullptr)
        return;
    Magnifier.Width = MagGlasWidth;
    Magnifier.Height = MagGlasHeight;
    const int32_t width = std::max(MagGlasWidth, 1);
    const int32_t height = std::max(MagGlasHeight, 1);
    // Turns the tile's coordinates into absolute ones and centres the glass on the pointer. For x
    // = 100 in a tile at 300 and a glass 200 wide, left becomes 100 + 300 - 100 = 300.
    const int32_t left = x + ViewerWindowGrid::AbsoluteLeft(tile) - width / 2;
    const int32_t top = y + ViewerWindowGrid::AbsoluteTop(tile) - height / 2;
    magnifier->Tag = image;
    magnifier->SetBounds(left, top, width, height);
    magnifier->Image1->setGeometry(0, 0, width, height);
    // The black picture has to be in place before PaintFloatingPicture runs, since that paints
    // into the existing picture and returns at once when there is none.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    magnifier->Image1->SetPicture(std::move(picture));
    PaintFloatingPicture(magnifier->Image1, image, -1);
    magnifier->Show();
    magnifier->Image1->Repaint();
    magnifier->move(left, top);
    magnifier->SourceViewer = this;
    releaseDragCapture(tile);
}

// Opens the small window that carries the pressed tile's image while it is dragged to another
// place. Like the magnifier it is opened once, and the visible window then receives the moves
// itself.
void TFORM_MAIN::MoveViewportDragOpen(TImage* tile, int32_t x, int32_t y)
{
    IViewerController* controller = ViewerController();
    // The tile of the press, not necessarily the one under the pointer.
    TImage* pressed = LastMousePress.Tile != nullptr ? LastMousePress.Tile : PAN_TEMP_1;
    const int32_t image = TileImageIndex(pressed);
    if (DragStartX == -1 && DragStartY == -1) {
        if (!DragObjectInMemory(SeriesSlot, image))
            return;
        // The drag starts where the button went down: a busy program reads
        // a quick drag's moves as one, and that one move is the whole drag.
        const bool pressedHere = LastMousePress.Viewer == this && LastMousePress.Tile == tile;
        // When the press was recorded on this tile the code goes on with the same move. With a
        // press at x = 100 and a first move at 180, the distance is 80 at once and the window can
        // open. With any other press this move becomes the start and the drag waits for the next
        // one.
        DragStartX = pressedHere ? LastMousePress.X : x;
        DragStartY = pressedHere ? LastMousePress.Y : y;
        if (!pressedHere)
            return;
    }
    if (!PastDragThreshold(ViewportDrag, x, y))
        return;
    // These steps resemble StartDrag, but the result of SetMouseStatus is ignored here: the window
    // must open on this move even though the cursor has just changed, because there may be no
    // further one.
    releaseDragCapture(pressed);
    ClearRightPressPoint();
    SaveCurrentTool();
    SetMouseStatus(MouseTool::HiddenCursor, nullptr);
    ViewportDrag = true;
    TDragDropViewport* window = DragDropViewport;
    if (window == nullptr || controller == nullptr)
        return;
    // The source is the viewer in which the button went down; this viewer stands in only when no
    // press is recorded.
    controller->SetViewportDrag(LastMousePress.Viewer != nullptr ? LastMousePress.Viewer : this, window);
    constexpr int32_t Side = 216;
    const int32_t left = x + ViewerWindowGrid::AbsoluteLeft(pressed) - Side / 2;
    const int32_t top = y + ViewerWindowGrid::AbsoluteTop(pressed) - Side / 2;
    window->Tag = image;
    window->SetBounds(left, top, Side, Side);
    window->Image1->setGeometry(0, 0, Side, Side);
    QImage picture(Side, Side, QImage::Format_RGB32);
    picture.fill(Qt::black);
    window->Image1->SetPicture(std::move(picture));
    PaintFloatingPicture(window->Image1, image, -2);
    window->Show();
    window->Image1->Repaint();
    window->move(left, top);
    window->SourceViewer = this;
}

// Paints an image into the target's own picture, frames it and then shows it. The target must
// already have a picture of the wanted size, because the size for the frames is read from it.
void TFORM_MAIN::PaintFloatingPicture(TImage* target, int32_t image, int32_t mode)
{
    if (target == nullptr || target->Picture().isNull())
        return;
    // The inset is switched off for this one paint and the former value put back afterwards, so a
    // viewer that had it suppressed already stays that way. MoveWindowDrag reads the same flag to
    // decide whether the pointer can be over the inset.
    const bool suppressed = ScoutInsetSuppressed;
    ScoutInsetSuppressed = true;
    ScoutRedrawFlag = true;
    {
        // The inner block ends the canvas's life before the target repaints, so the picture is no
        // longer being drawn on when it is shown.
        DeviceContext canvas(&target->Picture());
        ShowLeadREP(&canvas, image, mode);
        const int32_t w = target->Picture().width();
        const int32_t h = target->Picture().height();
        DrawFrameRect(&canvas, 1, 0, 0, h - 2, w - 2, 1);
        DrawFrameRect(&canvas, 0, 0, 5, h - 1, w - 1, 0);
    }
    ScoutInsetSuppressed = suppressed;
    target->Repaint();
}

// One axis is enough: with a minimum of 4 on both, a move from (100, 100) to (101, 104) passes.
// Once a drag has started it passes at any distance, so bringing the pointer back near the start
// does not stall it. The subtraction is done in 64 bits and cannot overflow.
bool TFORM_MAIN::PastDragThreshold(bool started, int32_t x, int32_t y) const
{
    if (started)
        return true;
    return std::abs(int64_t(x) - DragStartX) >= MouseMoveMinDistanceX ||
           std::abs(int64_t(y) - DragStartY) >= MouseMoveMinDistanceY;
}

// Compares the real cursor position with the recorded press, both in global coordinates, so it
// needs no move event. A press in another viewer, or none at all, gives false.
bool TFORM_MAIN::PointerLeftPress() const
{
    const MousePressRecord& press = LastMousePress;
    if (press.Viewer != this || press.Tile == nullptr)
        return false;
    const QPoint moved = CursorPos() - press.Tile->mapToGlobal(QPoint(press.X, press.Y));
    // The test for a zero offset matters when a minimum distance is 0: without it a pointer that
    // never moved would count as having left.
    return !moved.isNull() &&
           (std::abs(moved.x()) >= MouseMoveMinDistanceX || std::abs(moved.y()) >= MouseMoveMinDistanceY);
}

// Prepares a move of a drag and tells whether it may act. The tool is saved before the cursor is
// changed, because EndDragGesture goes back to what was saved. The grab is released on the way, so
// callers that go on dragging in the tile take it again with captureDragTile.
bool TFORM_MAIN::StartDrag(TImage* tile, MouseTool tool, QWidget* control)
{
    releaseDragCapture(tile);
    ClearRightPressPoint();
    SaveCurrentTool();
    // A changed cursor is all the first move past the threshold does.
    return !SetMouseStatus(tool, control);
}

// Closes whatever drag is running. It is also called for plain moves with no button held; then the
// large block is skipped and only the pan point and the window target are reset.
void TFORM_MAIN::EndDragGesture(TImage* tile)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    const bool anyDrag =
        WindowDrag || PanDrag || MagnifierDrag || EdgeDrag || ZoomDrag || ScrollDrag || Cursor3DDrag || ViewportDrag;
    if (anyDrag) {
        releaseDragCapture(tile);
        RestoreSavedTool();
        CurrentMouseMoveAction = 0;
        MagnifierDrag = false;
        ScrollDrag = false;
        ViewportDrag = false;
        Cursor3DDrag = false;
        if (EdgeDrag) {
            // The other images of the series sharpen when they are shown.
            const int32_t tileImage = TileImageIndex(tile);
            const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr;
            // The image under the pointer is left out, because MoveEdgeDrag has already sharpened
            // it with the final strength. Images are numbered from 1, and those without a loaded
            // change record are passed over.
            for (int32_t image = 1; record != nullptr && image <= record->ImageCount; ++image) {
                if (DataChange* change =
                        image != tileImage ? LoadedDataChange(Store(), SeriesSlot, image) : nullptr)
                    change->EdgeRedo = true;
            }
            EdgeDrag = false;
        }
        DragStartX = -1;
        DragStartY = -1;
        if (PanDrag) {
            releaseDragCapture(tile);
            PanDrag = false;
        }
        if (WindowDrag) {
            // Must be cleared before ApplyWindowToViewports is called: that method paints smoothly
            // only when no window drag is running, and the last repaint would otherwise stay in
            // the quick quality of the moves.
            WindowDrag = false;
            // The last window once more, now in full quality.
            if (const tagCW* cw =
                    Store() != nullptr && Store()->IsImageLoaded(WindowDragSeries, WindowDragImage)
                        ? Store()->GetCWStruct(WindowDragSeries, WindowDragImage)
                        : nullptr)
                ApplyWindowToViewports(DraggedWindow{WindowDragSeries, WindowDragImage, cw->Centre, cw->Width}, false);
            releaseDragCapture(tile);
        } else {
            // The other drags painted with whatever quality their moves asked for. One more
            // repaint follows, over the synchronised viewports when the series scrolls in step,
            // otherwise over this viewer's tiles with smoothing on again.
            const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr;
            if (record != nullptr && record->SyncScroll && grid != nullptr) {
                grid->RepaintSyncedViewports();
            } else {
                Smooth = true;
                RepaintTiles(0, true);
            }
        }
        if (ZoomDrag) {
            ZoomDrag = false;
            DragZoomStartCaptured = false;
            DragZoomStartOffset = 0;
            DragZoomStartPanX = 0;
            DragZoomStartPanY = 0;
        }
    }
    // (0, 0) makes the next pan record its first point instead of jumping by the distance from
    // where the last one stopped.
    DragLastPanPoint = QPoint(0, 0);
    // Only a gesture that had noted a window target calls the loader, so ordinary moves of the
    // pointer do not.
    if (WindowDragSeries != -1 && WindowDragImage > 0 && Context.Loader != nullptr)
        Context.Loader->FreeCachedDicomObjects();
    // No target: the series -1 (the image index follows the window's
    // starting state, -1).
    WindowDragSeries = -1;
    WindowDragImage = -1;
}

// ---- window drag ---------------------------------------------------------------------

void TFORM_MAIN::MoveWindowDrag(TImage* tile, int32_t x, int32_t y)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    if (grid == nullptr || Store() == nullptr)
        return;
    int32_t series = SeriesSlot;
    int32_t image = TileImageIndex(tile);
    bool onInset = false;
    // Over the scout inset the drag windows the scout image.
    const SerieBilder* record = Store()->HasSerieBilder(SeriesSlot);
    // The scout image lies in a companion slot at a fixed distance from the series' own slot, so
    // the drag has to address that slot to change the scout's window.
    const int32_t partner = SeriesSlot + COMPANION_SLOT_OFFSET;
    if (record != nullptr && record->ScoutImage != -1 && ScoutInsetShown && !ScoutInsetSuppressed &&
        SeriesInStore(Store(), partner) && Store()->IsImageLoaded(partner, record->ScoutImage)) {
        const int32_t scout = record->ScoutImage;
        const BITMAPHANDLE* bitmap = Store()->GetLeadBitmap(partner, scout, 0);
        const int32_t bitmapWidth = bitmap != nullptr ? bitmap->Width : 0;
        const int32_t bitmapHeight = bitmap != nullptr ? bitmap->Height : 0;
        const int32_t insetWidth = GetScoutInsetSize("x", tile->width(), false, scout, partner, bitmapHeight,
                                                     bitmapWidth, tile->height());
        const int32_t insetHeight = GetScoutInsetSize("y", tile->height(), false, scout, partner, bitmapHeight,
                                                      bitmapWidth, tile->width());
        // The inset fills the tile's top left corner. With an inset of 120 by 90, the point (100,
        // 80) windows the scout and (100, 95) the image itself.
        if (x < insetWidth && y < insetHeight) {
            series = partner;
            image = scout;
            onInset = true;
        }
    }

    if (DragStartX == -1 && DragStartY == -1) {
        if (!SeriesInStore(Store(), SeriesSlot) || !DragObjectInMemory(series, image))
            return;
        const tagCW* cw = Store()->GetCWStruct(series, image);
        if (cw == nullptr)
            return;
        DragStartX = x;
        DragStartY = y;
        // The drag moves the window in whole units from where it stood.
        DragStartValue1 = TruncateToInt(std::round(cw->Centre));
        DragStartValue2 = TruncateToInt(std::round(cw->Width));
        // Ties the gesture to one image. The start values are that image's, and EndDragGesture
        // reads the final window from the same target.
        WindowDragSeries = series;
        WindowDragImage = image;
        return;
    }
    // A move that crosses the border of the inset, or reaches another image, is ignored until the
    // pointer is back over the target; otherwise one image's start values would be applied to the
    // other.
    if (series != WindowDragSeries || image != WindowDragImage)
        return;
    if (!WindowDrag) {
        if (!PastDragThreshold(false, x, y) || !StartDrag(tile, MouseTool::Window, nullptr))
            return;
        captureDragTile(tile);
        WindowDrag = true;
    }

    // Images without a window level use the one colour setting for both values; the others get a
    // range that depends on the start centre and width.
    int32_t centreRange = CWColorSensitivity;
    int32_t widthRange = CWColorSensitivity;
    if (::UsesWindowLevel(*Store(), series, image)) {
        centreRange = windowRangeValue(DragStartValue1);
        widthRange = windowRangeValue(DragStartValue2);
    }
    // A start inside the range is replaced by the range, so that small values can still be dragged
    // at a useful speed. A greyscale centre of 40 has the range 200 and uses 200; a centre of 400
    // has the same range and uses 400.
    const int32_t centreReference = std::abs(int64_t(DragStartValue1)) <= centreRange ? centreRange : DragStartValue1;
    const int32_t widthReference = std::abs(int64_t(DragStartValue2)) <= widthRange ? widthRange : DragStartValue2;
    const float horizontal = windowSensitivity(centreReference, tile->width());
    const float vertical = windowSensitivity(widthReference, tile->height());
    // The axis a move leaves alone keeps the window the image has now (the
    // paint may have taken it from a lookup-table entry since the last move).
    tagCW* cw = Store()->GetCWStruct(series, image);
    if (cw == nullptr)
        return;
    // The steps below overwrite a value with start plus distance rather than adding to the
    // previous move's result. Rounding therefore does not build up over a long drag, and the
    // distance from the start alone sets the value.
    DraggedWindow window{series, image, cw->Centre, cw->Width};
    // Left and up scale the distance as right and down do.
    if (x > DragStartX)
        ApplyWindowDragStep(DragDirection::Right, clampToInt32(int64_t(float(x - DragStartX) * horizontal)), window);
    else if (x < DragStartX)
        ApplyWindowDragStep(DragDirection::Left, clampToInt32(int64_t(float(DragStartX - x) * horizontal)), window);
    if (y > DragStartY)
        ApplyWindowDragStep(DragDirection::Down, clampToInt32(int64_t(float(y - DragStartY) * vertical)), window);
    else if (y < DragStartY)
        ApplyWindowDragStep(DragDirection::Up, clampToInt32(int64_t(float(DragStartY - y) * vertical)), window);

    // On the start point neither step ran and the window still equals the stored one, so there is
    // nothing to write or repaint.
    if (x == DragStartX && y == DragStartY)
        return;
    // The target's window record takes the new window even when no viewer
    // of the ones below shows it.
    cw->Centre = window.Centre;
    cw->Width = window.Width;
    ApplyWindowToViewports(window, onInset);
}

// Changes only the window passed in and leaves the image's records to the caller. Which value a
// direction moves, and which way, comes from the user's settings, so right can mean centre up or
// width down.
void TFORM_MAIN::ApplyWindowDragStep(DragDirection direction, int32_t amount, DraggedWindow& window)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    const int32_t series = window.Series;
    const int32_t image = window.Image;
    if (grid == nullptr || Store() == nullptr || !Store()->IsImageLoaded(series, image))
        return;
    const DataChange* change = Store()->HasDataChange(series, image);
    if (Store()->GetCWStruct(series, image) == nullptr || change == nullptr)
        return;
    int32_t setting = 0;
    switch (direction) {
    case DragDirection::Right: setting = CWMoveRight; break;
    case DragDirection::Left: setting = CWMoveLeft; break;
    case DragDirection::Down: setting = CWMoveDown; break;
    case DragDirection::Up: setting = CWMoveUp; break;
    }
    const auto action = static_cast<WindowDragAction>(setting);
    const bool greyscale = ::UsesWindowLevel(*Store(), series, image);
    int64_t step = amount;
    // MONOCHROME1 is shown inverted, so its centre moves the other way.
    if (greyscale && (action == WindowDragAction::CentreUp || action == WindowDragAction::CentreDown) &&
        change->Photometric.find("MONOCHROME1") != std::string::npos)
        step = -step;
    // With a start centre of 40 and an amount of 15, CentreUp gives 55, or 25 for a MONOCHROME1
    // image, whose step was negated above.
    switch (action) {
    case WindowDragAction::WidthUp: window.Width = clampToInt32(int64_t(DragStartValue2) + step); break;
    case WindowDragAction::WidthDown: window.Width = clampToInt32(int64_t(DragStartValue2) - step); break;
    case WindowDragAction::CentreUp: window.Centre = clampToInt32(int64_t(DragStartValue1) + step); break;
    case WindowDragAction::CentreDown: window.Centre = clampToInt32(int64_t(DragStartValue1) - step); break;
    // A setting that names none of the four actions leaves the window as it came in, limits
    // included.
    default: return;
    }
    if (greyscale) {
        // A greyscale width must stay positive: a start of 50 with 80 taken off would be -30 and
        // becomes 1. The centre has no such limit.
        window.Width = std::max(window.Width, 1.0);
    } else {
        // Colour images take both values as adjustments around zero, so each may be negative but
        // stays within 1000 either way.
        window.Centre = std::clamp(window.Centre, -1000.0, 1000.0);
        window.Width = std::clamp(window.Width, -1000.0, 1000.0);
    }
}

// Stores a window in one image, as its manual entry and as its window values. Images whose change
// record is not loaded are skipped, which lets callers run over a whole series without checking
// first.
void TFORM_MAIN::WriteWindowToImage(int32_t series, int32_t image, double width, double centre)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    DataChange* change = LoadedDataChange(Store(), series, image);
    if (change == nullptr || grid == nullptr)
        return;
    const VoiLutParam* current = change->CurrentVoiLut;
    // An active lookup or named table stays the current choice and only the window values change.
    // In the other cases, including no current entry, the manual entry is filled and becomes
    // current, provided there is one to be had.
    if (current == nullptr || (current->Kind != VOI_KIND_LOOKUP_TABLE && current->Kind != VOI_KIND_NAMED_TABLE)) {
        if (VoiLutParam* manual = GetManualWindowEntry(series, image, true)) {
            manual->Centre = centre;
            manual->Width = width;
            change->CurrentVoiLut = manual;
        }
    }
    ::SetImageWindowValues(*Store(), series, image, width, centre);
}

// Writes the window to the images it applies to and then repaints the viewers concerned. The
// target may be one image, its series when changes are shared, or the series of the visible
// synchronised viewers; the reconstruction views can come on top.
void TFORM_MAIN::ApplyWindowToViewports(const DraggedWindow& window, bool onInset)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    const int32_t series = window.Series;
    const double width = window.Width;
    const double centre = window.Centre;
    if (grid == nullptr || Store() == nullptr)
        return;
    const SerieBilder* record = Store()->HasSerieBilder(series);
    if (record == nullptr)
        return;
    // A set, because a viewer can be reached by both loops below and should still be repainted
    // just once. This viewer is in it from the start, as it shows the drag even when nothing else
    // qualifies.
    std::set<TFORM_MAIN*> toRepaint{this};
    auto writeSeries = [this, width, centre](int32_t slot) {
        const SerieBilder* target = Store()->HasSerieBilder(slot);
        if (target == nullptr)
            return;
        for (int32_t image = 1; image <= target->ImageCount && image <= MAX_IMAGE_NUMBER && !StopFlag; ++image)
            WriteWindowToImage(slot, image, width, centre);
    };

    // A drag on the inset stays with the scout even when synchronisation is on, since a window
    // chosen for the scout does not suit the image series.
    if (!record->SyncScroll || !SyncCW || onInset) {
        if (!record->ShareChanges)
            WriteWindowToImage(series, window.Image, width, centre);
        else
            writeSeries(series);
    } else {
        for (const auto& monitor : GridViewers()) {
            for (TFORM_MAIN* viewer : monitor) {
                if (viewer == nullptr || !ViewerVisible(viewer) ||
                    !SeriesInStore(Store(), viewer->SeriesSlot))
                    continue;
                const SerieBilder* shown = Store()->HasSerieBilder(viewer->SeriesSlot);
                if (shown == nullptr || !shown->SyncScroll)
                    continue;
                viewer->FreePaintDC();
                writeSeries(viewer->SeriesSlot);
                toRepaint.insert(viewer);
            }
        }
    }
    // The reconstruction views sit in viewers 10 to 16 of the monitor.
    const ViewerTable& viewers = GridViewers();
    // A negative monitor index is ruled out before the cast, which would turn it into a huge
    // number.
    if (record->IsReconstructed && !onInset && MonitorIndex >= 0 && size_t(MonitorIndex) < viewers.size()) {
        const auto& monitor = viewers[size_t(MonitorIndex)];
        // Counted from 0, viewers 10 to 16 are the entries 9 to 15. A monitor with fewer viewers
        // ends the loop earlier.
        for (size_t index = 9; index < 16 && index < monitor.size(); ++index) {
            TFORM_MAIN* viewer = monitor[index];
            if (viewer == nullptr || !ViewerVisible(viewer) || !SeriesInStore(Store(), viewer->SeriesSlot))
                continue;
            writeSeries(viewer->SeriesSlot);
            toRepaint.insert(viewer);
        }
    }
    const bool smooth = !WindowDrag;
    // Repainting waits until the writes are done, so no viewer shows a series that is only partly
    // changed.
    for (TFORM_MAIN* viewer : toRepaint) {
        viewer->Smooth = smooth;
        viewer->RepaintTiles(0, true, &window);
    }
}

// ---- pan, zoom and scroll ----------------------------------------------------------

void TFORM_MAIN::PropagateZoomPan(TImage* tile, int32_t image, bool zoom, int32_t zoomOffset, int32_t panX,
                                  int32_t panY)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    if (grid == nullptr || Store() == nullptr)
        return;
    const bool wholeSeries = IsCTOrMRSeries();
    // Decides which images take the change. In a CT or MR series that is every loaded one;
    // elsewhere an image must be active, follow its series, or be the one under the pointer.
    auto qualifies = [&](const DataChange& target, int32_t index, bool sameViewer) {
        if (wholeSeries || target.ActiveImage || target.FollowsSeriesChanges)
            return true;
        // The image under the pointer takes a pan always, a zoom in this
        // viewer only.
        return index == image && (sameViewer || !zoom);
    };
    // A pan leaves the zoom offset alone, so callers may pass 0 for it. A zoom writes the pan too,
    // because the pointed spot must keep its place.
    auto write = [&](DataChange& target) {
        if (zoom)
            target.ZoomOffset = zoomOffset;
        target.PanX = panX;
        target.PanY = panY;
    };
    const SerieBilder* record = Store()->HasSerieBilder(SeriesSlot);
    // With synchronised scrolling and zooming the change goes to the visible viewers that scroll
    // in step. A pan then reaches the image with the same number in each of them, whatever series
    // they show.
    if (record != nullptr && record->SyncScroll && SyncZoomMove) {
        for (const auto& monitor : grid->Viewers()) {
            for (TFORM_MAIN* viewer : monitor) {
                if (StopFlag)
                    return;
                if (viewer == nullptr || !ViewerVisible(viewer) ||
                    !SeriesInStore(Store(), viewer->SeriesSlot))
                    continue;
                const SerieBilder* shown = Store()->HasSerieBilder(viewer->SeriesSlot);
                if (shown == nullptr || !shown->SyncScroll)
                    continue;
                viewer->FreePaintDC();
                for (int32_t index = 1; index <= shown->ImageCount && !StopFlag; ++index) {
                    DataChange* target = LoadedDataChange(Store(), viewer->SeriesSlot, index);
                    if (target == nullptr || !qualifies(*target, index, false))
                        continue;
                    write(*target);
                    grid->RepaintImageEverywhere(viewer->SeriesSlot, index, false);
                }
            }
        }
        return;
    }
    // A series without a record has no images to visit, so the loop does nothing.
    const int32_t count = record != nullptr ? record->ImageCount : 0;
    for (int32_t index = 1; index <= count && !StopFlag; ++index) {
        DataChange* target = LoadedDataChange(Store(), SeriesSlot, index);
        if (target == nullptr || !qualifies(*target, index, true))
            continue;
        write(*target);
        Smooth = false;
        // Images that no tile shows get the new values too, but have nothing to repaint.
        const int32_t shownIn = TileOfImage(index);
        if (shownIn > 0)
            RepaintTile(shownIn, index);
    }
    (void)tile;
}

void TFORM_MAIN::MovePanDrag(TImage* tile, int32_t x, int32_t y)
{
    if (DragStartX == -1 && DragStartY == -1) {
        DragStartX = x;
        DragStartY = y;
        return;
    }
    if (!PastDragThreshold(PanDrag, x, y))
        return;
    PanDrag = true;
    const int32_t image = TileImageIndex(tile);
    const DataChange* change = LoadedDataChange(Store(), SeriesSlot, image);
    if (change == nullptr)
        return;
    if (!StartDrag(tile, MouseTool::Pan, nullptr))
        return;
    captureDragTile(tile);
    // The width scales both axes, so a movement of the same length gives the same pan horizontally
    // and vertically even in a tile that is not square.
    const int32_t width = tile->width();
    // The pan grows by the distance since the previous move, not since the start. From x = 100 to
    // 110, -10 pixels are converted and added to the image's present pan, which is why the last
    // point must be renewed at the end of each move.
    const int32_t panX = TruncateToInt(change->PanX + PixelsToPan(width, double(DragLastPanPoint.x()) - x));
    const int32_t panY = TruncateToInt(change->PanY + PixelsToPan(width, double(DragLastPanPoint.y()) - y));
    // The first move only records where the pan starts from.
    if (DragLastPanPoint.x() != 0 && DragLastPanPoint.y() != 0)
        PropagateZoomPan(tile, image, false, 0, panX, panY);
    DragLastPanPoint = QPoint(x, y);
}

void TFORM_MAIN::MoveZoomDrag(TImage* tile, int32_t x, int32_t y)
{
    if (DragStartX == -1 && DragStartY == -1) {
        DragStartX = x;
        DragStartY = y;
        return;
    }
    if (!PastDragThreshold(ZoomDrag, x, y))
        return;
    const int32_t image = TileImageIndex(tile);
    const DataChange* change = LoadedDataChange(Store(), SeriesSlot, image);
    if (change == nullptr)
        return;
    if (!StartDrag(tile, MouseTool::ZoomDrag, tile))
        return;
    // Without vertical movement there is no zoom to apply. Leaving here keeps a purely sideways
    // first move from counting as a zoom drag.
    if (y == DragStartY)
        return;
    ZoomDrag = true;
    captureDragTile(tile);
    if (!DragZoomStartCaptured) {
        // Taken once, before the first write, because the image's own values change with the moves
        // that follow.
        DragZoomStartOffset = TruncateToInt(change->ZoomOffset);
        DragZoomStartPanX = change->PanX;
        DragZoomStartPanY = change->PanY;
        DragZoomStartCaptured = true;
    }
    const int32_t width = tile->width();
    // The stored offset is relative to the tile's width; in pixel units it can be added to the
    // mouse distance.
    const double start = RelativeToPixels(width, DragZoomStartOffset);
    const double base = change->FitPercent;
    const double dy = double(y) - DragStartY;
    // Down enlarges and up reduces, one unit per pixel. With a fit of 100, a start offset of 20
    // and 30 pixels down, pixels is 50 and the image is shown at 150.
    double pixels = start + dy;
    // Fit plus offset stays between 2 and 5000, which keeps the zoom away from zero and below.
    // With a fit of 80 and pixels at -90 the sum would be -10; pixels becomes -78 and the sum 2.
    if (base + pixels > 5000.0)
        pixels = 5000.0 - base;
    else if (base + pixels < 2.0)
        pixels = 2.0 - base;
    const int32_t zoomOffset = TruncateToInt(PixelsToRelative(width, pixels));
    const tagData* header = Store()->GetDataStruct(SeriesSlot, image);
    // The pan is corrected from the zoom and pan the drag started with, not
    // from the previous move's: each move's whole-pixel cut would otherwise
    // be magnified by the zooms that follow, and the pointed image point
    // would drift several pixels away from the pointer. The correction is
    // exact for a pan of whole pixels and linear in the pan; the fraction
    // of the start pan adds fraction x (new zoom / start zoom - 1).
    const double startPercent = base + start;
    // The relative growth since the drag began: from 100 to 150 it is 0.5. A start of zero would
    // divide by zero and counts as no growth.
    const double growth = startPercent != 0.0 ? (base + pixels) / startPercent - 1.0 : 0.0;
    // Splits the start pan, because the rescaling works on whole pixels. For 10.4 pixels and a
    // growth of 0.5, the 10 goes through the rescaling and the remaining 0.4 adds 0.2 by itself.
    auto correctedPan = [&](int32_t point, int32_t startPan, int32_t extent, bool horizontal) {
        const double startPixels = PanToPixels(width, startPan);
        const int32_t whole = TruncateToInt(startPixels);
        const int32_t correction =
            horizontal ? RescalePanX(point, whole, extent, base, start, pixels)
                       : RescalePanY(point, whole, extent, base, start, pixels);
        return TruncateToInt(PixelsToPan(width, startPixels + correction + (startPixels - whole) * growth));
    };
    // The fixed point is where the drag started, not where the pointer is now, so the image spot
    // first pointed at stays put while the zoom changes. A missing header gives an extent of 0.
    const int32_t panX =
        correctedPan(DragStartX, DragZoomStartPanX, header != nullptr ? header->DisplayWidth : 0, true);
    const int32_t panY =
        correctedPan(DragStartY, DragZoomStartPanY, header != nullptr ? header->DisplayHeight : 0, false);
    PropagateZoomPan(tile, image, true, zoomOffset, panX, panY);
}

void TFORM_MAIN::MoveScrollDrag(TImage* tile, int32_t x, int32_t y)
{
    if (DragStartX == -1 && DragStartY == -1) {
        DragStartX = x;
        DragStartY = y;
        return;
    }
    // Only vertical movement scrolls, so a sideways move changes nothing and does not start the
    // drag.
    if (y == DragStartY)
        return;
    if (!ScrollDrag) {
        if (!PastDragThreshold(false, x, y) || !StartDrag(tile, MouseTool::Scroll, nullptr))
            return;
        captureDragTile(tile);
        ScrollDrag = true;
        CurrentMouseMoveAction = MouseMoveScroll;
    }
    const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr;
    if (record == nullptr)
        return;
    const bool down = y > DragStartY;
    const int32_t position = ScrollBar1->Position();
    // The scroll bar counts rows while images are numbered from 1. At position 3 with 4 columns
    // the first image shown is 3 * 4 + 1 = 13.
    int32_t reference = position * TileCols() + 1;
    DataChange* change = LoadedDataChange(Store(), SeriesSlot, reference);
    // An image with two or more frames is scrolled through its frames; otherwise the drag scrolls
    // through the images. A missing change record counts as single frame, so the frame branches
    // below can use the pointer without testing it.
    const bool singleFrame = change == nullptr || change->FrameCount < 2;
    // Single-frame steps go through the scroll bar's handler as the keys do.
    auto scrollTo = [this](int32_t target) {
        int32_t pos = std::clamp(target, ScrollBar1->Min(), ScrollBar1->Max());
        bool doChange = false;
        ScrollBar1Scroll(escPosition, pos, doChange);
    };
    auto setFrame = [change](int32_t frame) {
        // Holds the frame between 0 and the last one; the inner maximum keeps the upper limit from
        // falling below 0.
        if (change != nullptr)
            change->CurrentFrame.store(std::clamp(frame, 0, std::max(change->FrameCount - 1, 0)));
    };
    switch (static_cast<ScrollDragMode>(ScrollMode)) {
    case ScrollDragMode::OneStepAMove:
        // The start follows the pointer, so the direction is judged from one move to the next. A
        // move makes one step however far it went, and reversing the mouse reverses the scrolling
        // at once.
        DragStartX = x;
        DragStartY = y;
        if (singleFrame) {
            if (down)
                scrollTo(reference >= record->ImageCount ? ScrollBar1->Max() : position + 1);
            else
                scrollTo(reference <= 1 ? ScrollBar1->Min() : position - 1);
        } else {
            setFrame(change->CurrentFrame.load() + (down ? 1 : -1));
        }
        break;
    case ScrollDragMode::ByDistance: {
        // Whole steps only: with a mapping of 10, 35 pixels give 3 steps and 9 give none. The
        // maximum guards against a setting of 0.
        const int32_t steps = (y - DragStartY) / std::max(ScrollSpeedMapping, 1);
        if (singleFrame) {
            scrollTo(position + steps);
            // The start moves on only when the bar did. Movements too short for a step therefore
            // add up until one is reached.
            if (ScrollBar1->Position() != position) {
                DragStartX = x;
                DragStartY = y;
            }
        } else {
            setFrame(change->CurrentFrame.load() + steps);
        }
        break;
    }
    // Here the pointer's height in the tile picks the place directly and the start point plays no
    // part. With a tile 500 high, a border of 50 and 200 images, the ratio is 0.5, and y = 250
    // asks for position 100.
    case ScrollDragMode::ByPosition: {
        int32_t usable = tile->height() - 2 * ScrollBorder;
        // A tile no higher than its two borders has nothing to divide by.
        if (usable <= 0)
            usable = 50;
        if (singleFrame) {
            const float ratio = float(record->ImageCount) / float(usable);
            scrollTo(TruncateToInt(double(y - ScrollBorder) * ratio));
        } else {
            const float ratio = float(change->FrameCount) / float(usable);
            const int32_t frame = TruncateToInt(double(y - ScrollBorder) * ratio);
            // Pointing into the lower border would ask for a frame past the end, so the result is
            // held at the last one.
            change->CurrentFrame.store(std::min(std::max(frame, ScrollBar1->Min()), change->FrameCount - 1));
        }
        break;
    }
    default:
        // An unknown mode scrolls nothing, and leaving here also skips the marking and the
        // repaint.
        return;
    }
    // Worked out again, because the bar has moved since and may have stopped at a limit.
    reference = ScrollBar1->Position() * TileCols() + 1;
    for (int32_t index = 1; index <= record->ImageCount; ++index) {
        // Leaves the first image shown as the only active one among those loaded. PropagateZoomPan
        // reads this mark when it chooses the images for a zoom or pan.
        if (DataChange* target = LoadedDataChange(Store(), SeriesSlot, index))
            target->ActiveImage = index == reference;
    }
    RepaintTiles(0, true);
}

// ---- edge enhancement ----------------------------------------------------------------

void TFORM_MAIN::MoveEdgeDrag(TImage* tile, int32_t x, int32_t y)
{
    SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr;
    if (record == nullptr || Context.Imaging == nullptr)
        return;
    if (DragStartX == -1 && DragStartY == -1) {
        DragStartX = x;
        DragStartY = y;
        // These two members hold the centre and width during a window drag; here they hold the
        // divisor and the strength. They have a meaning only within the gesture that set them.
        DragStartValue1 = record->EdgeDivisor;
        DragStartValue2 = record->EdgeStrength;
        return;
    }
    if (!EdgeDrag) {
        if (!PastDragThreshold(false, x, y) || !StartDrag(tile, MouseTool::EdgeEnhancement, nullptr))
            return;
        captureDragTile(tile);
        EdgeDrag = true;
        // Dragging switches the enhancement on for the series, so a strength set this way also
        // takes effect where it was off.
        record->EdgeEnhancement = true;
    }
    // Only the vertical movement sets the strength: 30 steps per tile height.
    const double steps = (double(y) - DragStartY) / double(std::max(tile->height(), 1)) * 30.0;
    // The drag does not change the divisor beyond bringing its start value into 1 to 32.
    record->EdgeDivisor = std::clamp(DragStartValue1, 1, 32);
    record->EdgeStrength = std::clamp(clampToInt32(int64_t(DragStartValue2) + TruncateToInt(steps)), 1, 64);

    const int32_t image = TileImageIndex(tile);
    DataChange* change = LoadedDataChange(Store(), SeriesSlot, image);
    if (change == nullptr)
        return;
    // Frame 0 stands for an image that has just one.
    const int32_t frame = change->FrameCount > 1 ? change->CurrentFrame.load() : 0;
    ::ApplyEdgeEnhancement(*Store(), *Context.Imaging, SeriesSlot, image, frame, change->EdgeApplied);
    // Set after the call, which is given the state from before this move and so can tell a first
    // sharpening from a repeated one. The redo mark goes too, as the pixels now match the series'
    // strength.
    change->EdgeApplied = true;
    change->EdgeRedo = false;
    Smooth = false;
    const int32_t shownIn = TileOfImage(image);
    if (shownIn > 0)
        RepaintTile(shownIn, image);
}

// The press and the release on a tile: the press record and the delayed
// start, the viewport selection, the scout inset's buttons, the zoom while
// held, the image marks and the right click that opens the navigation
// window. The annotation gestures of both are in
// TFORM_MAIN_AnnotationGestures.cpp.

#include "TFORM_MAIN.h"
#include "TChangeMagGlasForm.h"
#include "TDragDropViewport.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "LayoutMetrics.h"
#include "LogNames.h"
#include "MonitorLayouts.h"
#include "MouseToolState.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "ViewerTruncation.h"
#include "ViewerWindowGrid.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include <cmath>
#include <set>

namespace {

bool imageLoaded(TDataMan* store, int32_t series, int32_t image)
{
    return ViewerController() != nullptr && ImageInStore(store, series, image);
}

// The viewer's own navigation-window call when it has one, else the
// program's navigation window.
QWidget* navigationWindowOf(const TFORM_MAIN& viewer)
{
    if (viewer.NavigationWindowCall)
        return viewer.NavigationWindowCall();
    return ViewerUpCalls.NavigationWindow ? ViewerUpCalls.NavigationWindow() : nullptr;
}

// The skin of the navigation window while it is open, else null.
TVistaOptik* skinOfOpenNavigationWindow(const TFORM_MAIN& viewer)
{
    QWidget* navigation = navigationWindowOf(viewer);
    return navigation != nullptr && !DiscMode && navigation->isVisible() ? SkinOf(navigation) : nullptr;
}

} // namespace

// ---- press ---------------------------------------------------------------------------

void TFORM_MAIN::PAN_TEMP_1_MouseDown(TImage* sender, Qt::MouseButton button, TShiftState shift, int32_t x,
                                      int32_t y)
{
    {
        struct PressScope
        {
            int32_t& Depth;
            explicit PressScope(int32_t& depth) : Depth(depth) { ++Depth; }
            ~PressScope() { --Depth; }
            PressScope(const PressScope&) = delete;
            PressScope& operator=(const PressScope&) = delete;
        } scope(m_pressDepth);
        pressTile(sender != nullptr ? sender : PAN_TEMP_1, button, shift, x, y);
    }
    if (m_pressDepth == 0 && m_deferredRelease) {
        const DeferredRelease release = *m_deferredRelease;
        m_deferredRelease.reset();
        // A tile a layout removed meanwhile takes no release.
        if (release.Tile != nullptr)
            PAN_TEMP_1_MouseUp(release.Tile, release.Button, release.Shift, release.X, release.Y);
    }
}

void TFORM_MAIN::pressTile(TImage* tile, Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    LastMousePress = MousePressRecord{this, tile, shift, x, y};
    ToolExecutionTimer->SetEnabled(true);

    // A press where the last gesture ended, with no move since, finds the
    // annotation under it as a move there would have: the release gave the
    // saved tool back, and no hover has put the select tool in its place.
    // Only after a move of the select tool and only there: a press
    // elsewhere, or after a drawing (a new line begun on an earlier one's
    // end), draws with the tool the user chose.
    const bool whereLastReleased = m_lastRelease.SelectTool && m_lastRelease.Tile == tile &&
                                   m_lastRelease.X == x && m_lastRelease.Y == y;
    if (button == Qt::LeftButton && whereLastReleased && AutoChangeSelectTool &&
        CurrentMouseTool != MouseTool::SelectAnnotation && CurrentAnnotation == nullptr &&
        LastDrawPoint.X == -1 && LastDrawPoint.Y == -1 && !CineRunning && !shift.Contains(ssCtrl) &&
        AnnotationUnderPointer(tile, x, y) != nullptr)
        HoverSelectTool(tile, false, x, y);

    if (grid != nullptr && grid->GetActiveViewport() != this &&
        CurrentMouseTool != MouseTool::SelectAnnotation) {
        if (FastVPChange)
            grid->SelectViewport(this, nullptr, true, true);
        // The press only selected the viewport (a held button still starts
        // its hold tool).
        if (MeasureOnFocusedOnly && button == Qt::LeftButton)
            return;
    }

    if (PressCornerIcons(tile, x, y))
        return;
    if (!ThumbnailFonts && !PrintViewport && PressLayerList(tile, shift, x, y))
        return;
    if (DrawingOf(CurrentMouseTool) != ToolDrawing::Nothing && button == Qt::LeftButton &&
        PressAnnotationTool(tile, shift, x, y))
        return;

    if (CurrentAnnotation != nullptr)
        storeAndCloseAnnotation();
    if (pressScoutInset(tile, x, y))
        return;
    if ((CurrentMouseTool == MouseTool::ZoomIn || CurrentMouseTool == MouseTool::ZoomOut) &&
        button == Qt::LeftButton) {
        startZoomWhileHeld(tile, x, y, CurrentMouseTool);
        return;
    }
    const int32_t pressed = TileImageIndex(tile);
    if (ToolMatchesShift(MouseTool::MarkImage, tile, x, y, shift)) {
        if (!imageLoaded(Store(), SeriesSlot, pressed))
            return;
        DataChange* change = Store()->GetDataChange(SeriesSlot, pressed);
        change->Marked = !change->Marked;
        RepaintTiles(0, true);
    }
    if (ToolMatchesShift(MouseTool::MarkRange, tile, x, y, shift)) {
        const int32_t active = GetActiveImageIndex();
        if (!imageLoaded(Store(), SeriesSlot, active) || !imageLoaded(Store(), SeriesSlot, pressed) || grid == nullptr ||
            grid->GetActiveViewport() != this)
            return;
        for (int32_t image = std::min(active, pressed); image <= std::max(active, pressed); ++image) {
            if (DataChange* change = Store()->HasDataChange(SeriesSlot, image))
                change->Marked = true;
        }
        RepaintTiles(0, true);
    }
    if (shift.Contains(ssRight)) {
        RightPressPoint = RightPressPosition{x, y};
        // The press moves the activation to this viewer's frame, and the
        // open navigation window closes for a lost activation once the user
        // has clicked elsewhere. Were this press that click, the window would
        // close before the release brings it up again: gone from the screen
        // for a moment (under a window manager, unmanaged and managed anew).
        // Marked as brought up again, it stays.
        if (TVistaOptik* skin = skinOfOpenNavigationWindow(*this))
            skin->ShownAgain();
    } else {
        ClearRightPressPoint();
    }
}

bool TFORM_MAIN::pressScoutInset(TImage* tile, int32_t x, int32_t y)
{
    IViewerController* controller = ViewerController();
    if (controller == nullptr || Store() == nullptr)
        return false;
    const int32_t series = SeriesSlot;
    const int32_t partner = series + COMPANION_SLOT_OFFSET;
    if (!SeriesInStore(Store(), series) || !SeriesInStore(Store(), partner))
        return false;
    const SerieBilder* record = Store()->HasSerieBilder(series);
    if (record == nullptr || record->ScoutImage == -1)
        return false;
    const int32_t scout = record->ScoutImage;
    int32_t bitmapWidth = 0;
    int32_t bitmapHeight = 0;
    if (ImageInStore(Store(), partner, scout)) {
        if (const BITMAPHANDLE* bitmap = Store()->GetLeadBitmap(partner, scout, 0)) {
            bitmapWidth = bitmap->Width;
            bitmapHeight = bitmap->Height;
        }
    }
    const int32_t s = GetScoutInsetSize("x", tile->width(), ThumbnailFonts || PrintViewport, scout, partner,
                                        bitmapHeight, bitmapWidth, tile->height());
    const int32_t u = s / 2;
    const bool buttonsShown = SwitchButtonsOn && !ThumbnailFonts && !PrintViewport;
    auto repaint = [this] {
        Smooth = true;
        RepaintTiles(0, true);
    };
    if (ScoutInsetShown) {
        if (x > s - 15 && x < s && y < 20 && buttonsShown) {
            ScoutInsetShown = false;
            FreePaintDC();
            repaint();
            return true;
        }
        const bool back = x > 15 && x < u - 15 && y <= 19;
        const bool forward = x > u + 15 && x < s - 15 && y <= 19;
        if ((back || forward) && buttonsShown) {
            FreePaintDC();
            StepImageOrderList(series, 0, forward);
            repaint();
            return true;
        }
        return false;
    }
    if (x > 1 && x < 47 && y < 20 && SwitchButtonsOn) {
        FreePaintDC();
        ScoutInsetShown = true;
        repaint();
        return true;
    }
    return false;
}

// ---- zoom while held -----------------------------------------------------------------

void TFORM_MAIN::startZoomWhileHeld(TImage* tile, int32_t x, int32_t y, MouseTool tool)
{
    // The passes process no other input: no hold tool starts meanwhile.
    ToolExecutionTimer->SetEnabled(false);
    m_zoomHeld = ZoomHeldState{true, tile, x, y, tool};
    tile->grabMouse();
    if (!ZoomHeldPass()) {
        EndZoomWhileHeld();
        return;
    }
    if (ZoomRepeatTimer == nullptr) {
        ZoomRepeatTimer = new QTimer(this);
        // A fixed pace, not the paint's: a short click is one step, and a
        // held button zooms as fast on every machine and image.
        ZoomRepeatTimer->setInterval(ZoomRepeatMilliseconds);
        QObject::connect(ZoomRepeatTimer, &QTimer::timeout, this, [this] { ZoomRepeatTimerTimer(); });
    }
    ZoomRepeatTimer->start();
}

void TFORM_MAIN::ZoomRepeatTimerTimer()
{
    if (!m_zoomHeld.Running) {
        if (ZoomRepeatTimer != nullptr)
            ZoomRepeatTimer->stop();
        return;
    }
    // A grab taken away (another window, the tile hidden) ends the zoom as
    // the release would.
    if (QWidget::mouseGrabber() != m_zoomHeld.Tile || !ZoomHeldPass())
        EndZoomWhileHeld();
}

bool TFORM_MAIN::ZoomHeldPass()
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    ZoomDrag = true;
    const int32_t series = SeriesSlot;
    const int32_t pressed = TileImageIndex(m_zoomHeld.Tile);
    if (!imageLoaded(Store(), series, pressed)) {
        ZoomDrag = false;
        return false;
    }
    DataChange* change = Store()->GetDataChange(series, pressed);
    const tagData* header = Store()->GetDataStruct(series, pressed);
    const int32_t tileWidth = PAN_TEMP_1->width();
    const double oldOffset = change->ZoomOffset;
    const int32_t newOffset =
        m_zoomHeld.Tool == MouseTool::ZoomIn ? ZoomInStep(series, pressed) : ZoomOutStep(series, pressed);
    ++m_zoomHeld.Steps;
    const double oldPercent = RelativeToPixels(tileWidth, oldOffset);
    const double newPercent = RelativeToPixels(tileWidth, newOffset);
    const int32_t panXPixels = TruncateToInt(PanToPixels(tileWidth, change->PanX));
    const int32_t panYPixels = TruncateToInt(PanToPixels(tileWidth, change->PanY));
    const int32_t dx = RescalePanX(m_zoomHeld.X, panXPixels, header != nullptr ? header->DisplayWidth : 0,
                                   change->FitPercent, oldPercent, newPercent);
    const int32_t dy = RescalePanY(m_zoomHeld.Y, panYPixels, header != nullptr ? header->DisplayHeight : 0,
                                   change->FitPercent, oldPercent, newPercent);
    const int32_t panX = change->PanX + TruncateToInt(PixelsToPan(tileWidth, dx));
    const int32_t panY = change->PanY + TruncateToInt(PixelsToPan(tileWidth, dy));
    const bool pressedFollows = change->ActiveImage || change->FollowsSeriesChanges;
    const bool wholeSeries = IsCTOrMRSeries();

    auto store = [&](int32_t s, int32_t image) {
        DataChange* target = Store()->HasDataChange(s, image);
        if (target == nullptr)
            return false;
        if (!wholeSeries && !(target->ActiveImage || target->FollowsSeriesChanges))
            return false;
        target->ZoomOffset = newOffset;
        target->PanX = panX;
        target->PanY = panY;
        return true;
    };
    const SerieBilder* record = Store()->HasSerieBilder(series);
    if (record != nullptr && record->SyncScroll && SyncZoomMove) {
        for (int32_t s = 0; s < MAX_SERIES - 1 && !StopFlag; ++s) {
            const SerieBilder* other = SeriesInStore(Store(), s) ? Store()->HasSerieBilder(s) : nullptr;
            if (other == nullptr || !other->SyncScroll || (!wholeSeries && !pressedFollows))
                continue;
            for (int32_t image = 1; image <= other->ImageCount && !StopFlag; ++image) {
                if (store(s, image))
                    grid->RepaintImageEverywhere(s, image, false);
            }
        }
        return true;
    }
    if (!wholeSeries && !pressedFollows) {
        // Only the active image and the images that follow the series take
        // the zoom; the pressed image is neither.
        return true;
    }
    const int32_t count = record != nullptr ? record->ImageCount : 0;
    for (int32_t image = 1; image <= count && !StopFlag; ++image) {
        if (!store(series, image))
            continue;
        Smooth = false;
        const int32_t shownIn = TileOfImage(image);
        if (shownIn > 0)
            RepaintTile(shownIn, image);
    }
    return true;
}

void TFORM_MAIN::EndZoomWhileHeld()
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    TImage* tile = m_zoomHeld.Tile;
    QV_LOG(
        QV_LOG_INFO,
        (m_zoomHeld.Tool == MouseTool::ZoomIn ? "Zoomed in" : "Zoomed out")
            << " while held: " << m_zoomHeld.Steps << " steps in the viewport of "
            << SeriesLogName(Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr, SeriesSlot));
    m_zoomHeld = ZoomHeldState{};
    if (ZoomRepeatTimer != nullptr)
        ZoomRepeatTimer->stop();
    if (tile != nullptr && QWidget::mouseGrabber() == tile)
        tile->releaseMouse();
    ZoomDrag = false;
    const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr;
    if (record != nullptr && record->SyncScroll && grid != nullptr) {
        grid->RepaintSyncedViewports();
    } else {
        Smooth = true;
        RepaintTiles(0, true);
    }
}

// ---- release -------------------------------------------------------------------------

void TFORM_MAIN::PAN_TEMP_1_MouseUp(TImage* sender, Qt::MouseButton button, TShiftState shift, int32_t x,
                                    int32_t y)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    // The floating window centred on the pointer is what the button is
    // released over; the press's implicit grab brings the release here.
    if (ChangeMagGlasForm != nullptr && ChangeMagGlasForm->isVisible()) {
        ChangeMagGlasForm->Image1MouseUp(button, shift, x, y);
        return;
    }
    if (DragDropViewport != nullptr && DragDropViewport->isVisible()) {
        DragDropViewport->Image1MouseUp(button, shift, x, y);
        return;
    }
    TImage* tile = sender != nullptr ? sender : PAN_TEMP_1;
    if (m_pressDepth > 0) {
        m_deferredRelease = DeferredRelease{tile, button, shift, x, y};
        return;
    }
    if (button == Qt::LeftButton)
        m_lastRelease = ReleasePoint{tile, x, y, CurrentMouseTool == MouseTool::SelectAnnotation};
    if (m_zoomHeld.Running && button == Qt::LeftButton)
        EndZoomWhileHeld();
    // No gesture keeps the pointer captured past its release.
    if (QWidget::mouseGrabber() == tile)
        tile->releaseMouse();
    // The drag ends with its button. Left to the next move over this viewer,
    // its flag outlived it while the pointer went straight to another window
    // (the cine form, the band): every paint meanwhile took itself for part
    // of a running drag, and the other viewports' scout lines stayed at an
    // image this viewer no longer showed.
    if (WindowDrag || PanDrag || MagnifierDrag || EdgeDrag || ZoomDrag || ScrollDrag || Cursor3DDrag ||
        ViewportDrag)
        EndDragGesture(tile);

    DragStartX = -1;
    DragStartY = -1;
    if (ToolExecutionTimer->Enabled())
        ToolExecutionTimer->SetEnabled(false);
    if (x != -1 && y != -1)
        RestoreSavedTool();
    if (Setting3DNaviRemoveOnMouseUp)
        ClearImageMarks();
    else
        Cursor3DMarksRemovalPending = true;
    ReleaseDragImage();

    if (button == Qt::LeftButton)
        ReleaseDensityClick(tile, x, y);
    TFORM_MAIN* selected = grid != nullptr ? grid->GetActiveViewport() : nullptr;
    if (grid != nullptr && LastMousePress.Tile == tile && CurrentAnnotation == nullptr)
        grid->SelectViewport(this, tile, true, true);
    if (CurrentMouseTool == MouseTool::Scroll && grid != nullptr)
        grid->ClearOtherHoverStates(this);
    if (selected != this) {
        if (CurrentAnnotation != nullptr)
            storeAndCloseAnnotation();
        if (button != Qt::RightButton)
            return;
    }
    if (button == Qt::RightButton || button == Qt::MiddleButton) {
        if (grid != nullptr)
            grid->ClearOtherHoverStates(this);
        if (RightPressPoint.X != 0 && RightPressPoint.Y != 0 && std::abs(RightPressPoint.X - x) <= 10 &&
            std::abs(RightPressPoint.Y - y) <= 10) {
            PAN_TEMP_1_Click(tile);
            QWidget* navigation = navigationWindowOf(*this);
            if (navigation == nullptr || DiscMode)
                return;
            openNavigationWindow();
        } else if (TVistaOptik* skin = button == Qt::RightButton ? skinOfOpenNavigationWindow(*this) : nullptr) {
            // A right drag opens nothing: the window closes as after any
            // click elsewhere.
            skin->ActivationTakenAway();
        }
        ClearRightPressPoint();
        return;
    }
    if (button == Qt::LeftButton && CurrentMouseTool == MouseTool::Angle && CurrentAnnotation != nullptr)
        ReleaseAngleLeg(tile);
    if (button == Qt::LeftButton && CurrentMouseTool != MouseTool::Text &&
        CurrentMouseTool != MouseTool::Angle && CurrentMouseTool != MouseTool::SelectAnnotation &&
        CurrentAnnotation != nullptr)
        ReleaseAsSecondClick(tile, shift, x, y);
}

void TFORM_MAIN::openNavigationWindow()
{
    QWidget* navigation = navigationWindowOf(*this);
    QWidget* parent = parentWidget();
    if (navigation == nullptr)
        return;
    // The monitor frame holding this window (its own parent when the viewer
    // table does not list it).
    QWidget* frame = parent;
    const ViewerTable& viewers = GridViewers();
    for (size_t m = 0; m < viewers.size(); ++m) {
        for (TFORM_MAIN* viewer : viewers[m]) {
            if (viewer != this)
                continue;
            if (QWidget* monitorFrame = MonitorFrameWindow ? MonitorFrameWindow(static_cast<int32_t>(m)) : nullptr)
                frame = monitorFrame;
        }
    }
    const int32_t parentLeft = parent != nullptr ? parent->x() : 0;
    const int32_t parentTop = parent != nullptr ? parent->y() : 0;
    int32_t left = parentLeft + this->x() + width() / 2 - navigation->width() / 2;
    int32_t top = parentTop + this->y() + height() / 2 - navigation->height() / 2;
    if (frame != nullptr) {
        const int32_t frameLeft = frame->x();
        const int32_t frameTop = frame->y();
        const int32_t frameRight = frameLeft + frame->width();
        const int32_t frameBottom = frameTop + frame->height();
        const int32_t band = HideTopMenu ? 0 : MenuBandHeight;
        if (top + navigation->height() > frameBottom)
            top = frameBottom - navigation->height();
        if (top < frameTop + band)
            top = frameTop + band;
        if (left + navigation->width() > frameRight - 10)
            left = frameRight - navigation->width() - 10;
        if (left < frameLeft + 10)
            left = frameLeft + 10;
    }
    QV_LOG(QV_LOG_DEBUG, "Navigation window opened over the viewport at "
                             << left << "," << top << (navigation->isVisible() ? " (open already)" : ""));
    navigation->move(left, top);
    if (auto* form = dynamic_cast<TForm*>(navigation))
        form->Show();
    else
        navigation->show();
    // Brought up by this click, whether it was open or had just closed for
    // the activation the press moved to this viewer's frame: the
    // activations settle in any order, and only the user's next click
    // elsewhere closes it.
    if (auto* skin = SkinOf(navigation))
        skin->ShownAgain();
    // Shown means in front with the input, also when it was open already:
    // the pop-up closes once it has lost the input, and the right press gave
    // the input to this viewer's frame.
    navigation->raise();
    navigation->activateWindow();
    if (Application != nullptr)
        Application->ProcessMessages();
    else
        QCoreApplication::processEvents();
}

// ---- 3D navigation marks ---------------------------------------------------------------

void TFORM_MAIN::ClearImageMarks()
{
    IViewerController* controller = ViewerController();
    if (Store() == nullptr)
        return;
    std::set<int32_t> noted;
    for (int32_t slot = 0; slot < MAX_SERIES; ++slot) {
        const SerieBilder* record = Store()->HasSerieBilder(slot);
        if (record == nullptr || controller == nullptr || !SeriesInStore(Store(), slot))
            continue;
        for (int32_t image = 1; image <= record->ImageCount && image <= MAX_IMAGE_NUMBER; ++image) {
            DataChange* change = Store()->HasDataChange(slot, image);
            if (change == nullptr || !change->CursorMarkShown)
                continue;
            change->CursorMarkShown = false;
            change->CursorMarkX = 0;
            change->CursorMarkY = 0;
            noted.insert(slot);
        }
    }
    if (noted.empty())
        return;
    for (const auto& row : GridViewers()) {
        for (TFORM_MAIN* viewer : row) {
            if (viewer != nullptr && ViewerVisible(viewer) && noted.count(viewer->SeriesSlot) != 0)
                viewer->RepaintTiles(0, true);
        }
    }
}

// The repaint driver of the viewer window: painting every tile or one tile,
// the scroll range, the scroll bar's handler (rows of tiles, or the frames of
// a multi-frame image), the three timers of the window, keeping the active
// image on the visible rows, and the empty viewport.

#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"

#include "ControllerGlobals.h"
#include "OutputDebugString.h"
#include "PendingPainter.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TImage.h"
#include "TTimer.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "ViewerWindowGrid.h"
#include "WinTime.h"

#include <QColor>
#include <QPainter>
#include <memory>

#include <algorithm>

int32_t ScrollDirection = 0;
int32_t PendingScrollOffset = 0;
bool ScrollRepaintRunning = false;
DrawPoint LastDrawPoint;
BQVAnnotation* CurrentAnnotation = nullptr;
MouseTool CurrentMouseTool = MouseTool::Pointer;
int32_t CurrentMouseMoveAction = 0;

bool PrefetchSuspendedByDrag()
{
    return (SuspendPrefetchOn3dCursor && CurrentMouseMoveAction == MouseMove3dCursor) ||
           (SuspendPrefetchOnScroll && CurrentMouseMoveAction == MouseMoveScroll);
}

namespace {

// The thumb colour of a bar that can scroll.
constexpr COLORREF ScrollableThumbColour = 15128749;
// How long the scout lines wait after the last scroll step.
constexpr uint32_t ScoutRedrawPauseMs = 400;
// Marks where the thumb rule starts in the bar's style sheet.
const QString ThumbRuleMarker = QStringLiteral("/*thumb*/");

const SerieBilder* loadedSeries(TDataMan* store, int32_t slot)
{
    if (store == nullptr || !store->IsSeriesLoaded(slot))
        return nullptr;
    return store->HasSerieBilder(slot);
}

int32_t imageCountOf(TDataMan* store, int32_t slot)
{
    const SerieBilder* series = loadedSeries(store, slot);
    return series != nullptr ? series->ImageCount : 0;
}

void setThumbColour(TElScrollBar* bar, COLORREF colour)
{
    QString sheet = bar->styleSheet();
    const int at = sheet.indexOf(ThumbRuleMarker);
    if (at >= 0)
        sheet.truncate(at);
    sheet += ThumbRuleMarker
             + QStringLiteral("QScrollBar::handle:vertical { background: %1; }")
                   .arg(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)).name());
    // Setting a sheet polishes the bar again, even the same sheet: every
    // repaint of an unchanged viewer sets its range.
    if (sheet != bar->styleSheet())
        bar->setStyleSheet(sheet);
}

} // namespace

// ---- painting ---------------------------------------------------------------

void TFORM_MAIN::RepaintTiles(uint8_t paintFlags, bool repaint, const DraggedWindow* dragged)
{
    if (SeriesSlot >= NO_SERIES_SLOT) {
        // Whatever the window showed is gone: a series loaded later into the
        // same slot must not come back as the old picture.
        FreePaintDC();
        DrawEmptyViewport();
        return;
    }
    const int32_t cols = TileCols();
    const int32_t tiles = TileRows() * cols;
    const int32_t count = imageCountOf(Store(), SeriesSlot);
    const int32_t first = cols * ScrollPosition();
    for (int32_t i = 1; i <= tiles; ++i) {
        TImage* tile = FindTile(i);
        if (tile == nullptr)
            continue;
        const int32_t image = first + i;
        if (image > count) {
            if (!tile->Picture().isNull()) {
                QPainter painter(&tile->Picture());
                painter.fillRect(0, 0, tile->width() + 4, tile->height() + 4, Qt::black);
            }
            tile->Repaint();
            continue;
        }
        FitImageToTile(SeriesSlot, image, tile->height(), tile->width());
        try {
            if (!tile->Picture().isNull()) {
                DeviceContext canvas(&tile->Picture());
                ShowLeadREP(&canvas, image, i, paintFlags, dragged);
            }
        } catch (...) {
            // One failed tile must not keep the others from being painted.
            OutputDebugStringA("ShowLeadREP Exception");
        }
        if (repaint)
            tile->Repaint();
    }
}

void TFORM_MAIN::RepaintTile(int32_t tile, int32_t image)
{
    TImage* target = FindTile(tile);
    if (target == nullptr || image > imageCountOf(Store(), SeriesSlot))
        return;
    try {
        if (!target->Picture().isNull()) {
            DeviceContext canvas(&target->Picture());
            ShowLeadREP(&canvas, image, 0, 0);
        }
    } catch (...) {
        OutputDebugStringA("ShowLeadREP Exception");
    }
    target->Repaint();
}

void TFORM_MAIN::DrawEmptyViewport()
{
    for (int32_t n = 1;; ++n) {
        TImage* tile = FindTile(n);
        if (tile == nullptr)
            break;
        ClearTile(tile);
    }
    DrawTileFrames();
    UpdateScrollRange();
    // With AfterPaintNotice set the controller form's after-paint hook would
    // run here; it has nothing to do.
}

void TFORM_MAIN::ClearTile(TImage* tile)
{
    if (tile == nullptr || tile->isHidden())
        return;
    const QColor back(GetRValue(colViewportBack), GetGValue(colViewportBack), GetBValue(colViewportBack));
    if (tile->Picture().isNull()) {
        QImage picture(std::max(1, tile->width()), std::max(1, tile->height()), QImage::Format_RGB32);
        picture.fill(back);
        tile->SetPicture(std::move(picture));
    } else {
        tile->Picture().fill(back);
    }
}

// ---- scroll range -------------------------------------------------------------

void TFORM_MAIN::UpdateScrollRange()
{
    SetScrollRange(TileCols(), TileRows(),
                   SeriesSlot == NO_SERIES_SLOT ? 0 : imageCountOf(Store(), SeriesSlot));
}

void TFORM_MAIN::SetScrollRange(int32_t columns, int32_t rows, int32_t imageCount)
{
    const int32_t c = std::max(1, columns);
    const int32_t r = std::max(1, rows);
    const int32_t n = imageCount <= 0 ? 1 : imageCount;
    if (c * r >= n || n == 1) {
        ScrollBar1->SetRange(0, 0);
        ScrollBar1->SetPosition(0);
        ScrollThumbColour = 0;
    } else {
        // The last position shows the last image in its row.
        ScrollBar1->SetRange(0, (n - c * r + c - 1) / c);
        ScrollThumbColour = ScrollableThumbColour;
    }
    setThumbColour(ScrollBar1, ScrollThumbColour);
}

// ---- scroll bar ---------------------------------------------------------------

void TFORM_MAIN::ScrollBar1Scroll(int32_t scrollCode, int32_t& scrollPos, bool& doChange)
{
    doChange = false;
    const int32_t position = ScrollBar1->Position();
    // The bar keeps a requested step inside its range; at an end (and always
    // when there is nothing to scroll) the step is taken as requested, which
    // is what steps the frames of a multi-frame image.
    if (scrollPos == position) {
        switch (scrollCode) {
        case escLineUp: scrollPos = position - 1; break;
        case escLineDown: scrollPos = position + 1; break;
        case escPageUp: scrollPos = position - std::max(1, ScrollBar1->Page()); break;
        case escPageDown: scrollPos = position + std::max(1, ScrollBar1->Page()); break;
        default: break;
        }
    }
    if (PendingScrollOffset != 0) {
        scrollPos += PendingScrollOffset;
        PendingScrollOffset = 0;
    }
    if (scrollCode == escTop || scrollCode == escBottom || scrollCode == escEndScroll)
        return;
    if (MagnifierDrag)
        return;

    const bool startPending = LastDrawPoint.X != -1 || LastDrawPoint.Y != -1;
    if (scrollPos != position) {
        if (startPending) {
            storeAndCloseAnnotation();
            SetMouseStatus(CurrentMouseTool, nullptr);
        }
        ScrollDirection = scrollPos > position ? 1 : 2;
        const SerieBilder* series = loadedSeries(Store(), SeriesSlot);
        if (series != nullptr && series->SyncScroll && SyncType == 2 && Selected) {
            if (const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock())
                grid->SyncScrollOtherViewports(SeriesSlot, CurrentImage, true, -1.0);
        }
    } else if (startPending) {
        return;
    }

    const int32_t tileImage = TileImageIndex(PAN_TEMP_1);
    DataChange* change = LoadedDataChange(Store(), SeriesSlot, tileImage);
    if (change != nullptr && change->FrameCount > 1) {
        // The bar stays; the image shown first steps through its frames by
        // the requested step.
        const int32_t frame = change->CurrentFrame.load() + (scrollPos - position);
        change->CurrentFrame.store(std::clamp(frame, 0, change->FrameCount - 1));
    } else {
        ScrollBar1->SetPosition(std::clamp(scrollPos, ScrollBar1->Min(), ScrollBar1->Max()));
        ScrollBar1->update();
        LastScrollTick = TickCount ? TickCount() : GetTickCount();
    }

    if (RedrawImagesAsynchrone)
        ScrollTimer->SetEnabled(true);
    else
        ScrollTimerTimer();
}

void TFORM_MAIN::ScrollBar1Enter()
{
    if (!Selected)
        PAN_TEMP_1_Click(PAN_TEMP_1);
}

void TFORM_MAIN::ScrollBar1MouseDown()
{
    if (!Selected)
        PAN_TEMP_1_Click(PAN_TEMP_1);
}

// ---- timers -------------------------------------------------------------------

void TFORM_MAIN::ScrollTimerTimer()
{
    if (CineRunning || ScrollDrag || ScrollRepaintRunning)
        return;
    ScrollRepaintRunning = true;
    try {
        ScrollTimer->SetEnabled(false);
        KeepActiveImageVisible();
        if (!ScrollGoodQualityEx)
            Smooth = false;
        ScoutRedrawFlag = true;
        try {
            RepaintTiles(0, true);
        } catch (...) {
            // The next step repaints again.
        }
    } catch (...) {
        // Nothing leaves a timer handler.
    }
    ScrollRepaintRunning = false;
    if (!ScrollGoodQualityEx) {
        // Every step starts the full-quality count again.
        ScrollTimerSmooth->SetEnabled(false);
        ScrollTimerSmooth->SetEnabled(true);
    }
}

void TFORM_MAIN::ScrollTimerSmoothTimer()
{
    try {
        ScrollTimerSmooth->SetEnabled(false);
        Smooth = true;
        ScoutRedrawFlag = true;
        if (CurrentAnnotation == nullptr)
            RepaintTiles(0, true);
    } catch (...) {
        // Nothing leaves a timer handler.
    }
}

void TFORM_MAIN::ScoutRedrawTimerTimer()
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    try {
        const uint32_t now = TickCount ? TickCount() : GetTickCount();
        if (now - LastScrollTick <= ScoutRedrawPauseMs || CurrentAnnotation != nullptr)
            return;
        ScoutRedrawTimer->SetEnabled(false);
        if (grid != nullptr)
            grid->RefreshScoutLines(-1, nullptr);
    } catch (...) {
        // Nothing leaves a timer handler.
    }
}

// ---- the active image on the visible rows ------------------------------------

void TFORM_MAIN::KeepActiveImageVisible()
{
    const int32_t count = imageCountOf(Store(), SeriesSlot);
    if (loadedSeries(Store(), SeriesSlot) == nullptr)
        return;
    int32_t active = -1;
    for (int32_t i = 1; i <= count; ++i) {
        if (StopFlag.load())
            break;
        const DataChange* change = Store()->HasDataChange(SeriesSlot, i);
        if (change != nullptr && change->ActiveImage)
            active = i;
    }
    if (active > 0)
        MoveActiveImageIntoView(TileCols(), TileRows(), active);
}

void TFORM_MAIN::MoveActiveImageIntoView(int32_t columns, int32_t rows, int32_t image)
{
    if (Store() == nullptr)
        return;
    const int32_t c = std::max(1, columns);
    if (DataChange* change = Store()->HasDataChange(SeriesSlot, image))
        change->ActiveImage = false;
    int32_t column = image - (image / c) * c;
    if (column == 0)
        column = c;
    const int32_t position = ScrollPosition();
    int32_t next = image;
    if (image <= c * position) {
        const int32_t sameColumn = column + c * position;
        const int32_t last = imageCountOf(Store(), SeriesSlot);
        if (Store()->IsImageLoaded(SeriesSlot, sameColumn))
            next = sameColumn;
        else if (Store()->IsImageLoaded(SeriesSlot, last))
            next = last;
        else
            next = -1;
    } else if (image > c * (rows + position)) {
        next = column + c * (rows + position - 1);
    }
    if (next < 1)
        return;
    if (DataChange* change = Store()->HasDataChange(SeriesSlot, next))
        change->ActiveImage = true;
}

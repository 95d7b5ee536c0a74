// The selected viewport: at most one viewer window carries the selection and
// the active image; every command on the selected viewport starts with
// GetActiveViewport.

#include "ViewerWindowGrid.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "MonitorLayouts.h"
#include "ProgramContext.h"
#include "TCustomPal.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "ViewerControllerCalls.h"
#include "ViewerTableWalk.h"

#include <vector>

namespace
{

// Unmarks every image of the series loaded in slots 0 to lastSlot, so no
// stale active image remains.
void ClearActiveMarks(TDataMan* store, int32_t lastSlot)
{
    if (store == nullptr)
        return;
    // lastSlot is inclusive, and the MAX_SERIES bound keeps a larger value from running past the
    // slots.
    for (int32_t slot = 0; slot <= lastSlot && slot < MAX_SERIES; ++slot) {
        const SerieBilder* series = store->HasSerieBilder(slot);
        if (series == nullptr)
            continue;
        // Images are numbered from 1, so ImageCount itself is the last one looked at. Images
        // without a change record are skipped.
        for (int32_t image = 1; image <= series->ImageCount && image <= MAX_IMAGE_NUMBER; ++image) {
            if (DataChange* change = store->HasDataChange(slot, image))
                change->ActiveImage = false;
        }
    }
}

} // namespace

ViewerWindowGrid::ViewerWindowGrid(ProgramContext& context) : m_context(context) {}

ViewerTable& ViewerWindowGrid::Viewers() const
{
    return m_context.Viewers;
}

TDataMan* ViewerWindowGrid::store() const
{
    return m_context.Store;
}

// Without the print page callback the list is empty, so callers can loop over it with no check of
// their own.
std::vector<TFORM_MAIN*> ViewerWindowGrid::printPageViewers(bool activePageOnly) const
{
    return Calls.PrintPageViewers ? Calls.PrintPageViewers(activePageOnly) : std::vector<TFORM_MAIN*>();
}

bool ViewerWindowGrid::seriesLoaded(int32_t series) const
{
    return store() != nullptr && store()->IsSeriesLoaded(series);
}

// Moves the selection to one viewer in a fixed order: old marks and selections are cleared first,
// then the new active image, the Selected flag, focus and frames are set, and the callbacks run
// last, when the new state is in place. An object that is not a TFORM_MAIN changes nothing.
void ViewerWindowGrid::SelectViewport(QObject* viewerObject, TImage* tile, bool focus, bool drawFrames)
{
    auto* viewer = dynamic_cast<TFORM_MAIN*>(viewerObject);
    if (viewer == nullptr)
        return;
    ShowTileLayoutButtons(viewer->TileLayoutCode);
    SyncPaletteForm(viewer);

    // This must come before the new image is marked below, because it clears the marks in every
    // slot, the viewer's own series included.
    ClearActiveMarks(store(), MAX_SERIES - 1);

    auto deselect = [viewer](TFORM_MAIN* other) {
        if (other == nullptr || other == viewer)
            return;
        other->Selected = false;
        other->DrawTileFrames();
    };
    forEachViewer([&](TFORM_MAIN* other) { deselect(other); });
    // The print page viewers come from a callback and not from the table walk, so they are
    // deselected in a pass of their own.
    for (TFORM_MAIN* other : printPageViewers(false))
        deselect(other);

    const int32_t series = viewer->SeriesSlot;
    // For a hidden viewer the others have already lost the selection, but it is not selected in
    // their place and the last active image stays as it was.
    if (ViewerVisible(viewer)) {
        if (QWidget* parent = viewer->parentWidget(); parent != nullptr && parent->isVisible())
            parent->setFocus();
        const int32_t position = viewer->ScrollBar1 != nullptr ? viewer->ScrollBar1->Position() : 0;
        const int32_t tileNumber = tile != nullptr ? viewer->TileNumber(tile) : 1;
        // The scroll position counts rows of tiles and the tile number starts at 1. With position
        // 2, 3 columns and tile 2 the image is 2 * 3 + 2 = 8. Without a tile the first one on
        // screen is taken.
        const int32_t activeImage = position * viewer->TileCols() + tileNumber;
        const bool loaded = seriesLoaded(series);
        if (loaded) {
            const SerieBilder* record = store()->HasSerieBilder(series);
            if (record != nullptr && record->ImageCount >= activeImage && activeImage >= 1) {
                // The mark is set only on a loaded image, while the last active series and image
                // below are recorded whether or not it is loaded.
                if (store()->IsImageLoaded(series, activeImage))
                    store()->GetDataChange(series, activeImage)->ActiveImage = true;
                LastActiveSeries = series;
                LastActiveImage = activeImage;
            } else {
                // The tile lies past the end of the series, for example tile 8 of a series with 6
                // images, so no image is active.
                LastActiveSeries = -1;
                LastActiveImage = -1;
            }
        }
        viewer->Selected = true;
        // Focus is optional, so a caller can move the selection without taking the keyboard away
        // from where it is.
        if (focus)
            viewer->setFocus();
        if (drawFrames)
            viewer->DrawTileFrames();
        if (Calls.UpdateWindowPresetForms)
            Calls.UpdateWindowPresetForms();
        if (Calls.RefreshKeywordForm)
            Calls.RefreshKeywordForm();
        if (loaded) {
            if (const SerieBilder* record = store()->HasSerieBilder(series);
                record != nullptr && Calls.SelectSeriesTreeItem)
                Calls.SelectSeriesTreeItem(record->ItemData);
        }
    }

    // A reconstruction viewer selected: the reconstruction point follows it
    // unless the control series was made from this very series.
    for (const auto& row : m_context.Viewers) {
        // Only the row that holds the selected viewer in columns 9 to 11 goes on; column 12 of
        // that same row is its control viewer.
        if (row[9] != viewer && row[10] != viewer && row[11] != viewer)
            continue;
        const TFORM_MAIN* control = row[12];
        if (control == nullptr || !seriesLoaded(control->SeriesSlot))
            continue;
        const SerieBilder* record = store()->HasSerieBilder(control->SeriesSlot);
        if (record != nullptr && !record->SeriesAnnotations.empty() && record->SourceSeries != series &&
            Calls.SyncToMprPoint)
            Calls.SyncToMprPoint(viewer, tile);
    }

    if (focus)
        RefreshScoutLines(-1, nullptr);
}

// Looks for the selected viewer in the table first and then on the active print page. This is more
// than a lookup: hidden viewers met on the way lose their Selected flag, so a call can change
// state. Returns null when nothing is selected, which callers have to check.
TFORM_MAIN* ViewerWindowGrid::GetActiveViewport()
{
    for (const auto& row : m_context.Viewers) {
        for (TFORM_MAIN* viewer : row) {
            if (viewer == nullptr || !viewer->Selected)
                continue;
            if (ViewerVisible(viewer))
                return viewer;
            // A layout hid it: it is no longer the selected viewport.
            viewer->Selected = false;
        }
    }
    const std::vector<TFORM_MAIN*> page = printPageViewers(true);
    // The page is searched from its end, so the last selected viewer wins if several carry the
    // flag.
    for (auto it = page.rbegin(); it != page.rend(); ++it) {
        if (*it != nullptr && (*it)->Selected)
            return *it;
    }
    return nullptr;
}

// A null start means the selected viewport, and that may be null as well when nothing is selected.
// If the walk gives no viewer, the selection stays where it is.
void ViewerWindowGrid::SelectNextViewport(TFORM_MAIN* start)
{
    if (start == nullptr)
        start = GetActiveViewport();
    if (TFORM_MAIN* next = WalkViewerTable(m_context.Viewers, start, 1))
        SelectViewport(next, nullptr, true, true);
}

void ViewerWindowGrid::SelectPreviousViewport(TFORM_MAIN* start)
{
    if (start == nullptr)
        start = GetActiveViewport();
    if (TFORM_MAIN* previous = WalkViewerTable(m_context.Viewers, start, -1))
        SelectViewport(previous, nullptr, true, true);
}

// With redraw off the flags are cleared but the frames on screen stay as drawn until something
// else paints them.
void ViewerWindowGrid::DeselectAllViewports(bool redraw)
{
    ClearActiveMarks(store(), MAX_SERIES - 2);
    forEachViewer([redraw](TFORM_MAIN* viewer) {
        viewer->Selected = false;
        if (redraw)
            viewer->DrawTileFrames();
    });
}

// Sends a synthetic mouse move with an empty shift state to each other shown viewer that still has
// one of its drag flags set, so that its own mouse handler deals with the drag. Viewers without a
// drag get no move.
void ViewerWindowGrid::ClearOtherHoverStates(TFORM_MAIN* viewer)
{
    forEachViewer([viewer](TFORM_MAIN* other) {
        if (other == viewer || !ViewerVisible(other))
            return;
        if (other->WindowDrag || other->PanDrag || other->MagnifierDrag || other->ZoomDrag ||
            other->ScrollDrag)
            other->PAN_TEMP_1_MouseMove(other->PAN_TEMP_1, TShiftState{}, TFORM_MAIN::SyntheticMoveCoordinate,
                                        TFORM_MAIN::SyntheticMoveCoordinate);
    });
}

// Repaints the shown viewers whose loaded series takes part in synchronised scrolling; Smooth is
// set before the repaint so that it is already on when the tiles are painted.
void ViewerWindowGrid::RepaintSyncedViewports()
{
    forEachViewer([this](TFORM_MAIN* viewer) {
        if (!ViewerVisible(viewer) || !seriesLoaded(viewer->SeriesSlot))
            return;
        const SerieBilder* record = store()->HasSerieBilder(viewer->SeriesSlot);
        if (record == nullptr || !record->SyncScroll)
            return;
        viewer->Smooth = true;
        viewer->RepaintTiles(0, true);
    });
}

void ViewerWindowGrid::SyncPaletteForm(TFORM_MAIN* viewer)
{
    // Nothing is sent to the palette form unless both the viewer and the form are on screen.
    if (!ViewerVisible(viewer) || CustomPal == nullptr || !CustomPal->isVisible())
        return;
    ShowViewerPaletteOnForm(viewer);
}

// The selected viewport: at most one viewer window carries the selection and
// the active image; every command on the selected viewport starts with
// GetActiveViewport.

#include "MonitorLayouts.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "LayoutPrintCalls.h"
#include "LayoutShellCalls.h"
#include "TCustomPal.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TImagePrinter.h"
#include "TNEWDATAFORM.h"

#include <vector>

namespace {

// The viewer windows of the print form's pages (or of its active page).
std::vector<TFORM_MAIN*> PrintViewers(TNEWDATAFORM& form, bool activePageOnly)
{
    // When set, this call replaces the whole lookup, including the visibility test below.
    if (form.PrintPageViewersCall)
        return form.PrintPageViewersCall(activePageOnly);
    // A hidden print form has no active page to offer, but its viewers are still returned when all
    // pages are asked for, so that SelectViewport can deselect them.
    if (ImagePrinter == nullptr || (activePageOnly && !ImagePrinter->isVisible()))
        return {};
    return PrintFormPageViewers(activePageOnly);
}

// Clears the active mark of every image of the loaded series in the slots
// 0 to lastSlot.
void ClearActiveMarks(int32_t lastSlot)
{
    if (DataMan == nullptr)
        return;
    for (int32_t slot = 0; slot <= lastSlot && slot < MAX_SERIES; ++slot) {
        const SerieBilder* series = DataMan->HasSerieBilder(slot);
        if (series == nullptr)
            continue;
        // Images are numbered from 1, so the one numbered ImageCount is included; images without a
        // record are skipped.
        for (int32_t image = 1; image <= series->ImageCount && image <= MAX_IMAGE_NUMBER; ++image) {
            if (DataChange* change = DataMan->HasDataChange(slot, image))
                change->ActiveImage = false;
        }
    }
}

// Visits the filled cells of ViewportGrid, passing the row's index along. The print form's viewers
// are not included; a caller that needs them adds PrintViewers.
template <class Visit>
void ForEachViewer(Visit&& visit)
{
    for (size_t m = 0; m < ViewportGrid.size(); ++m) {
        for (TFORM_MAIN* viewer : ViewportGrid[m]) {
            if (viewer != nullptr)
                visit(static_cast<int32_t>(m), viewer);
        }
    }
}

} // namespace

// Moves the selection to one viewer: first the old marks and the other viewers' flags are cleared,
// then the new ones set. An object that is not a TFORM_MAIN changes nothing. A hidden viewer still
// ends the selection of the others but is not selected itself.
void TNEWDATAFORM::SelectViewport(QObject* viewerObject, TImage* tile, bool focus, bool drawFrames)
{
    auto* viewer = dynamic_cast<TFORM_MAIN*>(viewerObject);
    if (viewer == nullptr)
        return;
    ShowTileLayoutButtons(viewer->TileLayoutCode);
    SyncPaletteForm(viewer);

    ClearActiveMarks(MAX_SERIES - 1);

    // The viewer itself is left out: its frames are drawn further down, and only if drawFrames
    // asks for it.
    auto deselect = [viewer](TFORM_MAIN* other) {
        if (other == nullptr || other == viewer)
            return;
        other->Selected = false;
        other->DrawTileFrames();
    };
    ForEachViewer([&](int32_t, TFORM_MAIN* other) { deselect(other); });
    for (TFORM_MAIN* other : PrintViewers(*this, false))
        deselect(other);

    const int32_t series = viewer->SeriesSlot;
    if (ViewerVisible(viewer)) {
        if (QWidget* parent = viewer->parentWidget(); parent != nullptr && parent->isVisible())
            parent->setFocus();
        const int32_t position = viewer->ScrollBar1 != nullptr ? viewer->ScrollBar1->Position() : 0;
        const int32_t tileNumber = tile != nullptr ? viewer->TileNumber(tile) : 1;
        // The scroll position counts rows of tiles: at position 2 with 3 columns, tile 2 shows
        // image 2 * 3 + 2 = 8. Without a tile the first one is taken.
        const int32_t activeImage = position * viewer->TileCols() + tileNumber;
        const bool loaded = IsSeriesLoaded(series);
        if (loaded) {
            const SerieBilder* record = DataMan->HasSerieBilder(series);
            // A tile past the end of the series has no image: with 7 images, image 8 sets both
            // values to -1. If the series is not loaded at all, the previous values stay.
            if (record != nullptr && record->ImageCount >= activeImage && activeImage >= 1) {
                // The mark needs a loaded image; the series and image numbers are remembered
                // without it.
                if (IsImageLoaded(series, activeImage))
                    DataMan->GetDataChange(series, activeImage)->ActiveImage = true;
                LastActiveSeries = series;
                LastActiveImage = activeImage;
            } else {
                LastActiveSeries = -1;
                LastActiveImage = -1;
            }
        }
        // Set before the forms below are refreshed: from here on GetActiveViewport can find this
        // viewer.
        viewer->Selected = true;
        if (focus)
            viewer->setFocus();
        if (drawFrames)
            viewer->DrawTileFrames();
        UpdateWindowPresetForms();
        RefreshKeywordForm();
        if (loaded) {
            if (const SerieBilder* record = DataMan->HasSerieBilder(series))
                SelectSeriesTreeItem(record->ItemData);
        }
    }

    // A reconstruction viewer selected: the reconstruction point follows it
    // unless the control series was made from this very series.
    for (size_t m = 0; m < ViewportGrid.size(); ++m) {
        const auto& row = ViewportGrid[m];
        // Cells 9 to 11 hold the reconstruction viewers and cell 12 their control, so each row
        // must have at least 13 cells.
        if (row[9] != viewer && row[10] != viewer && row[11] != viewer)
            continue;
        const TFORM_MAIN* control = row[12];
        if (control == nullptr || !IsSeriesLoaded(control->SeriesSlot))
            continue;
        const SerieBilder* record = DataMan->HasSerieBilder(control->SeriesSlot);
        if (record != nullptr && !record->SeriesAnnotations.empty() && record->SourceSeries != series)
            SyncToMprPoint(viewer, tile);
    }

    if (focus)
        RefreshScoutLines(-1, nullptr);
}

// Searches the grid first, then the print form's active page, and returns null if nothing is
// selected. It is not a pure query: a hidden grid viewer loses its flag on the way.
TFORM_MAIN* TNEWDATAFORM::GetActiveViewport()
{
    for (const auto& row : ViewportGrid) {
        for (TFORM_MAIN* viewer : row) {
            if (viewer == nullptr || !viewer->Selected)
                continue;
            if (ViewerVisible(viewer))
                return viewer;
            // A layout hid it: it is no longer the selected viewport.
            viewer->Selected = false;
        }
    }
    const std::vector<TFORM_MAIN*> page = PrintViewers(*this, true);
    // Searched from the back, so the last selected viewer of the page wins.
    for (auto it = page.rbegin(); it != page.rend(); ++it) {
        if (*it != nullptr && (*it)->Selected)
            return *it;
    }
    return nullptr;
}

TFORM_MAIN* TNEWDATAFORM::ActiveViewport()
{
    return GetActiveViewport();
}

// Clears the grid's selection; the print form's viewers keep their flags, and LastActiveSeries and
// LastActiveImage stay as they are.
void TNEWDATAFORM::DeselectAllViewports(bool redraw)
{
    ClearActiveMarks(MAX_SERIES - 2);
    ForEachViewer([redraw](int32_t, TFORM_MAIN* viewer) {
        viewer->Selected = false;
        if (redraw)
            viewer->DrawTileFrames();
    });
}

// Sends every other visible viewer with a drag under way a made-up mouse move, with an empty shift
// state and a position outside the picture, through its ordinary handler.
void TNEWDATAFORM::ClearOtherHoverStates(TFORM_MAIN* viewer)
{
    ForEachViewer([viewer](int32_t, TFORM_MAIN* other) {
        if (other == viewer || !ViewerVisible(other))
            return;
        if (other->WindowDrag || other->PanDrag || other->MagnifierDrag || other->ZoomDrag || other->ScrollDrag)
            other->PAN_TEMP_1_MouseMove(other->PAN_TEMP_1, TShiftState{}, -333, -333);
    });
}

// Repaints the visible viewers whose loaded series has SyncScroll on; Smooth is set before the
// repaint so that it applies to it.
void TNEWDATAFORM::RepaintSyncedViewports()
{
    ForEachViewer([this](int32_t, TFORM_MAIN* viewer) {
        if (!ViewerVisible(viewer) || !IsSeriesLoaded(viewer->SeriesSlot))
            return;
        const SerieBilder* record = DataMan->HasSerieBilder(viewer->SeriesSlot);
        if (record == nullptr || !record->SyncScroll)
            return;
        viewer->Smooth = true;
        viewer->RepaintTiles(0, true);
    });
}

// Does nothing unless both the viewer and the palette form are visible, so SelectViewport can call
// it for any viewer.
void TNEWDATAFORM::SyncPaletteForm(TFORM_MAIN* viewer)
{
    if (!ViewerVisible(viewer) || CustomPal == nullptr || !CustomPal->isVisible())
        return;
    ShowViewerPaletteOnForm(viewer);
}

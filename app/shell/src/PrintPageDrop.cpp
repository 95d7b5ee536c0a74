// The print pages' side of a drag: the print viewport under the picture is
// highlighted on the active page, a dropped viewport is copied onto a
// template page or into empty print viewports of grid pages, and the first
// empty print viewport is found (a grid page is added when none is left).

#include "ViewportDrops.h"

#include "ImageStoreRecords.h"
#include "PrintPageAccess.h"
#include "ProgramContext.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TDragDropViewport.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TImagePrinter.h"
#include "ViewerWindowGrid.h"

namespace {

// The print form as the drops see it; its operations are the form's own.
class ImagePrinterPages final : public IPrintPages
{
public:
    // ImagePrinter is looked up afresh on each call, so this object stays usable while the form
    // comes and goes. Without the form the answers are "not shown", no pages and active page -1,
    // on which the drops below stop early.
    bool Visible() override { return ImagePrinter != nullptr && ImagePrinter->isVisible(); }
    int32_t PageCount() override { return ImagePrinter != nullptr ? ImagePrinter->PageCount() : 0; }
    std::optional<std::vector<TFORM_MAIN*>> PagePrintViewports(int32_t page) override
    {
        if (ImagePrinter == nullptr)
            return std::nullopt;
        return ImagePrinter->PagePrintViewports(page);
    }
    int32_t ActivePage() override { return ImagePrinter != nullptr ? ImagePrinter->ActivePageIndex() : -1; }
    void SetActivePage(int32_t page) override
    {
        if (ImagePrinter != nullptr)
            ImagePrinter->SetActivePageIndex(page);
    }
    bool IsTemplateLayout() override { return ImagePrinter != nullptr && ImagePrinter->IsTemplateLayout(); }
    void AddSymPage() override
    {
        if (ImagePrinter != nullptr)
            ImagePrinter->addSymPage();
    }
};

// HighlightPrintViewports calls this for viewports whose mark mostly stays as it was; returning
// early when nothing changes spares them a redraw of their frames.
void setPrintDropMark(TFORM_MAIN* viewer, bool on)
{
    if (viewer->DropTargetMark == on)
        return;
    viewer->DropTargetMark = on;
    viewer->DrawTileFrames();
}

// Image numbers start at 1: in a series of 5 images, 1 and 5 pass while 0 and 6 fail. A missing
// store or series counts as "not in the series".
bool printImageInSeries(const TDataMan* store, int32_t series, int32_t image)
{
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    return record != nullptr && image >= 1 && image <= record->ImageCount;
}

void markPrintImageActive(const TDataMan* store, int32_t series, int32_t image)
{
    if (DataChange* change = store != nullptr ? store->HasDataChange(series, image) : nullptr)
        change->ActiveImage = true;
}

} // namespace

// The form-backed object is made once, on the first call, and shared by all callers. A chosen
// object is only referenced, so it must outlive the use of the result.
IPrintPages& PrintPagesOf(IPrintPages* chosen)
{
    static ImagePrinterPages printForm;
    if (chosen != nullptr)
        return *chosen;
    return printForm;
}

// The hit test uses the centre of the dragged picture, not its corner: with x = 100 and width = 60
// it asks at 130. `found` works both ways: if it is already true on entry, no print viewport is
// marked and existing marks are cleared.
void ViewportDrops::HighlightPrintViewports(int32_t x, int32_t y, bool& found, int32_t height, int32_t width)
{
    IPrintPages& pages = m_calls.PrintPages();
    if (!pages.Visible())
        return;
    const int32_t active = pages.ActivePage();
    if (active < 0)
        return;
    const int32_t count = pages.PageCount();
    // Every page is walked, not just the active one, so that a mark left on a page that was active
    // earlier is taken away.
    for (int32_t page = 0; page < count; ++page) {
        const auto viewports = pages.PagePrintViewports(page);
        if (!viewports)
            continue;
        // Children are tried last to first, so where viewports overlap the later child gets the
        // mark; once `found` is set, the rest are unmarked.
        for (auto it = viewports->rbegin(); it != viewports->rend(); ++it) {
            TFORM_MAIN* viewport = *it;
            if (viewport == nullptr)
                continue;
            if (page == active && !found &&
                m_grid.IsPointOverViewer(viewport, x + width / 2, y + height / 2)) {
                setPrintDropMark(viewport, true);
                found = true;
            } else {
                setPrintDropMark(viewport, false);
            }
        }
    }
}

// Searches from the first page on and returns the viewport with its page already active. Empty
// means that no series slot is assigned, so the caller has to set SeriesSlot before searching
// again, or it gets the same viewport back.
TFORM_MAIN* ViewportDrops::FindEmptyPrintViewport()
{
    IPrintPages& pages = m_calls.PrintPages();
    if (!pages.Visible() || pages.ActivePage() < 0)
        return nullptr;
    // One repeat after a new page: a page that brings no empty print viewport
    // must not make the search run for ever.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        const int32_t count = pages.PageCount();
        for (int32_t page = 0; page < count; ++page) {
            const auto viewports = pages.PagePrintViewports(page);
            // A page without its viewport container ends the whole search, and no new page is
            // added; the highlighting merely skips such a page.
            if (!viewports)
                return nullptr;
            for (TFORM_MAIN* viewport : *viewports) {
                if (viewport == nullptr || viewport->SeriesSlot != NO_SERIES_SLOT)
                    continue;
                // Switching pages processes pending messages, so it is done only when the page
                // really changes.
                if (pages.ActivePage() != page)
                    pages.SetActivePage(page);
                return viewport;
            }
        }
        // Only the first pass adds a page. The second pass reads the page count again and so
        // reaches the new one.
        if (attempt == 0)
            pages.AddSymPage();
    }
    return nullptr;
}

namespace {

// The scout of the source series goes with the copy: the whole companion
// series when the source has no scout image, else only its scout image,
// which becomes image 1 of the destination's companion.
void copyScoutWithSeries(const ProgramContext& context, const ViewportDropCalls& calls, int32_t source,
                         int32_t destination, TFORM_MAIN* window)
{
    const TDataMan* store = context.Store;
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(source) : nullptr;
    if (record == nullptr)
        return;
    // A series and its companion lie a fixed slot distance apart; the same offset is applied to
    // the destination, so the copy finds its companion the same way.
    const int32_t companion = source + COMPANION_SLOT_OFFSET;
    const SerieBilder* companionRecord = store->HasSerieBilder(companion);
    if (companionRecord == nullptr || companionRecord->ImageCount < 1)
        return;
    if (record->ScoutImage < 1) {
        calls.CopySeriesImages(companion, 1, destination + COMPANION_SLOT_OFFSET, 1, companionRecord->ImageCount,
                               false, window, false);
        return;
    }
    calls.CopySeriesImages(companion, record->ScoutImage, destination + COMPANION_SLOT_OFFSET, 1, 1, false, window,
                           false);
    // The copied scout has a new number: scout image 3 of the source's companion is image 1 in the
    // destination's. The destination record is looked up only now, after the copies that may have
    // changed the store.
    if (SerieBilder* target = context.Store->HasSerieBilder(destination))
        target->ScoutImage = 1;
}

} // namespace

// On a template page the target is the viewport carrying DropTargetMark, so
// HighlightPrintViewports must have run before. On grid pages the mark does not choose the target;
// FindEmptyPrintViewport does.
void ViewportDrops::DropOnPrintPage(TFORM_MAIN* source)
{
    IPrintPages& pages = m_calls.PrintPages();
    if (source == nullptr || !pages.Visible())
        return;
    const int32_t active = pages.ActivePage();
    if (active < 0)
        return;
    // The drag window's Tag serves as the image number, but only if the source series has that
    // image: tag 7 on a series of 5 images falls back to 1, as does a drag without a window.
    const int32_t tag = DragWindowInUse != nullptr ? static_cast<int32_t>(DragWindowInUse->Tag) : 0;
    const int32_t start =
        DragWindowInUse != nullptr && printImageInSeries(m_context.Store, source->SeriesSlot, tag) ? tag : 1;

    if (pages.IsTemplateLayout()) {
        const auto viewports = pages.PagePrintViewports(active);
        if (!viewports)
            return;
        for (auto it = viewports->rbegin(); it != viewports->rend(); ++it) {
            TFORM_MAIN* viewport = *it;
            if (viewport == nullptr || !viewport->DropTargetMark)
                continue;
            int32_t mark = 1;
            // When both viewports have PrintPageLayout set, their series are exchanged instead of
            // copied, so no new slot is needed.
            if (viewport->PrintPageLayout && source->PrintPageLayout) {
                DragSourceViewer = nullptr;
                // Both positions are read before the swap because each travels with its series: if
                // the source stood at 4 and the target at 9, the source ends at 9 and the target
                // at 4. The ranges are updated first so that the positions are set against the new
                // series.
                const int32_t sourcePosition = source->ScrollBar1->Position();
                const int32_t viewportPosition = viewport->ScrollBar1->Position();
                std::swap(source->SeriesSlot, viewport->SeriesSlot);
                viewport->DropTargetMark = false;
                source->FreePaintDC();
                viewport->FreePaintDC();
                source->UpdateScrollRange();
                source->ScrollBar1->SetPosition(viewportPosition);
                viewport->UpdateScrollRange();
                viewport->ScrollBar1->SetPosition(sourcePosition);
                source->ScoutRedrawFlag = true;
                viewport->ScoutRedrawFlag = true;
                source->RepaintTiles(0, true);
                m_grid.DeselectAllViewports(true);
                // After the swap the target holds the dragged series, so the tag is checked
                // against the target's slot.
                mark = DragWindowInUse != nullptr && printImageInSeries(m_context.Store, viewport->SeriesSlot, tag)
                           ? tag
                           : 1;
            } else {
                DragSourceViewer = nullptr;
                // Dropped onto itself, the viewport keeps its series; only the mark is cleared and
                // the viewport selected with image 1 active.
                if (viewport == source) {
                    setPrintDropMark(source, false);
                    m_grid.DeselectAllViewports(true);
                    markPrintImageActive(m_context.Store, source->SeriesSlot, 1);
                    m_grid.SelectViewport(source, nullptr, true, true);
                    source->DrawTileFrames();
                    return;
                }
                // An occupied viewport keeps its slot and the copy goes into that series from
                // image 1; only an empty one takes a free slot.
                const int32_t destination =
                    viewport->SeriesSlot == NO_SERIES_SLOT ? m_calls.FreeSeriesSlot() : viewport->SeriesSlot;
                if (destination == NO_SERIES_SLOT) {
                    QV_LOG(QV_LOG_ERROR, "DropOnPrintPage: no free series slot");
                    return;
                }
                viewport->SeriesSlot = destination;
                viewport->FreePaintDC();
                // One image per tile is requested: 2 rows by 3 columns starting at image 4 asks
                // for images 4 to 9, placed from image 1 on.
                m_calls.CopySeriesImages(source->SeriesSlot, start, destination, 1,
                                         viewport->TileRows() * viewport->TileCols(), false, viewport, false);
                copyScoutWithSeries(m_context, m_calls, source->SeriesSlot, destination, viewport);
                viewport->DropTargetMark = false;
                m_grid.DeselectAllViewports(true);
                viewport->UpdateScrollRange();
            }
            // Shared end of exchange and copy: `mark` is the dragged image after an exchange and 1
            // after a copy, whose numbering starts anew.
            markPrintImageActive(m_context.Store, viewport->SeriesSlot, mark);
            m_grid.SelectViewport(viewport, nullptr, true, true);
            viewport->RepaintTiles(0, true);
        }
        return;
    }

    // Grid pages: the marked images of the series each into an empty print
    // viewport of their own, else the start image alone.
    std::vector<int32_t> images;
    const TDataMan* store = m_context.Store;
    const DataChange* startChange = store != nullptr ? store->HasDataChange(source->SeriesSlot, start) : nullptr;
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(source->SeriesSlot) : nullptr;
    // The marks count only if the dragged image is marked itself: with 2 and 5 marked, dragging 2
    // places both, dragging 3 places 3 alone.
    if (startChange != nullptr && startChange->Marked && record != nullptr) {
        for (int32_t image = 1; image <= record->ImageCount; ++image) {
            const DataChange* change = store->HasDataChange(source->SeriesSlot, image);
            if (change != nullptr && change->Marked)
                images.push_back(image);
        }
    } else {
        images.push_back(start);
    }
    // Copying reads files and may change the store: nothing of the record is
    // used after this.
    const bool sourceHasScout = record != nullptr && record->ScoutImage >= 1;
    // The search runs anew for each image and may add a page. If it fails midway, the images
    // placed so far stay.
    for (int32_t image : images) {
        TFORM_MAIN* viewport = FindEmptyPrintViewport();
        if (viewport == nullptr) {
            if (DropMessageBoxCall)
                DropMessageBoxCall("VP Fehler!", "Kein freien VP gefunden!");
            else if (Application != nullptr)
                Application->MessageBox("VP Fehler!", "Kein freien VP gefunden!", MB_OK);
            return;
        }
        const int32_t destination = m_calls.FreeSeriesSlot();
        if (destination == NO_SERIES_SLOT) {
            QV_LOG(QV_LOG_ERROR, "DropOnPrintPage: no free series slot");
            return;
        }
        // Assigning the slot is also what makes the viewport count as occupied in the next search.
        viewport->SeriesSlot = destination;
        viewport->FreePaintDC();
        m_calls.CopySeriesImages(source->SeriesSlot, image, destination, 1,
                                 viewport->TileRows() * viewport->TileCols(), false, viewport, false);
        // Unlike on a template page, a source without a scout image brings no companion images
        // along here.
        if (sourceHasScout)
            copyScoutWithSeries(m_context, m_calls, source->SeriesSlot, destination, viewport);
        viewport->DropTargetMark = false;
        m_grid.DeselectAllViewports(true);
        markPrintImageActive(m_context.Store, destination, 1);
        viewport->ScoutInsetShown = PrintScoutOnSeries;
        viewport->UpdateScrollRange();
        m_grid.SelectViewport(viewport, nullptr, true, true);
        viewport->RepaintTiles(0, true);
    }
}

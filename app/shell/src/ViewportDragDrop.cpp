// The controller form's side of the drag pictures and the magnifier: screen
// positions of controls, the viewer hit test, and the handler of the five
// drag messages (highlight while moving, load a dropped series row, exchange
// two viewports, repaint the magnifier).

#include "ViewportDrops.h"

#include "ControllerGlobals.h"
#include "DeviceContext.h"
#include "FloatingWindows.h"
#include "MagnifierState.h"
#include "NavigatorPageCalls.h"
#include "ProgramContext.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TChangeMagGlasForm.h"
#include "TDataMan.h"
#include "TDragDropViewport.h"
#include "TElScrollBar.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "ViewerWindowGrid.h"

#include <QWidget>

#include <algorithm>
#include <utility>

bool ViewportDrops::DropBusy = false;

// The context and the grid are kept as references and must outlive this object; the calls are
// taken over.
ViewportDrops::ViewportDrops(ProgramContext& context, ViewerWindowGrid& grid, ViewportDropCalls calls)
    : m_context(context), m_grid(grid), m_calls(std::move(calls))
{
}

namespace {

constexpr int32_t SeriesDragCode = 3344;
constexpr int32_t SeriesDropCode = 3346;
constexpr int32_t ViewportDragCode = 3355;
constexpr int32_t ViewportDropCode = 3356;
constexpr int32_t MagnifierMoveCode = 3392;
// Width of the series drag picture the hit point is measured with.
constexpr int32_t SeriesDragPictureWidth = 250;
constexpr int32_t ViewportDragPictureSide = 216;

// The viewers of every monitor in use, monitor by monitor, slots 1 to 16.
std::vector<TFORM_MAIN*> dragViewers(const ViewerTable& table)
{
    std::vector<TFORM_MAIN*> viewers;
    // The clamp keeps a negative monitor count, or one larger than the table, from reaching past
    // the rows. With a count of 5 and a table of 4 rows, 4 rows are read.
    const auto monitors = static_cast<size_t>(std::clamp<int32_t>(MonitorCount, 0, int32_t(table.size())));
    for (size_t m = 0; m < monitors; ++m) {
        for (TFORM_MAIN* viewer : table[m]) {
            if (viewer != nullptr)
                viewers.push_back(viewer);
        }
    }
    return viewers;
}

void setDropMark(TFORM_MAIN* viewer, bool on)
{
    // Moves arrive again and again during a drag; frames are redrawn only for a viewer whose mark
    // really changes.
    if (viewer->DropTargetMark == on)
        return;
    viewer->DropTargetMark = on;
    viewer->DrawTileFrames();
}

bool imageInSeries(const TDataMan* store, int32_t series, int32_t image)
{
    // Image numbers start at 1: in a series of 20 images 1 to 20 are accepted, 0 and 21 are not. A
    // missing store or record gives false.
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    return record != nullptr && image >= 1 && image <= record->ImageCount;
}

void markImageActive(const TDataMan* store, int32_t series, int32_t image)
{
    if (DataChange* change = store != nullptr ? store->HasDataChange(series, image) : nullptr)
        change->ActiveImage = true;
}

} // namespace

// Works in two steps: the code gives the size of the dragged picture, and the centre of that
// picture then decides which viewport is hit. Moves only mark, drops also act. An unknown code is
// logged and changes nothing.
void ViewportDrops::DragOverViewports(int32_t x, int32_t y, int32_t code)
{
    int32_t width = 0;
    int32_t height = 0;
    switch (code) {
    case SeriesDragCode:
    case SeriesDropCode:
        width = SeriesDragPictureWidth;
        // Without a dragged row the height is 0, and the hit point then lies on the picture's top
        // edge.
        height = DraggedTreeItem != nullptr ? DraggedTreeItem->Height() : 0;
        break;
    case ViewportDragCode:
    case ViewportDropCode:
        width = ViewportDragPictureSide;
        height = ViewportDragPictureSide;
        break;
    case MagnifierMoveCode:
        if (ChangeMagGlasForm != nullptr) {
            width = ChangeMagGlasForm->width();
            height = ChangeMagGlasForm->height();
        }
        break;
    default:
        QV_LOG(QV_LOG_WARN, "DragOverViewports: unknown code " << code);
        return;
    }
    // The centre of the picture counts, not its corner: a viewport picture of 216 by 216 at (400,
    // 300) hits at (508, 408).
    const int32_t hitX = x + width / 2;
    const int32_t hitY = y + height / 2;
    bool found = false;

    if (code == SeriesDragCode || code == ViewportDragCode || code == MagnifierMoveCode) {
        // Print viewports come first: if one is hit, found is already true and the loop below only
        // clears the viewers' marks. Note the argument order, height before width.
        HighlightPrintViewports(x, y, found, height, width);
        for (TFORM_MAIN* viewer : dragViewers(m_context.Viewers)) {
            // The loop goes on after a hit so that the mark of the viewer the pointer has just
            // left is cleared. Only the first viewer under the point is taken.
            if (found || !m_grid.IsPointOverViewer(viewer, hitX, hitY)) {
                setDropMark(viewer, false);
                continue;
            }
            found = true;
            setDropMark(viewer, true);
            if (code == MagnifierMoveCode)
                RepaintMagnifierFrom(viewer, x, y);
        }
        return;
    }

    if (code == SeriesDropCode) {
        for (TFORM_MAIN* viewer : dragViewers(m_context.Viewers)) {
            if (found || !m_grid.IsPointOverViewer(viewer, hitX, hitY)) {
                setDropMark(viewer, false);
                continue;
            }
            found = true;
            if (DropBusy)
                return;
            DropBusy = true;
            // Both handlers swallow the exception after logging it, so the lines below are
            // reached. Otherwise DropBusy would stay set and later drops would be ignored.
            try {
                if (DropLoadCall)
                    DropLoadCall(DraggedTreeItem, viewer, true);
                else
                    m_calls.LoadItem(DraggedTreeItem, viewer, true);
            } catch (const std::exception& e) {
                QV_LOG(QV_LOG_ERROR, "DragOverViewports: the dropped series was not loaded: " << e.what());
            } catch (...) {
                QV_LOG(QV_LOG_ERROR, "DragOverViewports: the dropped series was not loaded");
            }
            DropBusy = false;
            DraggedTreeItem = nullptr;
            setDropMark(viewer, false);
        }
        return;
    }

    // The viewport drop.
    if (DragWindowInUse != nullptr)
        DragWindowInUse->Hide();
    if (DragSourceViewer != nullptr) {
        if (DropBusy)
            return;
        DropBusy = true;
        try {
            // As with moves, a print viewport takes the drop before any viewer; found then keeps
            // the loop below from exchanging series as well.
            HighlightPrintViewports(x, y, found, height, width);
            if (found)
                DropOnPrintPage(DragSourceViewer);
            for (TFORM_MAIN* viewer : dragViewers(m_context.Viewers)) {
                if (found || !m_grid.IsPointOverViewer(viewer, hitX, hitY)) {
                    setDropMark(viewer, false);
                    continue;
                }
                found = true;
                DropViewportOnViewer(viewer);
            }
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_ERROR, "DragOverViewports: the viewport drop failed: " << e.what());
        } catch (...) {
            QV_LOG(QV_LOG_ERROR, "DragOverViewports: the viewport drop failed");
        }
    }
    // Cleared only now because DropViewportOnViewer still reads the image number from this
    // window's Tag.
    DragWindowInUse = nullptr;
    RepaintActivePage();
    DropBusy = false;
}

void ViewportDrops::DropViewportOnViewer(TFORM_MAIN* target)
{
    TFORM_MAIN* source = DragSourceViewer;
    // Taken over and cleared first, so no way out of this method leaves a source behind for the
    // next drop.
    DragSourceViewer = nullptr;
    if (source == nullptr)
        return;
    const int32_t dragged = DragWindowInUse != nullptr ? static_cast<int32_t>(DragWindowInUse->Tag) : 0;
    if (source == target) {
        // Its series and scroll position stay; it is selected.
        target->DropTargetMark = false;
        m_grid.SelectViewport(target, nullptr, true, true);
        return;
    }
    // Both positions are read before anything changes, since each window gets the other's. With
    // slot 3 at position 12 dropped on slot 5 at position 1, the source ends with slot 5 at 1 and
    // the target with slot 3 at 12.
    const int32_t sourcePosition = source->ScrollBar1->Position();
    const int32_t targetPosition = target->ScrollBar1->Position();
    std::swap(source->SeriesSlot, target->SeriesSlot);
    target->DropTargetMark = false;
    // After the swap the target's slot is the dragged series, so the image number is checked
    // against that one. In a series of 20 images a Tag of 7 marks image 7; a Tag of 0 or 25 falls
    // back to image 1.
    const int32_t mark =
        DragWindowInUse != nullptr && imageInSeries(m_context.Store, target->SeriesSlot, dragged) ? dragged : 1;

    source->FreePaintDC();
    // The range is brought up to date for the new series before the position is set in it; the
    // target below follows the same order.
    source->UpdateScrollRange();
    source->ScrollBar1->SetPosition(targetPosition);
    source->ScoutRedrawFlag = true;
    source->RepaintTiles(0, true);

    target->FreePaintDC();
    target->UpdateScrollRange();
    target->ScrollBar1->SetPosition(sourcePosition);
    target->ScoutRedrawFlag = true;
    m_grid.SelectViewport(target, nullptr, true, true);
    // Marked after the selection and before the last repaint, so that this repaint runs with the
    // dragged image active.
    markImageActive(m_context.Store, target->SeriesSlot, mark);
    target->RepaintTiles(0, true);
}

void ViewportDrops::RepaintMagnifierFrom(TFORM_MAIN* viewer, int32_t x, int32_t y)
{
    TChangeMagGlasForm* magnifier = ChangeMagGlasForm;
    if (magnifier == nullptr || viewer->PAN_TEMP_1 == nullptr)
        return;
    TImage* first = viewer->PAN_TEMP_1;
    // The position (0, 0) means keep the centre of the previous call and only refresh the content.
    if (x != 0 || y != 0) {
        // The centre is relative to the first tile, half a glass from the picture's corner. With x
        // 500, the tile's left edge at 300 and a glass width of 200 it is 500 - 300 + 100 = 300.
        Magnifier.CentreX = x - m_grid.AbsoluteLeft(first) + MagGlasWidth / 2;
        Magnifier.CentreY = y - m_grid.AbsoluteTop(first) + MagGlasHeight / 2;
    }
    // Series, image and tile size are stored together with the centre before the painting call, so
    // the shared magnifier state describes this viewer when the picture is drawn.
    Magnifier.Series = viewer->SeriesSlot;
    Magnifier.Image = viewer->TileImageIndex(first);
    Magnifier.TileWidth = first->width();
    Magnifier.TileHeight = first->height();
    viewer->MagnifierDrag = true;
    viewer->PaintFloatingPicture(magnifier->Image1, Magnifier.Image, -1);
}

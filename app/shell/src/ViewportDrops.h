#pragma once
// The drags and drops onto the viewer windows and the print pages: a series
// row from the navigator opened into the viewer under the picture, a
// viewport exchanged with another or copied onto the print pages, and the
// magnifier's picture following the pointer. Made by the controller form,
// which hands it the program context (the store, the viewer table), the
// viewer windows together and its calls; GUI thread only
// (ViewportDragDrop.cpp, PrintPageDrop.cpp).

#include <cstdint>
#include <functional>

#include "TQVString.h"

class IPrintPages;
struct ProgramContext;
class TDragDropViewport;
class TElTreeItem;
class TForm;
class TFORM_MAIN;
class ViewerWindowGrid;

// The controller form's operations the drops call.
struct ViewportDropCalls {
    // Opens a navigator item into a viewer (the form's ImageLoadHandler).
    std::function<void(TElTreeItem* item, TFORM_MAIN* viewer, bool flag)> LoadItem;
    // The first free series slot, or NO_SERIES_SLOT.
    std::function<int32_t()> FreeSeriesSlot;
    // Copies images of one series into another slot (the form's CopySeriesImages).
    std::function<void(int32_t sourceSeries, int32_t firstSourceImage, int32_t targetSeries,
                       int32_t firstTargetImage, int32_t count, bool release, TForm* targetWindow,
                       bool restoreWindow)>
        CopySeriesImages;
    // The print form's pages as the drops see them.
    std::function<IPrintPages&()> PrintPages;
};

class ViewportDrops
{
public:
    ViewportDrops(ProgramContext& context, ViewerWindowGrid& grid, ViewportDropCalls calls);

    ViewportDrops(const ViewportDrops&) = delete;
    ViewportDrops& operator=(const ViewportDrops&) = delete;

    // (x, y, code) with code 3344, 3346, 3355, 3356 or 3392.
    void DragOverViewports(int32_t x, int32_t y, int32_t code);
    // Marks the print viewport of the active page under (x + width / 2,
    // y + height / 2) as drop target (found set) and clears the others.
    void HighlightPrintViewports(int32_t x, int32_t y, bool& found, int32_t height, int32_t width);
    // Puts the dragged viewport's images onto the print page.
    void DropOnPrintPage(TFORM_MAIN* source);
    // The first print viewport without a series (a page is added when every
    // one is taken), or null.
    TFORM_MAIN* FindEmptyPrintViewport();
    // The viewport drop on a viewer: the two exchange series and scroll
    // positions; the target is selected with the dragged image marked.
    void DropViewportOnViewer(TFORM_MAIN* target);
    // The magnifier's content from the first tile of the viewer under it.
    void RepaintMagnifierFrom(TFORM_MAIN* viewer, int32_t x, int32_t y);

    // The navigator row of a series drag; cleared by its drop.
    TElTreeItem* DraggedTreeItem = nullptr;
    // The viewer a viewport drag started in; cleared by the drop.
    TFORM_MAIN* DragSourceViewer = nullptr;
    // The viewport drag picture of the drag that runs, or null.
    TDragDropViewport* DragWindowInUse = nullptr;
    // Set while a drop is carried out; a drop arriving meanwhile is ignored.
    static bool DropBusy;
    // Opens a dropped series row into a viewer; empty member: the form's
    // opening of items (ViewportDropCalls::LoadItem).
    std::function<void(TElTreeItem* item, TFORM_MAIN* viewer, bool flag)> DropLoadCall;
    // Message boxes of the drops; empty member: the application's.
    std::function<int(const TQVString& text, const TQVString& caption)> DropMessageBoxCall;

private:
    ProgramContext& m_context;
    ViewerWindowGrid& m_grid;
    ViewportDropCalls m_calls;
};

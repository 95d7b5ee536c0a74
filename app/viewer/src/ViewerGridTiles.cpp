// Tile layout operations on whole viewers: the selected one, a given one and
// all shown ones.

#include "ViewerWindowGrid.h"

#include "ControllerGlobals.h"
#include "MonitorLayouts.h"
#include "TFORM_MAIN.h"

// Changes the selected viewport and then marks the matching button; with no shown selection
// neither happens.
void ViewerWindowGrid::SetActiveViewportTileLayout(int32_t tileCode)
{
    TFORM_MAIN* viewer = GetActiveViewport();
    if (viewer == nullptr || !ViewerVisible(viewer))
        return;
    SetViewportTileLayout(viewer, tileCode);
    ShowTileLayoutButtons(tileCode);
}

void ViewerWindowGrid::SetViewportTileLayout(QObject* viewerObject, int32_t tileCode)
{
    auto* viewer = dynamic_cast<TFORM_MAIN*>(viewerObject);
    if (viewer == nullptr || !ViewerVisible(viewer))
        return;
    // The code is stored on the viewer because SelectViewport reads it to mark the layout buttons.
    // The scroll range follows once the tiles are laid out, and the repaint comes last so that it
    // uses both.
    viewer->TileLayoutCode = tileCode;
    viewer->LayoutTiles(tileCode);
    ProcessLayoutMessages();
    viewer->UpdateScrollRange();
    viewer->RepaintTiles(0, true);
}

void ViewerWindowGrid::SetTileLayoutOnAllViewports(int32_t tileCode)
{
    for (const auto& row : Viewers()) {
        for (TFORM_MAIN* viewer : row) {
            if (viewer == nullptr)
                continue;
            // A hidden viewer ends its row, while an empty cell is only passed over. The walk then
            // goes on with the next row.
            if (!ViewerVisible(viewer))
                break;
            viewer->TileLayoutCode = tileCode;
            viewer->LayoutTiles(tileCode);
            ProcessLayoutMessages();
        }
    }
}

void ViewerWindowGrid::ShowTileLayoutButtons(int32_t tileCode)
{
    // The callback is optional; the layout messages are processed with or without it.
    if (Calls.MarkTileLayoutButtons)
        Calls.MarkTileLayoutButtons(tileCode);
    ProcessLayoutMessages();
}

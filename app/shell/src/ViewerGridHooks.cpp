// The controller form's viewer windows together: made over the store, with
// what they ask of the windows above the viewer (the print pages, the layout
// buttons, the window presets forms, the keyword form, the side panels'
// series trees, the localiser partner).

#include "ViewerHooks.h"

#include "LayoutPrintCalls.h"
#include "LayoutShellCalls.h"
#include "TDataMan.h"
#include "TImagePrinter.h"
#include "TNEWDATAFORM.h"
#include "ViewerWindowGrid.h"

std::shared_ptr<ViewerWindowGrid> MakeViewerWindowGrid(TNEWDATAFORM& form)
{
    auto grid = std::make_shared<ViewerWindowGrid>(DataMan);
    ViewerGridCalls& calls = grid->Calls;
    calls.PrintPageViewers = [&form](bool activePageOnly) {
        if (form.PrintPageViewersCall)
            return form.PrintPageViewersCall(activePageOnly);
        if (ImagePrinter == nullptr || (activePageOnly && !ImagePrinter->isVisible()))
            return std::vector<TFORM_MAIN*>();
        return PrintFormPageViewers(activePageOnly);
    };
    calls.MarkTileLayoutButtons = [](int32_t tileCode) { MarkTileLayoutButtons(tileCode); };
    calls.UpdateWindowPresetForms = [&form] { form.UpdateWindowPresetForms(); };
    calls.RefreshKeywordForm = [&form] { form.RefreshKeywordForm(); };
    calls.SelectSeriesTreeItem = [&form](TItemData* itemData) { form.SelectSeriesTreeItem(itemData); };
    calls.SyncPartnerViewport = [&form](TFORM_MAIN* viewer) {
        if (form.SyncPartnerViewportCall)
            form.SyncPartnerViewportCall(viewer);
        else
            form.SyncPartnerViewport(viewer);
    };
    return grid;
}

void AddViewerGridHookStates(const ViewerWindowGrid& grid, std::vector<LayerHookState>& states)
{
    const ViewerGridCalls& calls = grid.Calls;
    const std::pair<const char*, bool> gridCalls[] = {
        DEVODIR_HOOK_STATE(calls, PrintPageViewers),        DEVODIR_HOOK_STATE(calls, MarkTileLayoutButtons),
        DEVODIR_HOOK_STATE(calls, UpdateWindowPresetForms), DEVODIR_HOOK_STATE(calls, RefreshKeywordForm),
        DEVODIR_HOOK_STATE(calls, SelectSeriesTreeItem),    DEVODIR_HOOK_STATE(calls, SyncPartnerViewport),
    };
    AddHookStates<ViewerGridCalls>(states, "ViewerGrid.Calls", gridCalls);
}

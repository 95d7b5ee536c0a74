// The controller form's viewer windows together: made over the program
// context (its store and viewer table), with
// what they ask of the windows above the viewer (the print pages, the layout
// buttons, the window presets forms, the keyword form, the side panels'
// series trees, the localisers, the planes of images, the MPR control that
// follows the 3D cursor and the reconstruction views that follow a selected
// reconstruction viewer).

#include "ViewerHooks.h"

#include "LayoutPrintCalls.h"
#include "LayoutShellCalls.h"
#include "MprControlCentre.h"
#include "TImagePrinter.h"
#include "TNEWDATAFORM.h"
#include "ViewportWindowPresets.h"
#include "ViewerWindowGrid.h"

std::shared_ptr<ViewerWindowGrid> MakeViewerWindowGrid(TNEWDATAFORM& form)
{
    auto grid = std::make_shared<ViewerWindowGrid>(form.Context);
    ViewerGridCalls& calls = grid->Calls;
    calls.PrintPageViewers = [&form](bool activePageOnly) {
        if (form.PrintPageViewersCall)
            return form.PrintPageViewersCall(activePageOnly);
        if (ImagePrinter == nullptr || (activePageOnly && !ImagePrinter->isVisible()))
            return std::vector<TFORM_MAIN*>();
        return PrintFormPageViewers(activePageOnly);
    };
    calls.MarkTileLayoutButtons = [](int32_t tileCode) { MarkTileLayoutButtons(tileCode); };
    calls.UpdateWindowPresetForms = [&form] {
        if (form.Presets != nullptr)
            form.Presets->UpdateWindowPresetForms();
    };
    calls.RefreshKeywordForm = [&form] { form.RefreshKeywordForm(); };
    calls.SelectSeriesTreeItem = [&form](TItemData* itemData) { form.SelectSeriesTreeItem(itemData); };
    calls.IsScoutItem = [&form](TItemData* itemData) { return form.IsScoutItem(itemData); };
    calls.IsDifferentSlicePlane = [&form](int32_t series1, int32_t image1, int32_t series2, int32_t image2) {
        return form.IsDifferentSlicePlane(series1, image1, series2, image2);
    };
    calls.MoveMprControlCentre = [](QVMPRAnno* control, int32_t x, int32_t y, TFORM_MAIN* viewer, int32_t series) {
        MoveMprControlCentre(control, x, y, viewer, series);
    };
    calls.SyncToMprPoint = [](TFORM_MAIN* viewer, TImage* tile) { SyncToMprPoint(viewer, tile); };
    return grid;
}

void AddViewerGridHookStates(const ViewerWindowGrid& grid, std::vector<LayerHookState>& states)
{
    const ViewerGridCalls& calls = grid.Calls;
    const layerhooks::HookMember<ViewerGridCalls> gridCalls[] = {
        DEVODIR_HOOK_STATE(calls, PrintPageViewers),        DEVODIR_HOOK_STATE(calls, MarkTileLayoutButtons),
        DEVODIR_HOOK_STATE(calls, UpdateWindowPresetForms), DEVODIR_HOOK_STATE(calls, RefreshKeywordForm),
        DEVODIR_HOOK_STATE(calls, SelectSeriesTreeItem),    DEVODIR_HOOK_STATE(calls, IsScoutItem),
        DEVODIR_HOOK_STATE(calls, IsDifferentSlicePlane),   DEVODIR_HOOK_STATE(calls, MoveMprControlCentre),
        DEVODIR_HOOK_STATE(calls, SyncToMprPoint),
    };
    AddHookStates<ViewerGridCalls>(states, "ViewerGrid.Calls", calls, gridCalls);
}

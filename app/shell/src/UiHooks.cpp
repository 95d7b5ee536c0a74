// The menu band, the side panels and the layout choosers reach the controller
// form through UiController, set here.

#include "UiHooks.h"

#include "MenuBandMammography.h"
#include "StartScreen.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "SeriesPager.h"
#include "MonitorLayoutEngines.h"
#include "ViewportWindowPresets.h"
#include "MonitorBands.h"
#include "TVersions.h"
#include "UiControllerCalls.h"
#include "WindowPlacement.h"

#include <QLabel>
#include <QPushButton>

// Points the UiController members at the code that serves the menu band, side panels and layout
// choosers. The lambdas that need the controller form read NEWDATAFORM at call time and do
// nothing, or return false, while it is null; the mammography, start screen and versions entries
// do not go through the form here. UiHookStates lists the same members by name and has to be kept
// in step with the assignments.
void SetUiHooks()
{
    UiControllerCalls& c = UiController;
    // Only the form itself is tested, here and in the hooks below: its parts, such as Presets,
    // ViewerGrid, Paging, Layouts and Bands, must exist whenever NEWDATAFORM is set.
    c.UpdateWindowPresetForms = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Presets->UpdateWindowPresetForms();
    };
    c.SyncStart = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ViewerGrid->SyncStart();
    };
    c.OnLutButton = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Presets->OnLutButton();
    };
    c.ShowNextSeriesPage = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Paging->ShowNextSeriesPage(viewer);
    };
    c.ShowPreviousSeriesPage = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Paging->ShowPreviousSeriesPage(viewer);
    };
    c.LoadTestImages = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->LoadTestImages();
    };
    // False also means that there is no form, so a caller cannot tell that from a refused change.
    c.SetReachableFromOtherInstances = [](bool reachable) {
        return NEWDATAFORM != nullptr && NEWDATAFORM->SetReachableFromOtherInstances(reachable);
    };
    c.CloseController = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Close();
    };
    // result is written by the form alone; without one the caller's own starting value stands.
    c.CompareTreeItems = [](TElTree* sender, TElTreeItem* item1, int32_t& result, TElTreeItem* item2) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->CompareTreeItems(sender, item1, result, item2);
    };
    c.SetMonitorLayout = [](int32_t monitor, int32_t code) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Layouts->SetMonitorLayout(monitor, code);
    };
    c.SetActiveViewportTileLayout = [](int32_t code) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ViewerGrid->SetActiveViewportTileLayout(code);
    };
    c.ShowMonitorLayoutButtons = [](int32_t monitor, int32_t code) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Layouts->ShowMonitorLayoutButtons(monitor, code);
    };
    // Plain functions with matching signatures, assigned directly: they are called even while
    // NEWDATAFORM is null.
    c.LayOutMammography = LayOutMammography;
    c.StepMammography = StepMammography;
    c.ShowStartScreenWithButtons = [](int32_t monitor) {
        // The start screen is separate from the controller form, so this hook tests StartScreen
        // instead and works without NEWDATAFORM.
        if (StartScreen == nullptr)
            return;
        if (StartScreen->ExitButton != nullptr)
            StartScreen->ExitButton->show();
        if (StartScreen->StatusButton != nullptr)
            StartScreen->StatusButton->show();
        // Cleared before Show, so a status text left from an earlier showing does not appear
        // again.
        if (StartScreen->APP_STATUS != nullptr)
            StartScreen->APP_STATUS->clear();
        StartScreen->Show();
        CentreOnMonitor(StartScreen, monitor);
    };
    // Reads Versions at each call, so the caller gets the window that exists at that moment, or
    // null, as a plain QWidget.
    c.VersionsWindow = []() -> QWidget* { return Versions; };
    c.HideSidePanels = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Bands->HideSidePanels();
    };
}

std::vector<LayerHookState> UiHookStates()
{
    const UiControllerCalls& c = UiController;
    // A hook added to SetUiHooks needs its line here too, or its state is missing from the result.
    const layerhooks::HookMember<UiControllerCalls> states[] = {
        DEVODIR_HOOK_STATE(c, UpdateWindowPresetForms),
        DEVODIR_HOOK_STATE(c, SyncStart),
        DEVODIR_HOOK_STATE(c, OnLutButton),
        DEVODIR_HOOK_STATE(c, ShowNextSeriesPage),
        DEVODIR_HOOK_STATE(c, ShowPreviousSeriesPage),
        DEVODIR_HOOK_STATE(c, LoadTestImages),
        DEVODIR_HOOK_STATE(c, SetReachableFromOtherInstances),
        DEVODIR_HOOK_STATE(c, CloseController),
        DEVODIR_HOOK_STATE(c, CompareTreeItems),
        DEVODIR_HOOK_STATE(c, SetMonitorLayout),
        DEVODIR_HOOK_STATE(c, SetActiveViewportTileLayout),
        DEVODIR_HOOK_STATE(c, ShowMonitorLayoutButtons),
        DEVODIR_HOOK_STATE(c, LayOutMammography),
        DEVODIR_HOOK_STATE(c, StepMammography),
        DEVODIR_HOOK_STATE(c, ShowStartScreenWithButtons),
        DEVODIR_HOOK_STATE(c, VersionsWindow),
        DEVODIR_HOOK_STATE(c, HideSidePanels),
    };
    std::vector<LayerHookState> result;
    // The text names the table the states belong to and should match the global's name.
    AddHookStates<UiControllerCalls>(result, "UiController", c, states);
    return result;
}

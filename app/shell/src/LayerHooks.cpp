#include "LayerHooks.h"

#include "CWPresetRowCalls.h"
#include "ConnectionLogCalls.h"
#include "ControllerGlobals.h"
#include "IODVersionQuery.h"
#include "PendingEvent.h"
#include "QVDataConnection.h"
#include "RisUser.h"
#include "ServerUserCalls.h"
#include "TElPageControl.h"
#include "TIODConStatus.h"
#include "TMonitorFormular.h"
#include "TNEWDATAFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TNavigationForm.h"
#include "TPopupMenu.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "UserSwitchCalls.h"
#include "ViewerControllerCalls.h"
#include "WindowPlacement.h"

#include <utility>

namespace {

// The skin's window buttons reach the controller form and the menu bands, and
// windows are placed on the frame windows of the monitors.
void SetSkinHooks()
{
    SkinWindowButtonCalls.CloseProgram = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Close();
    };
    SkinWindowButtonCalls.ShowStartScreenOnMonitor = [](int32_t monitor) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ShowStartScreenOnMonitor(monitor);
    };
    SkinWindowButtonCalls.SetHideTopMenu = [](bool hide) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SetHideTopMenu(hide);
    };
    SkinWindowButtonCalls.MenuBandMonitor = [](const QWidget* form) -> int32_t {
        const auto* band = dynamic_cast<const TNEWTOPFORM_R*>(form);
        return band != nullptr ? band->MonitorIndex : -1;
    };
    MonitorFrameWindow = [](int32_t monitor) -> QWidget* {
        if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorSlots)
            return nullptr;
        return MonitorFrames[static_cast<size_t>(monitor)];
    };
}

// The server connections reach the controller form, the user's identity,
// the settings rows and the navigation window.
void SetServerHooks()
{
    DataConnectionCalls.QueryVersions = [] { queryIODVersions(); };
    DataConnectionCalls.VersionsReceived = [] {
        if (NEWDATAFORM != nullptr && NEWDATAFORM->UpdateTimer)
            NEWDATAFORM->UpdateTimer->SetEnabled(true);
    };
    ConnectionStatusProgramCalls& calls = ConnectionStatusCalls;
    calls.FetchServerSettings = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->FetchServerSettings();
    };
    calls.ResetRequestedFlags = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ResetRequestedFlags();
    };
    calls.SendUsername = [](const TQVString& userName) { sendUsernameToIODServer(userName); };
    calls.AddConnectionLog = [](const TQVString& text) { AddConnectionLog(text); };
    calls.SetCurrentUser = [](int32_t userId) { SetCurrentUser(userId); };
    calls.EventPending = [] { return PendingEvent != nullptr; };
    calls.ClearAllViewports = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ClearAllViewports();
    };
    calls.AddFavouriteToolRow = [](IQVDataset* row) { AddFavouriteToolRow(row); };
    calls.AddCWPresetRow = [](IQVDataset* row) { AddCWPresetRow(row); };
    calls.ReadClientSettings = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ReadClientSettings();
    };
    calls.ShowDownloadsTab = [] {
        if (NavigationForm == nullptr)
            return;
        NavigationForm->_Page1->SetTabVisible(false);
        NavigationForm->_Page2->SetTabVisible(false);
        NavigationForm->_Page3->SetTabVisible(true);
        NavigationForm->ElPageControl1->SetActivePage(NavigationForm->_Page3);
    };
    calls.OpenDownloadsPage = [] {
        if (NavigationForm == nullptr)
            return;
        CentreOnMonitorFrame(NavigationForm, 0);
        // The media popup's entry of the downloads page, made for the call.
        TMenuItem entry("");
        entry.Tag = reinterpret_cast<intptr_t>(TNavigationForm::PageRecord(NavigationForm->_Page3));
        NavigationForm->ReloadFromMenuSource(&entry);
    };
    calls.CurrentRisUserId = [] { return CurrentRisUserID; };
    calls.CurrentUserName = [] { return CurrentUserName; };
    calls.FavouriteToolsAsked = [] { return FavouriteToolsAsked; };
    calls.CWPresetsAsked = [] { return CWPresetsAsked; };
}

// The viewer windows and their tool forms reach the controller form.
void SetViewerHooks()
{
    ViewerControllerProgramCalls& calls = ViewerControllerCalls;
    calls.SetMonitorLayout = [](int32_t monitor, int32_t layout) {
        if (NEWDATAFORM == nullptr)
            return false;
        NEWDATAFORM->SetMonitorLayout(monitor, layout);
        return true;
    };
    calls.ShowSidePanelAtEdge = [](QWidget* edgeBar) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ShowSidePanelAtEdge(edgeBar);
    };
    calls.TopBottomMove = [](QWidget* edgeBar) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->TopBottomMove(edgeBar);
    };
    calls.ActiveViewport = []() -> TFORM_MAIN* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetActiveViewport() : nullptr;
    };
    calls.ShowNextSeriesPage = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ShowNextSeriesPage(viewer);
    };
    calls.ShowPreviousSeriesPage = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ShowPreviousSeriesPage(viewer);
    };
    calls.ToggleMonitorLayout = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ToggleMonitorLayout(viewer);
    };
    calls.SyncScrollOtherViewports = [](int32_t series, int32_t image, bool onlySync, double sliceValue) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SyncScrollOtherViewports(series, image, onlySync, sliceValue);
    };
    calls.ImagingEntries = []() -> const TImagingEntries* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->ImagingEntries : nullptr;
    };
    using Slab = void (TNEWDATAFORM::*)(TFORM_MAIN*, BITMAPHANDLE&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t, int32_t);
    const auto slabOfForm = [](Slab slab) {
        return [slab](TFORM_MAIN* viewer, BITMAPHANDLE& into, int32_t step, int32_t width, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, int32_t image, int32_t series) {
            if (NEWDATAFORM != nullptr)
                (NEWDATAFORM->*slab)(viewer, into, step, width, left, top, right, bottom, image, series);
        };
    };
    calls.SlabMaximum = slabOfForm(&TNEWDATAFORM::SlabMaximum);
    calls.SlabMinimum = slabOfForm(&TNEWDATAFORM::SlabMinimum);
    calls.SlabMean = slabOfForm(&TNEWDATAFORM::SlabMean);
    calls.SlabBlend = slabOfForm(&TNEWDATAFORM::SlabBlend);
}

} // namespace

void SetLayerHooks()
{
    SetSkinHooks();
    SetServerHooks();
    SetViewerHooks();
}

std::vector<LayerHookState> LayerHookStates()
{
    std::vector<LayerHookState> states{
        {"SkinWindowButtonCalls.CloseProgram", static_cast<bool>(SkinWindowButtonCalls.CloseProgram)},
        {"SkinWindowButtonCalls.ShowStartScreenOnMonitor",
         static_cast<bool>(SkinWindowButtonCalls.ShowStartScreenOnMonitor)},
        {"SkinWindowButtonCalls.SetHideTopMenu", static_cast<bool>(SkinWindowButtonCalls.SetHideTopMenu)},
        {"SkinWindowButtonCalls.MenuBandMonitor", static_cast<bool>(SkinWindowButtonCalls.MenuBandMonitor)},
        {"MonitorFrameWindow", static_cast<bool>(MonitorFrameWindow)},
        {"DataConnectionCalls.QueryVersions", static_cast<bool>(DataConnectionCalls.QueryVersions)},
        {"DataConnectionCalls.VersionsReceived", static_cast<bool>(DataConnectionCalls.VersionsReceived)},
    };
    const ConnectionStatusProgramCalls& calls = ConnectionStatusCalls;
    const std::pair<const char*, bool> connectionStatus[] = {
        {"FetchServerSettings", static_cast<bool>(calls.FetchServerSettings)},
        {"ResetRequestedFlags", static_cast<bool>(calls.ResetRequestedFlags)},
        {"SendUsername", static_cast<bool>(calls.SendUsername)},
        {"AddConnectionLog", static_cast<bool>(calls.AddConnectionLog)},
        {"SetCurrentUser", static_cast<bool>(calls.SetCurrentUser)},
        {"EventPending", static_cast<bool>(calls.EventPending)},
        {"ClearAllViewports", static_cast<bool>(calls.ClearAllViewports)},
        {"AddFavouriteToolRow", static_cast<bool>(calls.AddFavouriteToolRow)},
        {"AddCWPresetRow", static_cast<bool>(calls.AddCWPresetRow)},
        {"ReadClientSettings", static_cast<bool>(calls.ReadClientSettings)},
        {"ShowDownloadsTab", static_cast<bool>(calls.ShowDownloadsTab)},
        {"OpenDownloadsPage", static_cast<bool>(calls.OpenDownloadsPage)},
        {"CurrentRisUserId", static_cast<bool>(calls.CurrentRisUserId)},
        {"CurrentUserName", static_cast<bool>(calls.CurrentUserName)},
        {"FavouriteToolsAsked", static_cast<bool>(calls.FavouriteToolsAsked)},
        {"CWPresetsAsked", static_cast<bool>(calls.CWPresetsAsked)},
    };
    for (const auto& [name, set] : connectionStatus)
        states.push_back({std::string("ConnectionStatusCalls.") + name, set});
    const ViewerControllerProgramCalls& viewer = ViewerControllerCalls;
    const std::pair<const char*, bool> viewerController[] = {
        {"SetMonitorLayout", static_cast<bool>(viewer.SetMonitorLayout)},
        {"ShowSidePanelAtEdge", static_cast<bool>(viewer.ShowSidePanelAtEdge)},
        {"TopBottomMove", static_cast<bool>(viewer.TopBottomMove)},
        {"ActiveViewport", static_cast<bool>(viewer.ActiveViewport)},
        {"ShowNextSeriesPage", static_cast<bool>(viewer.ShowNextSeriesPage)},
        {"ShowPreviousSeriesPage", static_cast<bool>(viewer.ShowPreviousSeriesPage)},
        {"ToggleMonitorLayout", static_cast<bool>(viewer.ToggleMonitorLayout)},
        {"SyncScrollOtherViewports", static_cast<bool>(viewer.SyncScrollOtherViewports)},
        {"ImagingEntries", static_cast<bool>(viewer.ImagingEntries)},
        {"SlabMaximum", static_cast<bool>(viewer.SlabMaximum)},
        {"SlabMinimum", static_cast<bool>(viewer.SlabMinimum)},
        {"SlabMean", static_cast<bool>(viewer.SlabMean)},
        {"SlabBlend", static_cast<bool>(viewer.SlabBlend)},
    };
    for (const auto& [name, set] : viewerController)
        states.push_back({std::string("ViewerControllerCalls.") + name, set});
    return states;
}

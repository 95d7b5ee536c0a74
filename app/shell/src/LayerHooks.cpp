#include "LayerHooks.h"

#include "CWPresetRowCalls.h"
#include "ConnectionLogCalls.h"
#include "ControllerGlobals.h"
#include "IODVersionQuery.h"
#include "ItemOpenCalls.h"
#include "PendingEvent.h"
#include "PendingSeriesQueries.h"
#include "QVDataConnection.h"
#include "RisUser.h"
#include "ServerUserCalls.h"
#include "StudyQueryCalls.h"
#include "TElPageControl.h"
#include "TIODConStatus.h"
#include "TMonitorFormular.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TNavigationForm.h"
#include "TPopupMenu.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "UserSwitchCalls.h"
#include "WindowPlacement.h"

#include <memory>
#include <utility>
#include <vector>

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

// The study queries reach the controller form's trees, image list and
// viewers, the keyword form, the connection log and the menu band.
void SetQueryHooks()
{
    StudyQueryProgramCalls& calls = StudyQueryCalls;
    calls.ControllerPresent = [] { return NEWDATAFORM != nullptr; };
    calls.NavigatorTree = []() -> TElTree* {
        return NEWDATAFORM != nullptr && NEWDATAFORM->NavigatorTreeCall ? NEWDATAFORM->NavigatorTreeCall() : nullptr;
    };
    calls.SidePanelTree = [](int32_t monitor) -> TElTree* {
        if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorSlots)
            return nullptr;
        const TNEWPANELFORM* panel = SidePanels[static_cast<size_t>(monitor)];
        return panel != nullptr ? panel->ElTree1 : nullptr;
    };
    calls.InsertSeriesRow = [](IQVDataset* row, TElTree* tree) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->InsertSeriesRow(row, tree, nullptr);
    };
    calls.FindPatientItem = [](IQVDataset* row, TElTree* tree) -> TElTreeItem* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindPatientItem(row, tree, nullptr) : nullptr;
    };
    calls.FindStudyItem = [](IQVDataset* row, TElTree* tree, TElTreeItem* patient) -> TElTreeItem* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindStudyItem(row, tree, nullptr, patient) : nullptr;
    };
    calls.FindSeriesItemInNavigator = [](int32_t slot) -> TElTreeItem* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindSeriesItemInNavigator(slot) : nullptr;
    };
    calls.ResetRowElement10C0 = [](IQVDataset* row) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ResetRowElement10C0(row);
    };
    calls.ClearForPatientTree = [](TNEWDATAFORM& form) {
        form.ClearAllViewports();
        form.ClearServerQueues();
        form.SetTileLayoutOnAllViewports(1);
    };
    calls.StudyDescriptionText = [](TItemData* data) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetStudyDescriptionText(data) : TQVString();
    };
    calls.SelectedList = []() -> TListView* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->lvSelectedList.get() : nullptr;
    };
    calls.FinishImageList = [](TItemData* item) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->FinishImageList(item);
    };
    calls.SetSidePanelStudyMark = [](TItemData* item, uint8_t mark) {
        if (NEWDATAFORM != nullptr && NEWDATAFORM->SetSidePanelStudyMarkCall)
            NEWDATAFORM->SetSidePanelStudyMarkCall(item, mark);
        else
            SetSidePanelStudyMark(item, mark);
    };
    calls.WorklistDatasets = []() -> std::vector<std::unique_ptr<IQVDataset>>* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->WorklistDatasets : nullptr;
    };
    calls.ActiveViewport = []() -> TFORM_MAIN* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetActiveViewport() : nullptr;
    };
    calls.RefreshKeywordForm = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->RefreshKeywordForm();
    };
    calls.MarkStudyReported = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->MarkStudyReported();
    };
    calls.SaveKeywordForm = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SaveKeywordForm();
    };
    calls.StatusMarks = []() -> StatusMarkCalls* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->StatusCalls : nullptr;
    };
    calls.SetStudyBusyCursor = [](bool busy) {
        if (NEWDATAFORM != nullptr)
            itemopen::SetBusyCursor(*NEWDATAFORM, busy);
    };
    calls.BuildHL7FromTemplate = [](TElTreeItem* item, const TQVString& templateName) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->BuildHL7FromTemplate(item, templateName) : TQVString();
    };
    calls.RequestFromMenuBand = [](QObject* sender) {
        if (MenuBands[0] == nullptr)
            return false;
        MenuBands[0]->SpeedButton114Click(sender);
        return true;
    };
    calls.AddConnectionLog = [](const TQVString& text) { AddConnectionLog(text); };
}

} // namespace

void SetLayerHooks()
{
    SetSkinHooks();
    SetServerHooks();
    SetQueryHooks();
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
    const StudyQueryProgramCalls& queries = StudyQueryCalls;
    const std::pair<const char*, bool> studyQueries[] = {
        {"ControllerPresent", static_cast<bool>(queries.ControllerPresent)},
        {"NavigatorTree", static_cast<bool>(queries.NavigatorTree)},
        {"SidePanelTree", static_cast<bool>(queries.SidePanelTree)},
        {"InsertSeriesRow", static_cast<bool>(queries.InsertSeriesRow)},
        {"FindPatientItem", static_cast<bool>(queries.FindPatientItem)},
        {"FindStudyItem", static_cast<bool>(queries.FindStudyItem)},
        {"FindSeriesItemInNavigator", static_cast<bool>(queries.FindSeriesItemInNavigator)},
        {"ResetRowElement10C0", static_cast<bool>(queries.ResetRowElement10C0)},
        {"ClearForPatientTree", static_cast<bool>(queries.ClearForPatientTree)},
        {"StudyDescriptionText", static_cast<bool>(queries.StudyDescriptionText)},
        {"SelectedList", static_cast<bool>(queries.SelectedList)},
        {"FinishImageList", static_cast<bool>(queries.FinishImageList)},
        {"SetSidePanelStudyMark", static_cast<bool>(queries.SetSidePanelStudyMark)},
        {"WorklistDatasets", static_cast<bool>(queries.WorklistDatasets)},
        {"ActiveViewport", static_cast<bool>(queries.ActiveViewport)},
        {"RefreshKeywordForm", static_cast<bool>(queries.RefreshKeywordForm)},
        {"MarkStudyReported", static_cast<bool>(queries.MarkStudyReported)},
        {"SaveKeywordForm", static_cast<bool>(queries.SaveKeywordForm)},
        {"StatusMarks", static_cast<bool>(queries.StatusMarks)},
        {"SetStudyBusyCursor", static_cast<bool>(queries.SetStudyBusyCursor)},
        {"BuildHL7FromTemplate", static_cast<bool>(queries.BuildHL7FromTemplate)},
        {"RequestFromMenuBand", static_cast<bool>(queries.RequestFromMenuBand)},
        {"AddConnectionLog", static_cast<bool>(queries.AddConnectionLog)},
    };
    for (const auto& [name, set] : studyQueries)
        states.push_back({std::string("StudyQueryCalls.") + name, set});
    return states;
}

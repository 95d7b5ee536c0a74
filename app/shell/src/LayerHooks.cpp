#include "LayerHooks.h"

#include "AnnotationViewer.h"
#include "ConnectionLogCalls.h"
#include "ControllerGlobals.h"
#include "CWPresetRowCalls.h"
#include "HangingCalls.h"
#include "HangingQueries.h"
#include "HubMessages.h"
#include "ImportHooks.h"
#include "IMprController.h"
#include "IntegrationHooks.h"
#include "IODVersionQuery.h"
#include "ItemOpenCalls.h"
#include "MenuBandRefreshCalls.h"
#include "MonitorLayouts.h"
#include "MprControllerOfForm.h"
#include "NavigationGlyphCalls.h"
#include "NavigatorLayerHooks.h"
#include "PendingEvent.h"
#include "PrintControllerCalls.h"
#include "QueryHooks.h"
#include "QVDataConnection.h"
#include "QVIconImporter.h"
#include "RisUser.h"
#include "ServerUserCalls.h"
#include "SettingsControllerCalls.h"
#include "ShortcutRowCalls.h"
#include "StatementWait.h"
#include "TElPageControl.h"
#include "TemplateControllerCalls.h"
#include "TFORM_MAIN.h"
#include "TIODConStatus.h"
#include "TKeyboard.h"
#include "TMonitorFormular.h"
#include "TNavigationForm.h"
#include "TNEWDATAFORM.h"
#include "TNEWTOPFORM_R.h"
#include "ToolFormWindow.h"
#include "TOpticalDriveData.h"
#include "TPopupMenu.h"
#include "TransferHooks.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "UiHooks.h"
#include "UserSettingsQueries.h"
#include "UserSwitchCalls.h"
#include "ViewerHooks.h"
#include "WindowPlacement.h"

#include <chrono>
#include <utility>
#include <vector>

namespace {

// Every tool form's window messages reach the controller form's keep-on-top
// hook first.
void SetCoreHooks()
{
    KeepToolFormOnTopCall = [](HWND toolWindow, UINT message, WPARAM wParam, LPARAM lParam) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->KeepToolFormOnTop(toolWindow, message, wParam, lParam);
    };
}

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
    NavigationNoThumbGlyphCall = [] { return NavigationNoThumbGlyph(); };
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

// The annotations' developer forms reach the active viewer window and the
// controller's default server.
void SetAnnotationHooks()
{
    AnnotationCalls.ActiveViewer = []() -> IAnnotationViewer* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetActiveViewport() : nullptr;
    };
    AnnotationCalls.DefaultServer = []() -> QVIODServer* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetIODServer("DEFAULT", "") : nullptr;
    };
    AnnotationCalls.ReportConnectionLost = [] {
        if (NEWDATAFORM != nullptr)
            PostMessageA(NEWDATAFORM->Handle(), WM_KV_CONNECTION_LOST, 0, 0);
    };
}

// The hanging manager, its save form and the matcher reach the hanging
// queries, the navigator, the controller form and the monitor frames.
void SetHangingHooks()
{
    HangingProgramCalls& calls = HangingCalls;
    calls.QueryStudies = [](IQVDataset* request) { queryIODHanging_Study(request); };
    calls.QueryDevices = [](IQVDataset* request) { queryIODHanging_Device(request); };
    calls.QuerySeries = [](IQVDataset* request) { queryIODHanging_Series(request); };
    calls.QueryViewPorts = [] { queryIODHanging_ViewPorts(); };
    calls.AwaitStatementsSent = [](QVControlConnection& control, std::chrono::milliseconds limit) {
        return AwaitStatementsSent(control, limit);
    };
    calls.CurrentRisUserId = [] { return CurrentRisUserID; };
    calls.PatientTree = []() -> TElTree* {
        if (NEWDATAFORM == nullptr || !NEWDATAFORM->NavigatorTreeCall)
            return nullptr;
        return NEWDATAFORM->NavigatorTreeCall();
    };
    calls.PageTrees = [] {
        std::vector<TElTree*> trees;
        TElPageControl* pages = NavigationForm != nullptr ? NavigationForm->ElPageControl1 : nullptr;
        for (int32_t i = 0; pages != nullptr && i < pages->PageCount(); ++i)
            if (TOpticalDriveData* record = TNavigationForm::PageRecord(pages->Pages(i)))
                trees.push_back(record->Tree);
        return trees;
    };
    calls.SeriesItemOfSlot = [](int32_t slot) -> TElTreeItem* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindSeriesItemInNavigator(slot) : nullptr;
    };
    const auto formText = [](TQVString (TNEWDATAFORM::*text)(TItemData*)) {
        return [text](TItemData* data) {
            return NEWDATAFORM != nullptr ? (NEWDATAFORM->*text)(data) : TQVString();
        };
    };
    calls.Modality = formText(&TNEWDATAFORM::GetModality);
    calls.StudyDescription = formText(&TNEWDATAFORM::GetStudyDescriptionText);
    calls.DeviceName = formText(&TNEWDATAFORM::GetDeviceName);
    calls.SeriesCaption = formText(&TNEWDATAFORM::GetSeriesCaption);
    calls.ShowStudyHangings = [](TElTreeItem* studyItem) {
        if (NEWDATAFORM == nullptr)
            return;
        itemopen::ApplyHangingProtocols(*NEWDATAFORM, studyItem);
        itemopen::ImageLoadHandlerHanging(*NEWDATAFORM, studyItem, nullptr, false);
    };
    calls.ReadStudyHangings = [](TElTreeItem* studyItem) {
        return NEWDATAFORM != nullptr && itemopen::ReadStudyHangings(*NEWDATAFORM, studyItem);
    };
    calls.SetBusyCursor = [](bool busy) {
        if (NEWDATAFORM != nullptr)
            itemopen::SetBusyCursor(*NEWDATAFORM, busy);
    };
    calls.ExecuteTool = [](int32_t tool) {
        if (NavigationForm != nullptr)
            NavigationForm->ExecuteTool(tool);
    };
    calls.MonitorLayoutCode = [](int32_t monitor) -> int64_t {
        const TMonitorFormular* frame = MonitorFrameOf(monitor);
        return frame != nullptr ? static_cast<int64_t>(frame->Tag) : 0;
    };
}

// The reconstructions reach the controller form and the first monitor's
// menu band.
void SetMprHooks()
{
    MprCalls.Controller = ProgramMprController;
    MprCalls.SyncToMprPoint = [](TFORM_MAIN* viewer, bool planes, bool oblique) {
        if (MenuBands[0] != nullptr)
            MenuBands[0]->SyncToMprPoint(viewer, planes, oblique);
    };
    MprCalls.ScheduleObliqueUpdate = [](TFORM_MAIN* viewer) {
        if (MenuBands[0] != nullptr)
            MenuBands[0]->ScheduleObliqueUpdate(viewer);
    };
}

// The print window and the template editor reach the controller form's
// series slots, its layout template table and its imaging library.
void SetPrintingHooks()
{
    PrintControllerCalls& calls = PrintingCalls;
    calls.IsSeriesLoaded = [](int32_t slot) { return NEWDATAFORM != nullptr && NEWDATAFORM->IsSeriesLoaded(slot); };
    calls.IsImageLoaded = [](int32_t slot, int32_t image) {
        return NEWDATAFORM != nullptr && NEWDATAFORM->IsImageLoaded(slot, image);
    };
    calls.ReleaseSeries = [](int32_t slot) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ReleaseSeries(slot);
    };
    calls.LayoutTemplates = []() -> LayoutTemplateTable* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->LayoutTemplates() : nullptr;
    };
    calls.ReadLayoutTemplates = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ReadLayoutTemplates();
    };
}

// The server settings queries and the text-overlay editor reach the
// controller form, the node lists, the shortcut form and the menu bands.
void SetTemplateHooks()
{
    TemplateControllerCalls& calls = TemplateCalls;
    calls.AddRemoteDicomNode = [](IQVDataset* row) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->AddRemoteDicomNode(row);
    };
    calls.OverlayLayouts = []() -> OverlayLayoutTable* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->OverlayLayouts() : nullptr;
    };
    calls.OverlayIniPath = [] { return NEWDATAFORM != nullptr ? NEWDATAFORM->GetOverlayIniPath() : TQVString(); };
    calls.ReadOverlayLayouts = [](const TQVString& path) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ReadOverlayLayouts(path);
    };
    UserSettingsProgramCalls& user = UserSettingsCalls;
    user.AddShortcutRow = [](IQVDataset* row) { AddShortcutRow(row); };
    user.AddCWPresetRow = [](IQVDataset* row) { AddCWPresetRow(row); };
    user.ApplyMouseBoxValues = [] {
        if (Keyboard != nullptr)
            Keyboard->ApplyMouseBoxValues();
    };
    user.OpenFavouritesSections = [] {
        for (TNEWTOPFORM_R* band : MenuBands)
            OpenFavouritesSection(band);
    };
}

// The settings dialog, the window presets and the shortcuts reach the
// controller form and the monitors' frame windows.
void SetSettingsHooks()
{
    SettingsControllerCalls& calls = SettingsCalls;
    calls.SetDefaultTextSize = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SetDefaultTextSize();
    };
    calls.ApplyManualWindow = [](int32_t width, int32_t centre) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ApplyManualWindow(width, centre);
    };
    calls.ApplyImageWindowPreset = [](int32_t index) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ApplyImageWindowPreset(index);
    };
    calls.MonitorLayoutCode = [](int32_t monitor) -> int32_t {
        if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorSlots ||
            MonitorFrames[static_cast<size_t>(monitor)] == nullptr)
            return 0;
        return static_cast<int32_t>(MonitorFrames[static_cast<size_t>(monitor)]->Tag);
    };
    calls.SetMonitorLayout = [](int32_t monitor, int32_t code) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SetMonitorLayout(monitor, code);
    };
    calls.SetActiveViewportTileLayout = [](int32_t code) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SetActiveViewportTileLayout(code);
    };
    const auto controller = [](void (TNEWDATAFORM::*operation)()) {
        return [operation] {
            if (NEWDATAFORM != nullptr)
                (NEWDATAFORM->*operation)();
        };
    };
    calls.DeleteActiveImage = controller(&TNEWDATAFORM::DeleteActiveImage);
    calls.UnLoadSeries = controller(&TNEWDATAFORM::UnLoadSeries);
    calls.ClearAllViewports = controller(&TNEWDATAFORM::ClearAllViewports);
    calls.MarkStudyReported = controller(&TNEWDATAFORM::MarkStudyReported);
    calls.ShowNextSeriesPage = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ShowNextSeriesPage(NEWDATAFORM->GetActiveViewport());
    };
    calls.ShowPreviousSeriesPage = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ShowPreviousSeriesPage(NEWDATAFORM->GetActiveViewport());
    };
}

} // namespace

void SetLayerHooks()
{
    SetCoreHooks();
    SetSkinHooks();
    SetServerHooks();
    SetIntegrationHooks();
    SetUiHooks();
    SetTransferHooks();
    SetViewerHooks();
    SetAnnotationHooks();
    SetHangingHooks();
    SetQueryHooks();
    SetMprHooks();
    SetPrintingHooks();
    SetTemplateHooks();
    SetSettingsHooks();
    SetNavigatorHooks();
    SetImportHooks();
}

std::vector<LayerHookState> LayerHookStates()
{
    std::vector<LayerHookState> states{
        {"KeepToolFormOnTopCall", static_cast<bool>(KeepToolFormOnTopCall)},
        {"NavigationNoThumbGlyphCall", static_cast<bool>(NavigationNoThumbGlyphCall)},
        {"MonitorFrameWindow", static_cast<bool>(MonitorFrameWindow)},
    };
    AddHookStates<SkinProgramCalls>(states, "SkinWindowButtonCalls", {
        {"CloseProgram", static_cast<bool>(SkinWindowButtonCalls.CloseProgram)},
        {"ShowStartScreenOnMonitor", static_cast<bool>(SkinWindowButtonCalls.ShowStartScreenOnMonitor)},
        {"SetHideTopMenu", static_cast<bool>(SkinWindowButtonCalls.SetHideTopMenu)},
        {"MenuBandMonitor", static_cast<bool>(SkinWindowButtonCalls.MenuBandMonitor)},
    });
    AddHookStates<DataConnectionProgramCalls>(states, "DataConnectionCalls", {
        {"QueryVersions", static_cast<bool>(DataConnectionCalls.QueryVersions)},
        {"VersionsReceived", static_cast<bool>(DataConnectionCalls.VersionsReceived)},
    });
    AddHookStates<AnnotationProgramCalls>(states, "AnnotationCalls", {
        {"ActiveViewer", static_cast<bool>(AnnotationCalls.ActiveViewer)},
        {"DefaultServer", static_cast<bool>(AnnotationCalls.DefaultServer)},
        {"ReportConnectionLost", static_cast<bool>(AnnotationCalls.ReportConnectionLost)},
    });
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
    };
    AddHookStates<ConnectionStatusWindowCalls>(states, "ConnectionStatusCalls", connectionStatus);
    // Its base, the window's calls, is a struct of hooks of its own.
    const std::pair<const char*, bool> connectionStatusProgram[] = {
        {"CurrentRisUserId", static_cast<bool>(calls.CurrentRisUserId)},
        {"CurrentUserName", static_cast<bool>(calls.CurrentUserName)},
        {"FavouriteToolsAsked", static_cast<bool>(calls.FavouriteToolsAsked)},
        {"CWPresetsAsked", static_cast<bool>(calls.CWPresetsAsked)},
    };
    AddHookStates<ConnectionStatusProgramCalls>(states, "ConnectionStatusCalls", connectionStatusProgram, 1);
    for (LayerHookState& state : IntegrationHookStates())
        states.push_back(std::move(state));
    for (LayerHookState& state : UiHookStates())
        states.push_back(std::move(state));
    for (LayerHookState& state : TransferHookStates())
        states.push_back(std::move(state));
    AddViewerHookStates(states);
    const HangingProgramCalls& hanging = HangingCalls;
    const std::pair<const char*, bool> hangingCalls[] = {
        {"QueryStudies", static_cast<bool>(hanging.QueryStudies)},
        {"QueryDevices", static_cast<bool>(hanging.QueryDevices)},
        {"QuerySeries", static_cast<bool>(hanging.QuerySeries)},
        {"QueryViewPorts", static_cast<bool>(hanging.QueryViewPorts)},
        {"AwaitStatementsSent", static_cast<bool>(hanging.AwaitStatementsSent)},
        {"CurrentRisUserId", static_cast<bool>(hanging.CurrentRisUserId)},
        {"PatientTree", static_cast<bool>(hanging.PatientTree)},
        {"PageTrees", static_cast<bool>(hanging.PageTrees)},
        {"SeriesItemOfSlot", static_cast<bool>(hanging.SeriesItemOfSlot)},
        {"Modality", static_cast<bool>(hanging.Modality)},
        {"StudyDescription", static_cast<bool>(hanging.StudyDescription)},
        {"DeviceName", static_cast<bool>(hanging.DeviceName)},
        {"SeriesCaption", static_cast<bool>(hanging.SeriesCaption)},
        {"ShowStudyHangings", static_cast<bool>(hanging.ShowStudyHangings)},
        {"ReadStudyHangings", static_cast<bool>(hanging.ReadStudyHangings)},
        {"SetBusyCursor", static_cast<bool>(hanging.SetBusyCursor)},
        {"ExecuteTool", static_cast<bool>(hanging.ExecuteTool)},
        {"MonitorLayoutCode", static_cast<bool>(hanging.MonitorLayoutCode)},
    };
    AddHookStates<HangingProgramCalls>(states, "HangingCalls", hangingCalls);
    for (LayerHookState& state : QueryHookStates())
        states.push_back(std::move(state));
    AddHookStates<MprProgramCalls>(states, "MprCalls", {
        {"Controller", static_cast<bool>(MprCalls.Controller)},
        {"SyncToMprPoint", static_cast<bool>(MprCalls.SyncToMprPoint)},
        {"ScheduleObliqueUpdate", static_cast<bool>(MprCalls.ScheduleObliqueUpdate)},
    });
    const PrintControllerCalls& printing = PrintingCalls;
    AddHookStates<PrintControllerCalls>(states, "PrintingCalls", {
        {"IsSeriesLoaded", static_cast<bool>(printing.IsSeriesLoaded)},
        {"IsImageLoaded", static_cast<bool>(printing.IsImageLoaded)},
        {"ReleaseSeries", static_cast<bool>(printing.ReleaseSeries)},
        {"LayoutTemplates", static_cast<bool>(printing.LayoutTemplates)},
        {"ReadLayoutTemplates", static_cast<bool>(printing.ReadLayoutTemplates)},
    });
    const TemplateControllerCalls& templates = TemplateCalls;
    AddHookStates<TemplateControllerCalls>(states, "TemplateCalls", {
        {"AddRemoteDicomNode", static_cast<bool>(templates.AddRemoteDicomNode)},
        {"OverlayLayouts", static_cast<bool>(templates.OverlayLayouts)},
        {"OverlayIniPath", static_cast<bool>(templates.OverlayIniPath)},
        {"ReadOverlayLayouts", static_cast<bool>(templates.ReadOverlayLayouts)},
    });
    const UserSettingsProgramCalls& user = UserSettingsCalls;
    AddHookStates<UserSettingsProgramCalls>(states, "UserSettingsCalls", {
        {"AddShortcutRow", static_cast<bool>(user.AddShortcutRow)},
        {"AddCWPresetRow", static_cast<bool>(user.AddCWPresetRow)},
        {"ApplyMouseBoxValues", static_cast<bool>(user.ApplyMouseBoxValues)},
        {"OpenFavouritesSections", static_cast<bool>(user.OpenFavouritesSections)},
    });
    const SettingsControllerCalls& settings = SettingsCalls;
    AddHookStates<SettingsControllerCalls>(states, "SettingsCalls", {
        {"SetDefaultTextSize", static_cast<bool>(settings.SetDefaultTextSize)},
        {"ApplyManualWindow", static_cast<bool>(settings.ApplyManualWindow)},
        {"ApplyImageWindowPreset", static_cast<bool>(settings.ApplyImageWindowPreset)},
        {"MonitorLayoutCode", static_cast<bool>(settings.MonitorLayoutCode)},
        {"SetMonitorLayout", static_cast<bool>(settings.SetMonitorLayout)},
        {"SetActiveViewportTileLayout", static_cast<bool>(settings.SetActiveViewportTileLayout)},
        {"DeleteActiveImage", static_cast<bool>(settings.DeleteActiveImage)},
        {"UnLoadSeries", static_cast<bool>(settings.UnLoadSeries)},
        {"ClearAllViewports", static_cast<bool>(settings.ClearAllViewports)},
        {"MarkStudyReported", static_cast<bool>(settings.MarkStudyReported)},
        {"ShowNextSeriesPage", static_cast<bool>(settings.ShowNextSeriesPage)},
        {"ShowPreviousSeriesPage", static_cast<bool>(settings.ShowPreviousSeriesPage)},
    });
    for (LayerHookState& state : NavigatorHookStates())
        states.push_back(std::move(state));
    for (LayerHookState& state : ImportHookStates())
        states.push_back(std::move(state));
    return states;
}

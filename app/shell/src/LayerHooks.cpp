/*
 * Fills the program's global hooks with small lambdas that forward each call to the controller
 * form, the navigation window, the menu bands or a free function. SetLayerHooks runs one setter
 * per area, and LayerHookStates later reads the same globals back as a list of names and set
 * flags. Apart from a few helper-made ones that hold a pointer to a member, the lambdas here
 * capture nothing: they look at globals such as NEWDATAFORM and NavigationForm when called, so a
 * hook may be set before the window it reaches exists. A hook added to a struct here needs both an
 * assignment in its setter and an entry in that struct's list in LayerHookStates.
 */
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
#include "SeriesPager.h"
#include "MonitorLayoutEngines.h"
#include "ViewportWindowPresets.h"
#include "ViewportServices.h"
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
    // The form is looked up at each message and not captured, so the hook may stay set while there
    // is no form. A message that comes then is simply dropped.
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
    // The monitor number is passed on unchecked, so its range is the business of
    // ShowStartScreenOnMonitor.
    SkinWindowButtonCalls.ShowStartScreenOnMonitor = [](int32_t monitor) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ShowStartScreenOnMonitor(monitor);
    };
    SkinWindowButtonCalls.SetHideTopMenu = [](bool hide) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SetHideTopMenu(hide);
    };
    // Answers -1 for a null form and for a form that is no menu band, as dynamic_cast gives null
    // for both. Callers must therefore test for -1 before they use the result as an index.
    SkinWindowButtonCalls.MenuBandMonitor = [](const QWidget* form) -> int32_t {
        const auto* band = dynamic_cast<const TNEWTOPFORM_R*>(form);
        return band != nullptr ? band->MonitorIndex : -1;
    };
    NavigationNoThumbGlyphCall = [] { return NavigationNoThumbGlyph(); };
    MonitorFrameWindow = [](int32_t monitor) -> QWidget* {
        // Both ends of the range are tested before the array is read. With two slots, for
        // instance, 0 and 1 would be read, while -1 and 2 would give nullptr. A slot in range may
        // hold null as well, so the caller gets nullptr in that case too.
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
    // The answer to QueryVersions arrives here as a separate call. The timer is enabled only if
    // the form exists and has already made it; otherwise nothing happens and nothing is kept to do
    // it later.
    DataConnectionCalls.VersionsReceived = [] {
        if (NEWDATAFORM != nullptr && NEWDATAFORM->UpdateTimer)
            NEWDATAFORM->UpdateTimer->SetEnabled(true);
    };
    // One object takes both groups of hooks: those declared in the base
    // ConnectionStatusWindowCalls and those ConnectionStatusProgramCalls adds itself. Assignments
    // through this reference look alike, but LayerHookStates has to list the two groups apart.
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
    // Compares the global at the moment of the call, so the answer can change from one call to the
    // next and should not be kept by the caller.
    calls.EventPending = [] { return PendingEvent != nullptr; };
    calls.ClearAllViewports = [] {
        // Only the form is tested here. Its Viewports object must exist as soon as NEWDATAFORM is
        // set, since it is used without a test of its own.
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Viewports->ClearAllViewports();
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
        // The other two tabs are hidden first, and the downloads tab is made visible before it
        // becomes the active page, so the page control is never asked to activate a page whose tab
        // is still hidden.
        NavigationForm->_Page1->SetTabVisible(false);
        NavigationForm->_Page2->SetTabVisible(false);
        NavigationForm->_Page3->SetTabVisible(true);
        NavigationForm->ElPageControl1->SetActivePage(NavigationForm->_Page3);
    };
    calls.OpenDownloadsPage = [] {
        if (NavigationForm == nullptr)
            return;
        // Monitor numbers count from 0, so the window is centred on the first monitor's frame
        // before its page is loaded.
        CentreOnMonitorFrame(NavigationForm, 0);
        // The media popup's entry of the downloads page, made for the call.
        TMenuItem entry("");
        // The menu entry carries the page's record as a pointer stored in its integer Tag, which
        // is how ReloadFromMenuSource is told the page. The entry lives on the stack and is gone
        // when this hook returns, so nothing may keep its address beyond the call.
        entry.Tag = reinterpret_cast<intptr_t>(TNavigationForm::PageRecord(NavigationForm->_Page3));
        NavigationForm->ReloadFromMenuSource(&entry);
    };
    // This hook and the three after it return the present value of a global. After a change of
    // user the next call already gives the new identity, with no need to set the hooks again.
    calls.CurrentRisUserId = [] { return CurrentRisUserID; };
    calls.CurrentUserName = [] { return CurrentUserName; };
    calls.FavouriteToolsAsked = [] { return FavouriteToolsAsked; };
    calls.CWPresetsAsked = [] { return CWPresetsAsked; };
}

// The annotations' developer forms reach the active viewer window and the
// controller's default server.
void SetAnnotationHooks()
{
    // The written return type turns the form's viewport pointer into the interface the annotations
    // know, so they need not know the viewer's class. The result is null without a form, and
    // callers have to test it.
    AnnotationCalls.ActiveViewer = []() -> IAnnotationViewer* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->ViewerGrid->GetActiveViewport() : nullptr;
    };
    AnnotationCalls.DefaultServer = []() -> QVIODServer* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetIODServer("DEFAULT", "") : nullptr;
    };
    AnnotationCalls.ReportConnectionLost = [] {
        // The message is posted, not sent: the call returns at once and the form handles the loss
        // later from its message queue. The code that noticed the loss can thus finish its own
        // work first.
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
    // The control connection is passed by reference and the limit in milliseconds, so any chrono
    // duration of coarser unit converts without loss. The result of the wait goes back to the
    // caller unchanged.
    calls.AwaitStatementsSent = [](QVControlConnection& control, std::chrono::milliseconds limit) {
        return AwaitStatementsSent(control, limit);
    };
    calls.CurrentRisUserId = [] { return CurrentRisUserID; };
    calls.PatientTree = []() -> TElTree* {
        // Two things can be absent: the form, and the form's own NavigatorTreeCall, which is
        // itself a hook. Both are tested before the call, and either one missing gives a null
        // tree.
        if (NEWDATAFORM == nullptr || !NEWDATAFORM->NavigatorTreeCall)
            return nullptr;
        return NEWDATAFORM->NavigatorTreeCall();
    };
    calls.PageTrees = [] {
        std::vector<TElTree*> trees;
        TElPageControl* pages = NavigationForm != nullptr ? NavigationForm->ElPageControl1 : nullptr;
        // Without a navigation window the loop does not run and the list stays empty. Pages that
        // have no record are skipped, so a place in the list is not a page index: with three pages
        // of which the middle one has no record, entry 1 is the tree of page 2.
        for (int32_t i = 0; pages != nullptr && i < pages->PageCount(); ++i)
            if (TOpticalDriveData* record = TNavigationForm::PageRecord(pages->Pages(i)))
                trees.push_back(record->Tree);
        return trees;
    };
    calls.SeriesItemOfSlot = [](int32_t slot) -> TElTreeItem* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindSeriesItemInNavigator(slot) : nullptr;
    };
    // Makes a hook out of a text method of the form, so that the four hooks below share one test
    // for a missing form. Without a form each gives a default-made text instead of failing.
    const auto formText = [](TQVString (TNEWDATAFORM::*text)(TItemData*)) {
        // The pointer to the method is captured by value because the parameter is gone once
        // formText returns; a capture by reference would dangle at the first call of the hook.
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
        // The protocols are applied to the study first, and the load handler then runs on the same
        // item. Swapping the two would run the handler before the protocols of this study are in
        // place.
        itemopen::ApplyHangingProtocols(*NEWDATAFORM, studyItem);
        itemopen::ImageLoadHandlerHanging(*NEWDATAFORM, studyItem, nullptr, false);
    };
    calls.ReadStudyHangings = [](TElTreeItem* studyItem) {
        // The && stops at a missing form, so the study is then not read and the answer is false. A
        // caller cannot tell that case from a read that itself returned false.
        return NEWDATAFORM != nullptr && itemopen::ReadStudyHangings(*NEWDATAFORM, studyItem);
    };
    calls.SetBusyCursor = [](bool busy) {
        if (NEWDATAFORM != nullptr)
            itemopen::SetBusyCursor(NEWDATAFORM->OpenCalls, busy);
    };
    calls.ExecuteTool = [](int32_t tool) {
        if (NavigationForm != nullptr)
            NavigationForm->ExecuteTool(tool);
    };
    calls.MonitorLayoutCode = [](int32_t monitor) -> int64_t {
        const TMonitorFormular* frame = MonitorFrameOf(monitor);
        // The frame's Tag holds the layout code. A result of 0 can mean that the monitor has no
        // frame or that the Tag is 0. The hook of the same name in SettingsCalls reads the same
        // field but gives 32 bits.
        return frame != nullptr ? static_cast<int64_t>(frame->Tag) : 0;
    };
}

// The reconstructions reach the controller form and the first monitor's
// menu band, and get the collaborators below them the form holds.
void SetMprHooks()
{
    MprCalls.Controller = ProgramMprController;
    MprCalls.Context = ProgramMprContext;
    // Goes to the band of monitor 0 whichever monitor the viewer is on; the viewer is passed along
    // so that the band knows which one is meant. Without that band the call does nothing.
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
    // A missing form gives false, the same answer as for a slot that is not loaded, so the print
    // code needs no case of its own for it.
    calls.IsSeriesLoaded = [](int32_t slot) { return NEWDATAFORM != nullptr && NEWDATAFORM->IsSeriesLoaded(slot); };
    calls.IsImageLoaded = [](int32_t slot, int32_t image) {
        return NEWDATAFORM != nullptr && NEWDATAFORM->IsImageLoaded(slot, image);
    };
    calls.ReleaseSeries = [](int32_t slot) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ReleaseSeries(slot);
    };
    calls.LayoutTemplates = []() -> LayoutTemplateTable* {
        // Gives the address of the form's own table and not a copy. Changes made through it are
        // seen by the form, and the caller must neither delete it nor use it after the form is
        // gone.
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
    // A second struct is filled in the same setter. Its AddCWPresetRow leads to the same function
    // as the hook of that name in ConnectionStatusCalls, so a change to that function affects both
    // paths.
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
    // Width comes first and centre second, here and in ApplyManualWindow. Both are doubles, so the
    // compiler would not notice if they were swapped.
    calls.ApplyManualWindow = [](double width, double centre) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Presets->ApplyManualWindow(width, centre);
    };
    calls.ApplyImageWindowPreset = [](int32_t index) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Presets->ApplyImageWindowPreset(index);
    };
    calls.MonitorLayoutCode = [](int32_t monitor) -> int32_t {
        // The tests run from left to right, and the array is read only after the index is known to
        // be in range. A bad monitor number and a monitor without a frame both give 0.
        if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorSlots ||
            MonitorFrames[static_cast<size_t>(monitor)] == nullptr)
            return 0;
        return static_cast<int32_t>(MonitorFrames[static_cast<size_t>(monitor)]->Tag);
    };
    calls.SetMonitorLayout = [](int32_t monitor, int32_t code) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Layouts->SetMonitorLayout(monitor, code);
    };
    calls.SetActiveViewportTileLayout = [](int32_t code) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ViewerGrid->SetActiveViewportTileLayout(code);
    };
    // Wraps a form method without arguments as a hook that does nothing while there is no form. As
    // in formText, the pointer to the method is captured by value because the hook outlives this
    // call.
    const auto controller = [](void (TNEWDATAFORM::*operation)()) {
        return [operation] {
            if (NEWDATAFORM != nullptr)
                (NEWDATAFORM->*operation)();
        };
    };
    const auto viewports = [](void (ViewportServices::*operation)()) {
        return [operation] {
            // The plain pointer is fetched with get() because the standard smart pointers overload
            // -> but not ->*, which a call through a pointer to a member needs.
            if (NEWDATAFORM != nullptr)
                (NEWDATAFORM->Viewports.get()->*operation)();
        };
    };
    calls.DeleteActiveImage = viewports(&ViewportServices::DeleteActiveImage);
    calls.UnLoadSeries = viewports(&ViewportServices::UnLoadSeries);
    calls.ClearAllViewports = viewports(&ViewportServices::ClearAllViewports);
    calls.MarkStudyReported = controller(&TNEWDATAFORM::MarkStudyReported);
    calls.ShowNextSeriesPage = [] {
        // The active viewport is asked for at the moment of the call, so paging follows the
        // viewport that is selected then and not the one selected when the hook was set.
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Paging->ShowNextSeriesPage(NEWDATAFORM->ViewerGrid->GetActiveViewport());
    };
    calls.ShowPreviousSeriesPage = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Paging->ShowPreviousSeriesPage(NEWDATAFORM->ViewerGrid->GetActiveViewport());
    };
}

} // namespace

// The setters in this document only assign, so running them again replaces the hooks with equal
// ones and adds nothing twice. A std::function hook called before its setter has run is empty and
// throws std::bad_function_call, so this must come before any work that uses the hooks.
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

// Reads whether each hook holds something and calls none of them. The member count guards only
// structs that are listed here, so a newly added struct of hooks needs its own AddHookStates call,
// or its hooks go unreported.
std::vector<LayerHookState> LayerHookStates()
{
    // These three are single globals and not members of a struct, so no count checks them. A
    // further hook of this kind has to be added to the list by hand.
    std::vector<LayerHookState> states{
        {"KeepToolFormOnTopCall", static_cast<bool>(KeepToolFormOnTopCall)},
        {"NavigationNoThumbGlyphCall", static_cast<bool>(NavigationNoThumbGlyphCall)},
        {"MonitorFrameWindow", static_cast<bool>(MonitorFrameWindow)},
    };
    // The number of entries is deduced from the braces, 4 here. If the struct gained a fifth
    // member and the list stayed as it is, a state named "SkinWindowButtonCalls: its list names 4
    // of the 5 members of its struct" would be added as unset.
    AddHookStates<SkinProgramCalls>(states, "SkinWindowButtonCalls", SkinWindowButtonCalls,
                                    {
                                        DEVODIR_HOOK_STATE(SkinWindowButtonCalls, CloseProgram),
                                        DEVODIR_HOOK_STATE(SkinWindowButtonCalls, ShowStartScreenOnMonitor),
                                        DEVODIR_HOOK_STATE(SkinWindowButtonCalls, SetHideTopMenu),
                                        DEVODIR_HOOK_STATE(SkinWindowButtonCalls, MenuBandMonitor),
                                    });
    AddHookStates<DataConnectionProgramCalls>(states, "DataConnectionCalls", DataConnectionCalls,
                                              {
                                                  DEVODIR_HOOK_STATE(DataConnectionCalls, QueryVersions),
                                                  DEVODIR_HOOK_STATE(DataConnectionCalls, VersionsReceived),
                                              });
    AddHookStates<AnnotationProgramCalls>(states, "AnnotationCalls", AnnotationCalls,
                                          {
                                              DEVODIR_HOOK_STATE(AnnotationCalls, ActiveViewer),
                                              DEVODIR_HOOK_STATE(AnnotationCalls, DefaultServer),
                                              DEVODIR_HOOK_STATE(AnnotationCalls, ReportConnectionLost),
                                          });
    const ConnectionStatusProgramCalls& calls = ConnectionStatusCalls;
    // The macro writes &ConnectionStatusProgramCalls::member, yet for an inherited member C++
    // gives that pointer the type of the declaring base. It therefore fits a list for
    // ConnectionStatusWindowCalls. A member declared in the derived struct would not compile in
    // this list, as HookMember demands that its owner is the listed struct or a base of it.
    const layerhooks::HookMember<ConnectionStatusWindowCalls> connectionStatus[] = {
        DEVODIR_HOOK_STATE(calls, FetchServerSettings), DEVODIR_HOOK_STATE(calls, ResetRequestedFlags),
        DEVODIR_HOOK_STATE(calls, SendUsername),        DEVODIR_HOOK_STATE(calls, AddConnectionLog),
        DEVODIR_HOOK_STATE(calls, SetCurrentUser),      DEVODIR_HOOK_STATE(calls, EventPending),
        DEVODIR_HOOK_STATE(calls, ClearAllViewports),   DEVODIR_HOOK_STATE(calls, AddFavouriteToolRow),
        DEVODIR_HOOK_STATE(calls, AddCWPresetRow),      DEVODIR_HOOK_STATE(calls, ReadClientSettings),
        DEVODIR_HOOK_STATE(calls, ShowDownloadsTab),    DEVODIR_HOOK_STATE(calls, OpenDownloadsPage),
    };
    // The template argument is written out so that the derived object is passed as its base, and
    // the 12 entries are compared with the members of the base alone.
    AddHookStates<ConnectionStatusWindowCalls>(states, "ConnectionStatusCalls", calls, connectionStatus);
    // Its base, the window's calls, is a struct of hooks of its own.
    const layerhooks::HookMember<ConnectionStatusProgramCalls> connectionStatusProgram[] = {
        DEVODIR_HOOK_STATE(calls, CurrentRisUserId),
        DEVODIR_HOOK_STATE(calls, CurrentUserName),
        DEVODIR_HOOK_STATE(calls, FavouriteToolsAsked),
        DEVODIR_HOOK_STATE(calls, CWPresetsAsked),
    };
    // The final 1 stands for the base. An aggregate takes its base as one initialiser, so the
    // struct counts as 5: the base and its own 4 members. Without the 1 the comparison would be 4
    // against 5 and would report a hook missing.
    AddHookStates<ConnectionStatusProgramCalls>(states, "ConnectionStatusCalls", calls, connectionStatusProgram, 1);
    // The names are moved out of the list and not copied, which is why the loop variable is a
    // non-const reference. The emptied list is not read again.
    for (LayerHookState& state : IntegrationHookStates())
        states.push_back(std::move(state));
    for (LayerHookState& state : UiHookStates())
        states.push_back(std::move(state));
    for (LayerHookState& state : TransferHookStates())
        states.push_back(std::move(state));
    AddViewerHookStates(states);
    // The short alias serves the macro only. States are named from the owner text and the member,
    // as in "HangingCalls.QueryStudies", so renaming the alias changes no reported name.
    const HangingProgramCalls& hanging = HangingCalls;
    const layerhooks::HookMember<HangingProgramCalls> hangingCalls[] = {
        DEVODIR_HOOK_STATE(hanging, QueryStudies),        DEVODIR_HOOK_STATE(hanging, QueryDevices),
        DEVODIR_HOOK_STATE(hanging, QuerySeries),         DEVODIR_HOOK_STATE(hanging, QueryViewPorts),
        DEVODIR_HOOK_STATE(hanging, AwaitStatementsSent), DEVODIR_HOOK_STATE(hanging, CurrentRisUserId),
        DEVODIR_HOOK_STATE(hanging, PatientTree),         DEVODIR_HOOK_STATE(hanging, PageTrees),
        DEVODIR_HOOK_STATE(hanging, SeriesItemOfSlot),    DEVODIR_HOOK_STATE(hanging, Modality),
        DEVODIR_HOOK_STATE(hanging, StudyDescription),    DEVODIR_HOOK_STATE(hanging, DeviceName),
        DEVODIR_HOOK_STATE(hanging, SeriesCaption),       DEVODIR_HOOK_STATE(hanging, ShowStudyHangings),
        DEVODIR_HOOK_STATE(hanging, ReadStudyHangings),   DEVODIR_HOOK_STATE(hanging, SetBusyCursor),
        DEVODIR_HOOK_STATE(hanging, ExecuteTool),         DEVODIR_HOOK_STATE(hanging, MonitorLayoutCode),
    };
    AddHookStates<HangingProgramCalls>(states, "HangingCalls", hanging, hangingCalls);
    for (LayerHookState& state : QueryHookStates())
        states.push_back(std::move(state));
    AddHookStates<MprProgramCalls>(states, "MprCalls", MprCalls,
                                   {
                                       DEVODIR_HOOK_STATE(MprCalls, Controller),
                                       DEVODIR_HOOK_STATE(MprCalls, Context),
                                       DEVODIR_HOOK_STATE(MprCalls, SyncToMprPoint),
                                       DEVODIR_HOOK_STATE(MprCalls, ScheduleObliqueUpdate),
                                   });
    const PrintControllerCalls& printing = PrintingCalls;
    AddHookStates<PrintControllerCalls>(states, "PrintingCalls", printing,
                                        {
                                            DEVODIR_HOOK_STATE(printing, IsSeriesLoaded),
                                            DEVODIR_HOOK_STATE(printing, IsImageLoaded),
                                            DEVODIR_HOOK_STATE(printing, ReleaseSeries),
                                            DEVODIR_HOOK_STATE(printing, LayoutTemplates),
                                            DEVODIR_HOOK_STATE(printing, ReadLayoutTemplates),
                                        });
    const TemplateControllerCalls& templates = TemplateCalls;
    AddHookStates<TemplateControllerCalls>(states, "TemplateCalls", templates,
                                           {
                                               DEVODIR_HOOK_STATE(templates, AddRemoteDicomNode),
                                               DEVODIR_HOOK_STATE(templates, OverlayLayouts),
                                               DEVODIR_HOOK_STATE(templates, OverlayIniPath),
                                               DEVODIR_HOOK_STATE(templates, ReadOverlayLayouts),
                                           });
    // The owner's name in front keeps equal member names apart: AddCWPresetRow appears both here
    // and under ConnectionStatusCalls, as two separate states.
    const UserSettingsProgramCalls& user = UserSettingsCalls;
    AddHookStates<UserSettingsProgramCalls>(states, "UserSettingsCalls", user,
                                            {
                                                DEVODIR_HOOK_STATE(user, AddShortcutRow),
                                                DEVODIR_HOOK_STATE(user, AddCWPresetRow),
                                                DEVODIR_HOOK_STATE(user, ApplyMouseBoxValues),
                                                DEVODIR_HOOK_STATE(user, OpenFavouritesSections),
                                            });
    // Hooks made by the controller and viewports helpers count as set even while there is no form.
    // A state says that a hook was assigned, not that a call through it would reach anything.
    const SettingsControllerCalls& settings = SettingsCalls;
    AddHookStates<SettingsControllerCalls>(states, "SettingsCalls", settings,
                                           {
                                               DEVODIR_HOOK_STATE(settings, SetDefaultTextSize),
                                               DEVODIR_HOOK_STATE(settings, ApplyManualWindow),
                                               DEVODIR_HOOK_STATE(settings, ApplyImageWindowPreset),
                                               DEVODIR_HOOK_STATE(settings, MonitorLayoutCode),
                                               DEVODIR_HOOK_STATE(settings, SetMonitorLayout),
                                               DEVODIR_HOOK_STATE(settings, SetActiveViewportTileLayout),
                                               DEVODIR_HOOK_STATE(settings, DeleteActiveImage),
                                               DEVODIR_HOOK_STATE(settings, UnLoadSeries),
                                               DEVODIR_HOOK_STATE(settings, ClearAllViewports),
                                               DEVODIR_HOOK_STATE(settings, MarkStudyReported),
                                               DEVODIR_HOOK_STATE(settings, ShowNextSeriesPage),
                                               DEVODIR_HOOK_STATE(settings, ShowPreviousSeriesPage),
                                           });
    for (LayerHookState& state : NavigatorHookStates())
        states.push_back(std::move(state));
    for (LayerHookState& state : ImportHookStates())
        states.push_back(std::move(state));
    return states;
}

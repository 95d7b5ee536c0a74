/*
 * Connects the navigation window to the windows and services above it by filling the function
 * members of the global NavigationCalls, including its nested Bands and Scan groups. The
 * navigation code calls through these members and so needs no direct knowledge of the forms. Hooks
 * that go through a global form pointer test it when they run, not when they are installed, so
 * they can be set before the forms exist. NavigatorHookStates reads the same members back and
 * reports their state under the group's name.
 */
#include "NavigatorLayerHooks.h"

#include "FrontInstance.h"
#include "MenuBandToolCommands.h"
#include "NavigationProgramCalls.h"
#include "RisUser.h"
#include "SettingsDialogCalls.h"
#include "StartScreen.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "ViewportDrops.h"
#include "ViewportServices.h"
#include "TNEWTOPFORM_R.h"
#include "TNewSeriesMove.h"
#include "TfrmScan.h"

#include <QComboBox>

#include <utility>

// The navigation window reaches the controller form, the menu bands, the scan
// form, the series send dialog, the start screen and the settings dialog.
void SetNavigatorHooks()
{
    // A reference, so the assignments below write straight into the global hooks; running this
    // again simply replaces them.
    NavigationProgramCalls& calls = NavigationCalls;
    calls.WorklistChange = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->zcWPListChange();
    };
    calls.LoadFromWorklist = [](TElTreeItem* entry) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->loadfromWPList(entry);
    };
    calls.ImageLoad = [](TElTreeItem* item, TFORM_MAIN* viewer, bool flag) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ImageLoadHandler(item, viewer, flag);
    };
    calls.MonitorLayoutBitmap = [](TElTreeItem* item) -> std::unique_ptr<QImage> {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->MonitorLayoutBitmap(item) : nullptr;
    };
    // Without a controller form the arguments come back unexpanded, so the caller still gets a
    // usable list.
    calls.ExpandExternalCallParams = [](const std::vector<std::string>& arguments) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->ExpandExternalCallParams(arguments) : arguments;
    };
    // The answer tells the caller whether the form took care of the item's data; false means that
    // nothing was freed here.
    calls.FreeItemData = [](TElTreeItem* item) {
        if (NEWDATAFORM == nullptr)
            return false;
        NEWDATAFORM->FreeItemData(item);
        return true;
    };
    // Without a form the text is empty and the shown count is left unwritten, so the caller must
    // give it a starting value.
    calls.ShownSeriesText = [](TElTreeItem* studyItem, int32_t* shown) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetShownSeriesText(studyItem, shown) : TQVString();
    };
    calls.SetDraggedTreeItem = [](TElTreeItem* item) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Drops->DraggedTreeItem = item;
    };
    calls.RunEncryptTest = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Viewports->RunEncryptTest();
    };
    calls.OpenFirstTreeItem = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->OpenFirstTreeItem();
    };
    // Clears the viewports first and then sets tile layout 1 on them all; without a form neither
    // step runs.
    calls.EmptyEveryViewport = [] {
        if (NEWDATAFORM == nullptr)
            return;
        NEWDATAFORM->Viewports->ClearAllViewports();
        NEWDATAFORM->ViewerGrid->SetTileLayoutOnAllViewports(1);
    };
    // Hands out the address of the form's own list, not a copy: changes made through it reach the
    // form, and the pointer is good only while the form lives. Null means there is no form.
    calls.DownloadFolderList = []() -> std::vector<TQVString>* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->WebPortalDirList : nullptr;
    };
    calls.DeleteDownloadFolder = [](const TQVString& folder, bool dropEntries) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->DeleteDownloadFolder(folder, dropEntries);
    };
    // A static member of the form class, so this works without a form; the caller gives up
    // ownership of the dataset.
    calls.AddDicomPrinterRow = [](std::unique_ptr<IQVDataset> printer) {
        TNEWDATAFORM::AddDicomPrinterRow(std::move(printer));
    };
    // Reads the global at each call, so a user who changes after the hooks were installed is seen.
    calls.CurrentUserName = [] { return CurrentUserName; };
    calls.CurrentRisUserId = [] { return CurrentRisUserID; };
    calls.ReloadDownloadFolders = [] {
        if (StartScreen != nullptr)
            StartScreen->ReloadDownloadFolders();
    };
    calls.IsFrontInstance = [] { return FrontInstance; };
    calls.SelectStudyNotFoundEntry = [](int32_t entry) { SelectStudyNotFoundEntry(entry); };
    // True only when the sender is the send dialog's own tree and the first entry of its selection
    // box is current. The null tests come first because the dialog or its box may not exist.
    calls.SendDialogShowsPatientTree = [](const QObject* sender) {
        return NewSeriesMove != nullptr && sender == NewSeriesMove->ElTree1 && NewSeriesMove->TreeSelection != nullptr
               && NewSeriesMove->TreeSelection->currentIndex() == 0;
    };
    // The send dialog's tree keeps the address of its source tree as a number in Tag, so comparing
    // the numbers tells whether the visible dialog was filled from this source. A hidden dialog
    // counts as not copying.
    calls.SendDialogCopies = [](const TElTree* source) {
        return NewSeriesMove != nullptr && NewSeriesMove->isVisible() && NewSeriesMove->ElTree1 != nullptr
               && NewSeriesMove->ElTree1->Tag == reinterpret_cast<intptr_t>(source);
    };
    calls.ClearSendDialogTree = [] {
        if (NewSeriesMove != nullptr && NewSeriesMove->ElTree1 != nullptr)
            NewSeriesMove->ElTree1->Items().Clear();
    };

    NavigatorMenuBandCalls& bands = calls.Bands;
    // The cast gives null for a null component or one of another class, so callers can use this
    // hook to recognise a menu band. The other band hooks use the band without a test and need a
    // non-null result from here.
    bands.BandOf = [](QObject* component) -> TNEWTOPFORM_R* { return dynamic_cast<TNEWTOPFORM_R*>(component); };
    bands.CurrentSection = [](TNEWTOPFORM_R* band) { return band->CurrentSection; };
    bands.LastClickedButton = [](TNEWTOPFORM_R* band) { return band->LastClickedButton; };
    bands.FillSection = [](TNEWTOPFORM_R* band, int32_t section) { band->FillMenuSection(section); };
    bands.CountUserButtons = [](TNEWTOPFORM_R* band, int32_t section) { return band->CountUserButtons(section); };
    bands.GetUserButton = [](TNEWTOPFORM_R* band, int32_t section, int32_t i, int32_t& internal, TQVString& name,
                             int32_t& n) { return band->GetUserButton(section, i, internal, name, n); };
    bands.LoadButtonIcon = [](TNEWTOPFORM_R* band, int32_t tool, int32_t size) {
        return band->LoadButtonIcon(tool, size);
    };
    // The band is passed as the sender of its own click, as no button was really pressed.
    bands.ShowListClick = [](TNEWTOPFORM_R* band) { band->SpeedButton86Click(band); };
    bands.FindCommand = FindMenuBandToolCommand;
    // The handler is a pointer to a member function; the band serves both as the object it runs on
    // and as its sender argument.
    bands.RunHandler = [](TNEWTOPFORM_R* band, MenuBandHandler handler) { (band->*handler)(band); };

    // The media hooks forward to the scan form and do nothing while there is none. They return no
    // value, so a caller cannot tell from them whether a scan took place.
    MediaScanCalls& scan = calls.Scan;
    scan.SetStatusText = [](TOpticalDriveData* d, const TQVString& label, const TQVString& text) {
        if (frmScan != nullptr)
            frmScan->SetStatusText(d, label, text);
    };
    scan.ReadContentInv = [](TOpticalDriveData* d, const TQVString& folder) {
        if (frmScan != nullptr)
            frmScan->ReadContentInv(d, folder);
    };
    scan.ReadDicomDir = [](TOpticalDriveData* d, const TQVString& folder) {
        if (frmScan != nullptr)
            frmScan->ReadDicomDir(d, folder);
    };
    scan.ReadCatalogueXml = [](TOpticalDriveData* d, const TQVString& folder) {
        if (frmScan != nullptr)
            frmScan->ReadCatalogueXml(d, folder);
    };
    // The third argument is fixed at 0 here; the hook's callers cannot choose it.
    scan.ScanFolder = [](TOpticalDriveData* d, const TQVString& folder) {
        if (frmScan != nullptr)
            frmScan->ScanFolder(d, folder, 0);
    };
    scan.InsertScanResults = [](TOpticalDriveData* d) {
        if (frmScan != nullptr)
            frmScan->InsertScanResults(d);
    };
    scan.LoadMedia = [](TOpticalDriveData* d) {
        if (frmScan != nullptr)
            frmScan->LoadMedia(d);
    };
    scan.EjectMedia = [](TOpticalDriveData* d) {
        if (frmScan != nullptr)
            frmScan->EjectMedia(d);
    };
    // Runs the dialog's own selection handler with the dialog as sender, so its tree is refreshed
    // by the same path as a change of selection.
    scan.RefreshSendDialog = [] {
        if (NewSeriesMove != nullptr)
            NewSeriesMove->TreeSelectionChange(NewSeriesMove);
    };
}

// Builds the list from the live hooks at the time of the call, so it shows what SetNavigatorHooks
// installed only when it runs after it.
std::vector<LayerHookState> NavigatorHookStates()
{
    const NavigationProgramCalls& navigation = NavigationCalls;
    const NavigatorMenuBandCalls& bands = navigation.Bands;
    const MediaScanCalls& scan = navigation.Scan;
    // These three lists name the hooks by hand and match the assignments in SetNavigatorHooks. A
    // hook added there needs its entry here too, or its state goes unreported.
    const layerhooks::HookMember<NavigationProgramCalls> navigator[] = {
        DEVODIR_HOOK_STATE(navigation, WorklistChange),
        DEVODIR_HOOK_STATE(navigation, LoadFromWorklist),
        DEVODIR_HOOK_STATE(navigation, ImageLoad),
        DEVODIR_HOOK_STATE(navigation, MonitorLayoutBitmap),
        DEVODIR_HOOK_STATE(navigation, ExpandExternalCallParams),
        DEVODIR_HOOK_STATE(navigation, FreeItemData),
        DEVODIR_HOOK_STATE(navigation, ShownSeriesText),
        DEVODIR_HOOK_STATE(navigation, SetDraggedTreeItem),
        DEVODIR_HOOK_STATE(navigation, RunEncryptTest),
        DEVODIR_HOOK_STATE(navigation, OpenFirstTreeItem),
        DEVODIR_HOOK_STATE(navigation, EmptyEveryViewport),
        DEVODIR_HOOK_STATE(navigation, DownloadFolderList),
        DEVODIR_HOOK_STATE(navigation, DeleteDownloadFolder),
        DEVODIR_HOOK_STATE(navigation, AddDicomPrinterRow),
        DEVODIR_HOOK_STATE(navigation, CurrentUserName),
        DEVODIR_HOOK_STATE(navigation, CurrentRisUserId),
        DEVODIR_HOOK_STATE(navigation, ReloadDownloadFolders),
        DEVODIR_HOOK_STATE(navigation, IsFrontInstance),
        DEVODIR_HOOK_STATE(navigation, SelectStudyNotFoundEntry),
        DEVODIR_HOOK_STATE(navigation, SendDialogShowsPatientTree),
        DEVODIR_HOOK_STATE(navigation, SendDialogCopies),
        DEVODIR_HOOK_STATE(navigation, ClearSendDialogTree),
    };
    const layerhooks::HookMember<NavigatorMenuBandCalls> menuBands[] = {
        DEVODIR_HOOK_STATE(bands, BandOf),
        DEVODIR_HOOK_STATE(bands, CurrentSection),
        DEVODIR_HOOK_STATE(bands, LastClickedButton),
        DEVODIR_HOOK_STATE(bands, FillSection),
        DEVODIR_HOOK_STATE(bands, CountUserButtons),
        DEVODIR_HOOK_STATE(bands, GetUserButton),
        DEVODIR_HOOK_STATE(bands, LoadButtonIcon),
        DEVODIR_HOOK_STATE(bands, ShowListClick),
        DEVODIR_HOOK_STATE(bands, FindCommand),
        DEVODIR_HOOK_STATE(bands, RunHandler),
    };
    const layerhooks::HookMember<MediaScanCalls> mediaScan[] = {
        DEVODIR_HOOK_STATE(scan, SetStatusText),     DEVODIR_HOOK_STATE(scan, ReadContentInv),
        DEVODIR_HOOK_STATE(scan, ReadDicomDir),      DEVODIR_HOOK_STATE(scan, ReadCatalogueXml),
        DEVODIR_HOOK_STATE(scan, ScanFolder),        DEVODIR_HOOK_STATE(scan, InsertScanResults),
        DEVODIR_HOOK_STATE(scan, LoadMedia),         DEVODIR_HOOK_STATE(scan, EjectMedia),
        DEVODIR_HOOK_STATE(scan, RefreshSendDialog),
    };
    std::vector<LayerHookState> states;
    // Bands and Scan are structs of hooks of their own.
    AddHookStates<NavigationProgramCalls>(states, "NavigationCalls", navigation, navigator, 2);
    // The nested groups are added under their full path, so a hook in the result can be traced to
    // the struct that holds it.
    AddHookStates<NavigatorMenuBandCalls>(states, "NavigationCalls.Bands", bands, menuBands);
    AddHookStates<MediaScanCalls>(states, "NavigationCalls.Scan", scan, mediaScan);
    return states;
}

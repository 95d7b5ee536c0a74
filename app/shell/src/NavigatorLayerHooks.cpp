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
#include "TNEWTOPFORM_R.h"
#include "TNewSeriesMove.h"
#include "TfrmScan.h"

#include <QComboBox>

#include <utility>

// The navigation window reaches the controller form, the menu bands, the scan
// form, the series send dialog, the start screen and the settings dialog.
void SetNavigatorHooks()
{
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
    calls.ExpandExternalCallParams = [](const std::vector<std::string>& arguments) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->ExpandExternalCallParams(arguments) : arguments;
    };
    calls.FreeItemData = [](TElTreeItem* item) {
        if (NEWDATAFORM == nullptr)
            return false;
        NEWDATAFORM->FreeItemData(item);
        return true;
    };
    calls.ShownSeriesText = [](TElTreeItem* studyItem, int32_t* shown) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetShownSeriesText(studyItem, shown) : TQVString();
    };
    calls.SetDraggedTreeItem = [](TElTreeItem* item) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->DraggedTreeItem = item;
    };
    calls.RunEncryptTest = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->RunEncryptTest();
    };
    calls.OpenFirstTreeItem = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->OpenFirstTreeItem();
    };
    calls.EmptyEveryViewport = [] {
        if (NEWDATAFORM == nullptr)
            return;
        NEWDATAFORM->ClearAllViewports();
        NEWDATAFORM->SetTileLayoutOnAllViewports(1);
    };
    calls.DownloadFolderList = []() -> std::vector<TQVString>* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->WebPortalDirList : nullptr;
    };
    calls.DeleteDownloadFolder = [](const TQVString& folder, bool dropEntries) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->DeleteDownloadFolder(folder, dropEntries);
    };
    calls.AddDicomPrinterRow = [](std::unique_ptr<IQVDataset> printer) {
        TNEWDATAFORM::AddDicomPrinterRow(std::move(printer));
    };
    calls.CurrentUserName = [] { return CurrentUserName; };
    calls.CurrentRisUserId = [] { return CurrentRisUserID; };
    calls.ReloadDownloadFolders = [] {
        if (StartScreen != nullptr)
            StartScreen->ReloadDownloadFolders();
    };
    calls.IsFrontInstance = [] { return FrontInstance; };
    calls.SelectStudyNotFoundEntry = [](int32_t entry) { SelectStudyNotFoundEntry(entry); };
    calls.SendDialogShowsPatientTree = [](const QObject* sender) {
        return NewSeriesMove != nullptr && sender == NewSeriesMove->ElTree1 && NewSeriesMove->TreeSelection != nullptr
               && NewSeriesMove->TreeSelection->currentIndex() == 0;
    };
    calls.SendDialogCopies = [](const TElTree* source) {
        return NewSeriesMove != nullptr && NewSeriesMove->isVisible() && NewSeriesMove->ElTree1 != nullptr
               && NewSeriesMove->ElTree1->Tag == reinterpret_cast<intptr_t>(source);
    };
    calls.ClearSendDialogTree = [] {
        if (NewSeriesMove != nullptr && NewSeriesMove->ElTree1 != nullptr)
            NewSeriesMove->ElTree1->Items().Clear();
    };

    NavigatorMenuBandCalls& bands = calls.Bands;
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
    bands.ShowListClick = [](TNEWTOPFORM_R* band) { band->SpeedButton86Click(band); };
    bands.FindCommand = FindMenuBandToolCommand;
    bands.RunHandler = [](TNEWTOPFORM_R* band, MenuBandHandler handler) { (band->*handler)(band); };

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
    scan.RefreshSendDialog = [] {
        if (NewSeriesMove != nullptr)
            NewSeriesMove->TreeSelectionChange(NewSeriesMove);
    };
}

std::vector<LayerHookState> NavigatorHookStates()
{
    const NavigationProgramCalls& navigation = NavigationCalls;
    const NavigatorMenuBandCalls& bands = navigation.Bands;
    const MediaScanCalls& scan = navigation.Scan;
    const std::pair<const char*, bool> navigator[] = {
        {"WorklistChange", static_cast<bool>(navigation.WorklistChange)},
        {"LoadFromWorklist", static_cast<bool>(navigation.LoadFromWorklist)},
        {"ImageLoad", static_cast<bool>(navigation.ImageLoad)},
        {"MonitorLayoutBitmap", static_cast<bool>(navigation.MonitorLayoutBitmap)},
        {"ExpandExternalCallParams", static_cast<bool>(navigation.ExpandExternalCallParams)},
        {"FreeItemData", static_cast<bool>(navigation.FreeItemData)},
        {"ShownSeriesText", static_cast<bool>(navigation.ShownSeriesText)},
        {"SetDraggedTreeItem", static_cast<bool>(navigation.SetDraggedTreeItem)},
        {"RunEncryptTest", static_cast<bool>(navigation.RunEncryptTest)},
        {"OpenFirstTreeItem", static_cast<bool>(navigation.OpenFirstTreeItem)},
        {"EmptyEveryViewport", static_cast<bool>(navigation.EmptyEveryViewport)},
        {"DownloadFolderList", static_cast<bool>(navigation.DownloadFolderList)},
        {"DeleteDownloadFolder", static_cast<bool>(navigation.DeleteDownloadFolder)},
        {"AddDicomPrinterRow", static_cast<bool>(navigation.AddDicomPrinterRow)},
        {"CurrentUserName", static_cast<bool>(navigation.CurrentUserName)},
        {"CurrentRisUserId", static_cast<bool>(navigation.CurrentRisUserId)},
        {"ReloadDownloadFolders", static_cast<bool>(navigation.ReloadDownloadFolders)},
        {"IsFrontInstance", static_cast<bool>(navigation.IsFrontInstance)},
        {"SelectStudyNotFoundEntry", static_cast<bool>(navigation.SelectStudyNotFoundEntry)},
        {"SendDialogShowsPatientTree", static_cast<bool>(navigation.SendDialogShowsPatientTree)},
        {"SendDialogCopies", static_cast<bool>(navigation.SendDialogCopies)},
        {"ClearSendDialogTree", static_cast<bool>(navigation.ClearSendDialogTree)},
    };
    const std::pair<const char*, bool> menuBands[] = {
        {"BandOf", static_cast<bool>(bands.BandOf)},
        {"CurrentSection", static_cast<bool>(bands.CurrentSection)},
        {"LastClickedButton", static_cast<bool>(bands.LastClickedButton)},
        {"FillSection", static_cast<bool>(bands.FillSection)},
        {"CountUserButtons", static_cast<bool>(bands.CountUserButtons)},
        {"GetUserButton", static_cast<bool>(bands.GetUserButton)},
        {"LoadButtonIcon", static_cast<bool>(bands.LoadButtonIcon)},
        {"ShowListClick", static_cast<bool>(bands.ShowListClick)},
        {"FindCommand", static_cast<bool>(bands.FindCommand)},
        {"RunHandler", static_cast<bool>(bands.RunHandler)},
    };
    const std::pair<const char*, bool> mediaScan[] = {
        {"SetStatusText", static_cast<bool>(scan.SetStatusText)},
        {"ReadContentInv", static_cast<bool>(scan.ReadContentInv)},
        {"ReadDicomDir", static_cast<bool>(scan.ReadDicomDir)},
        {"ReadCatalogueXml", static_cast<bool>(scan.ReadCatalogueXml)},
        {"ScanFolder", static_cast<bool>(scan.ScanFolder)},
        {"InsertScanResults", static_cast<bool>(scan.InsertScanResults)},
        {"LoadMedia", static_cast<bool>(scan.LoadMedia)},
        {"EjectMedia", static_cast<bool>(scan.EjectMedia)},
        {"RefreshSendDialog", static_cast<bool>(scan.RefreshSendDialog)},
    };
    std::vector<LayerHookState> states;
    // Bands and Scan are structs of hooks of their own.
    AddHookStates<NavigationProgramCalls>(states, "NavigationCalls", navigator, 2);
    AddHookStates<NavigatorMenuBandCalls>(states, "NavigationCalls.Bands", menuBands);
    AddHookStates<MediaScanCalls>(states, "NavigationCalls.Scan", mediaScan);
    return states;
}

// The downloads page's commands: reload it from the download folder, delete
// every downloaded study or the oldest one, and the downloads list.

#include "TNavigationForm.h"

#include "MediaPageMenus.h"
#include "NavigatorCalls.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "RisUser.h"
#include "StartScreen.h"
#include "StartupGlobals.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TForm.h"
#include "TItemData.h"
#include "IQVDataset.h"
#include "TNEWDATAFORM.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TVistaOptik.h"

namespace {

// Makes the first page whose tag holds the record the active page.
void ActivateDownloadsRecordPage(TElPageControl* control, const TOpticalDriveData* record)
{
    for (int32_t i = 0; i < control->PageCount(); ++i)
        if (TNavigationForm::PageRecord(control->Pages(i)) == record) {
            control->SetActivePage(control->Pages(i));
            return;
        }
}

void EmptyEveryViewport()
{
    if (NEWDATAFORM == nullptr)
        return;
    NEWDATAFORM->ClearAllViewports();
    NEWDATAFORM->SetTileLayoutOnAllViewports(1);
}

} // namespace

void TNavigationForm::ReloadFromMenuSource(QObject* sender)
{
    TOpticalDriveData* record = MenuEntryRecord(sender);
    if (record == nullptr)
        return;
    ActivateDownloadsRecordPage(ElPageControl1, record);
    EmptyEveryViewport();
    if (record->Tree != nullptr)
        record->Tree->Items().Clear();
    if (NEWDATAFORM != nullptr)
        NEWDATAFORM->WebPortalDirList.clear();
    const auto caption = [this](const TQVString& text) {
        if (Skin != nullptr)
            Skin->SetCaption(text);
        else
            SetCaption(text);
    };
    caption(GetUiText(988));
    // The folders come back without opening their studies.
    DownloadFoldersLoaded = false;
    try {
        if (ReloadDownloadFoldersCall)
            ReloadDownloadFoldersCall();
        else if (StartScreen != nullptr)
            StartScreen->ReloadDownloadFolders();
    } catch (...) {
        // A folder that cannot be imported again stays off the page.
    }
    DownloadFoldersLoaded = true;
    caption(GetUiText(2));
}

void TNavigationForm::DeleteAllDownloadsClick(QObject* sender)
{
    TOpticalDriveData* record = MenuEntryRecord(sender);
    if (record == nullptr)
        return;
    ActivateDownloadsRecordPage(ElPageControl1, record);
    EmptyEveryViewport();
    if (record->Tree != nullptr)
        record->Tree->Items().Clear();
    if (NEWDATAFORM == nullptr)
        return;
    std::vector<TQVString>& folders = NEWDATAFORM->WebPortalDirList;
    while (!folders.empty()) {
        // The tree is empty already, so no image leaves it.
        const TQVString folder = folders.front();
        NEWDATAFORM->DeleteDownloadFolder(folder, false);
        if (!folders.empty())
            folders.erase(folders.begin());
    }
    folders.clear();
}

void TNavigationForm::DeleteOldestDownloadClick(QObject* sender)
{
    TOpticalDriveData* record = MenuEntryRecord(sender);
    if (record == nullptr)
        return;
    ActivateDownloadsRecordPage(ElPageControl1, record);
    if (NEWDATAFORM == nullptr || NEWDATAFORM->WebPortalDirList.empty())
        return;
    const TQVString folder = NEWDATAFORM->WebPortalDirList.front();
    NEWDATAFORM->DeleteDownloadFolder(folder, true);
    std::vector<TQVString>& folders = NEWDATAFORM->WebPortalDirList;
    if (!folders.empty())
        folders.erase(folders.begin());
}

void TNavigationForm::ElTree3DblClick(QObject*)
{
    CurrentDataServerName = "Default";
    const TQVString caption = CurrentDataServerName + " - " + CurrentUserName;
    if (Skin != nullptr)
        Skin->SetCaption(caption);
    else
        SetCaption(caption);
    OpenDownloadEntry(ElTree3->Selected());
}

void TNavigationForm::ElTree3ItemChange(QObject*, TElTreeItem*)
{
    fitDownloadsPanel();
}

void TNavigationForm::fitDownloadsPanel()
{
    if (m_tearingDown || ElTree3 == nullptr || Panel1 == nullptr)
        return;
    const int32_t rows = ElTree3->Items().Count();
    TElTreeItem* first = ElTree3->Items().GetFirstNode();
    const int32_t rowHeight = rows > 0 && first != nullptr ? ElTree3->ItemRect(first).height() : 0;
    Panel1->setFixedHeight(rows * rowHeight + 14);
    // The skin cuts the backgrounds to the sizes the page gives now.
    AlignChildControls(LeftClient2);
    if (Skin != nullptr) {
        Skin->ThemePanel(Panel1);
        Skin->ThemeTree(ElTree3, false);
        Skin->ThemeTree(ElTree4, false);
    }
}

void TNavigationForm::OpenDownloadEntry(TElTreeItem*)
{
}

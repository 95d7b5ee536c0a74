// The downloads page's commands: reload it from the download folder, delete
// every downloaded study or the oldest one, and the downloads list.

#include "TNavigationForm.h"

#include "IQVDataset.h"
#include "MediaPageMenus.h"
#include "NavigatorCalls.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "RisUser.h"
#include "StartupGlobals.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TForm.h"
#include "TItemData.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TVistaOptik.h"

namespace {

// Makes the first page whose tag holds the record the active page.
void ActivateDownloadsRecordPage(TElPageControl* control, const TOpticalDriveData* record)
{
    // Pages whose tag holds another record are passed over; without a match the active page stays
    // as it is.
    for (int32_t i = 0; i < control->PageCount(); ++i)
        if (TNavigationForm::PageRecord(control->Pages(i)) == record) {
            control->SetActivePage(control->Pages(i));
            return;
        }
}

void EmptyEveryViewport()
{
    if (NavigationCalls.EmptyEveryViewport)
        NavigationCalls.EmptyEveryViewport();
}

// The controller form's list of download folders; null without it.
std::vector<TQVString>* DownloadFolders()
{
    // Callers have to allow for null: without the call there is no list to clear or to delete
    // from.
    return NavigationCalls.DownloadFolderList ? NavigationCalls.DownloadFolderList() : nullptr;
}

void DeleteDownloadFolder(const TQVString& folder, bool removeImages)
{
    if (NavigationCalls.DeleteDownloadFolder)
        NavigationCalls.DeleteDownloadFolder(folder, removeImages);
}

} // namespace

void TNavigationForm::ReloadFromMenuSource(QObject* sender)
{
    TOpticalDriveData* record = MenuEntryRecord(sender);
    if (record == nullptr)
        return;
    // The page comes to the front and the viewports are emptied before the tree and the folder
    // list are cleared, so the reload fills an empty page.
    ActivateDownloadsRecordPage(ElPageControl1, record);
    EmptyEveryViewport();
    if (record->Tree != nullptr)
        record->Tree->Items().Clear();
    if (std::vector<TQVString>* folders = DownloadFolders())
        folders->clear();
    const auto caption = [this](const TQVString& text) {
        if (Skin != nullptr)
            Skin->SetCaption(text);
        else
            SetCaption(text);
    };
    // Text 988 stands in the caption while the reload runs. Text 2 replaces it afterwards, also
    // after a failed reload, since the catch below lets nothing through.
    caption(GetUiText(988));
    // The folders come back without opening their studies.
    DownloadFoldersLoaded = false;
    // A reload call set on the form itself goes before the one in NavigationCalls; only one of
    // them runs. Without either the page stays empty.
    try {
        if (ReloadDownloadFoldersCall)
            ReloadDownloadFoldersCall();
        else if (NavigationCalls.ReloadDownloadFolders)
            NavigationCalls.ReloadDownloadFolders();
    } catch (...) {
        // A folder that cannot be imported again stays off the page.
    }
    // Set outside the try block, so an exception cannot leave the flag at false.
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
    std::vector<TQVString>* list = DownloadFolders();
    if (list == nullptr)
        return;
    std::vector<TQVString>& folders = *list;
    // Each pass takes the front entry off itself, so the loop moves on even when a folder could
    // not be deleted or the call is not set. The second check for an empty list is needed because
    // erasing begin() of an empty vector is undefined.
    while (!folders.empty()) {
        // The tree is empty already, so no image leaves it.
        const TQVString folder = folders.front();
        DeleteDownloadFolder(folder, false);
        if (!folders.empty())
            folders.erase(folders.begin());
    }
    folders.clear();
}

// Takes the front of the folder list as the oldest download. Unlike the deletion of all downloads
// it leaves the tree filled, so it passes true for the folder's images to be removed with it.
void TNavigationForm::DeleteOldestDownloadClick(QObject* sender)
{
    TOpticalDriveData* record = MenuEntryRecord(sender);
    if (record == nullptr)
        return;
    ActivateDownloadsRecordPage(ElPageControl1, record);
    std::vector<TQVString>* list = DownloadFolders();
    if (list == nullptr || list->empty())
        return;
    // A copy, so the name stays valid during the call whatever happens to the list meanwhile.
    const TQVString folder = list->front();
    DeleteDownloadFolder(folder, true);
    if (!list->empty())
        list->erase(list->begin());
}

void TNavigationForm::ElTree3DblClick(QObject*)
{
    // Set before the caption is made, which contains the server's name. Without a call for the
    // current user the caption is made with an empty user name.
    CurrentDataServerName = "Default";
    const TQVString caption = ServerUserCaption(
        CurrentDataServerName, NavigationCalls.CurrentUserName ? NavigationCalls.CurrentUserName() : TQVString());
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
    // The tree's item changes lead here too, and they can come while the form is being taken down
    // or before both controls exist.
    if (m_tearingDown || ElTree3 == nullptr || Panel1 == nullptr)
        return;
    // Every row counts as high as the first: three rows of 18 pixels give a panel of 3 * 18 + 14 =
    // 68, an empty tree one of 14.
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

// The downloaded study folders: deleting one with its files, thumbnails and
// index, and the downloads page's tree losing what pointed at them.

#include "TNEWDATAFORM.h"

#include "IQVDataset.h"
#include "ScanListRows.h"
#include "SeriesImageRow.h"
#include "TApplication.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TListView.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// The study tree of the navigator's downloads page, null without one.
TElTree* DownloadsPageTree()
{
    // The form or its downloads page may not exist, so callers have to check the result for null.
    if (NavigationForm == nullptr || NavigationForm->_Page3 == nullptr)
        return nullptr;
    TOpticalDriveData* record = TNavigationForm::PageRecord(NavigationForm->_Page3);
    return record != nullptr ? record->Tree : nullptr;
}

// The regular files of a folder (no sub-folders); none when it is missing.
std::vector<std::string> FolderFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // The error codes keep the iteration from throwing; on an error the files found so far are
    // returned. The list is complete before the caller deletes anything, so deletions do not
    // disturb the iteration.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        // Whatever is not a directory is listed, including an entry whose kind cannot be
        // determined, since is_directory then returns false.
        if (!it->is_directory(kindError))
            files.push_back(it->path().string());
    }
    return files;
}

TItemData* DownloadItemData(const TElTreeItem* item)
{
    // The cast is unchecked: the Data of an item passed here must be a TItemData or null.
    return item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
}

} // namespace

void TNEWDATAFORM::DeleteDownloadFolder(const TQVString& folder, bool dropEntries)
{
    const auto processMessages = [this] {
        if (ProcessMessagesCall)
            ProcessMessagesCall();
        else if (Application != nullptr)
            Application->ProcessMessages();
    };
    std::error_code error;
    // A file that cannot be deleted does not throw, and the loop goes on. The tree is fetched anew
    // for each file because messages are processed in between and the form may change.
    for (const std::string& file : FolderFiles(folder)) {
        std::filesystem::remove(file, error);
        if (dropEntries)
            if (TElTree* tree = DownloadsPageTree())
                RemoveFileFromDownloadTree(tree, file);
        processMessages();
    }
    const std::string thumbs = folder + "/" + FindNameNoCase(folder, "thumb");
    for (const std::string& file : FolderFiles(thumbs)) {
        std::filesystem::remove(file, error);
        processMessages();
    }
    // Runs whatever dropEntries says, once the series have lost their files.
    if (TElTree* tree = DownloadsPageTree())
        RemoveChildlessItems(tree);
    std::filesystem::remove(std::string(folder + "/" + FindNameNoCase(folder, "content.inv")), error);
    // Each goes only when empty: files that could not be deleted keep them.
    std::filesystem::remove(thumbs, error);
    std::filesystem::remove(std::string(folder), error);
}

void TNEWDATAFORM::RemoveFileFromDownloadTree(TElTree* tree, const TQVString& file)
{
    if (tree == nullptr)
        return;
    // Backwards, because deleting an item moves the later ones down but leaves the lower positions
    // alone.
    for (int32_t i = tree->Items().Count() - 1; i >= 0; --i) {
        TElTreeItem* item = tree->Items().Item(i);
        TItemData* data = DownloadItemData(item);
        if (data == nullptr || !data->IsSeries())
            continue;
        for (auto it = data->ImageItems.begin(); it != data->ImageItems.end(); ++it) {
            TListItem* entry = *it;
            if (entry == nullptr || ImageFileOf(*entry) != file)
                continue;
            // The entry leaves the series' list before it is freed, so the list never holds a dead
            // pointer. Its dataset is freed here and Data set to null, so the entry does not go
            // with a pointer to freed memory.
            data->TakeImageItem(it);
            delete static_cast<IQVDataset*>(entry->Data);
            entry->Data = nullptr;
            // An entry in a list view is removed through its own Delete; one without a view is
            // simply freed.
            if (entry->ListView() != nullptr)
                entry->Delete();
            else
                delete entry;
            // The iterator must not be used after the entry was taken out, so at most one entry
            // per series is removed.
            break;
        }
        if (data->ImageItems.empty())
            tree->Items().DeleteItem(item);
    }
}

void TNEWDATAFORM::RemoveChildlessItems(TElTree* tree)
{
    if (tree == nullptr)
        return;
    // Backwards, so that the items not yet visited keep their places.
    for (const bool patients : {false, true}) {
        // The first pass removes studies and the second patients: a patient whose only study goes
        // in the first pass is childless by the second and goes too.
        for (int32_t i = tree->Items().Count() - 1; i >= 0; --i) {
            // A deletion may take more than one item out of the tree, so the position is checked
            // again.
            if (i >= tree->Items().Count())
                continue;
            TElTreeItem* item = tree->Items().Item(i);
            const TItemData* data = DownloadItemData(item);
            if (data == nullptr || item->Count() > 0)
                continue;
            if (patients ? data->IsPatient() != 0 : data->IsStudy() != 0)
                tree->Items().DeleteItem(item);
        }
    }
}

void TNEWDATAFORM::OpenDownloadedStudy(const TQVString& folder)
{
    TElTree* tree = DownloadsPageTree();
    if (tree == nullptr)
        return;
    // The folder as a whole path part: the study folder "…/123" does not
    // hold the files of "…/1234".
    TQVString prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += "/";
    for (int32_t i = 0; i < tree->Items().Count(); ++i) {
        TElTreeItem* item = tree->Items().Item(i);
        TItemData* data = DownloadItemData(item);
        // The first image alone decides which folder a series belongs to.
        if (!IsSeriesItem(data) || data->ImageItems.empty() || data->ImageItems.front() == nullptr)
            continue;
        if (!ImageFileOf(*data->ImageItems.front()).starts_with(prefix))
            continue;
        // Only the first matching series in tree order is opened, and the walk ends there, so it
        // does not depend on what the opening does to the tree.
        AutoLoadTreeItem(item);
        return;
    }
}

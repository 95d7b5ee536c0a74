// The DICOMDIR of a medium or folder as scan-list rows of a media page,
// without opening any image file.

#include "TfrmScan.h"

#include "DicomDirRows.h"
#include "PacedCall.h"
#include "QVLanguage.h"
#include "ScanListRows.h"
#include "TApplication.h"
#include "TListView.h"
#include "TOpticalDriveData.h"

#include <chrono>
#include <future>
#include <utility>

namespace {

// How long the thread reading the file is waited for at a time.
constexpr std::chrono::milliseconds ReadWaitStep{5};

} // namespace

int32_t TfrmScan::ReadDicomDir(TOpticalDriveData* drive, const TQVString& folder)
{
    if (drive == nullptr)
        return -5;
    SetStatusText(drive, "CURRENT_STATUS", GetUiText(656));
    SetStatusText(drive, "INDEX_USED_VALUE", "DICOMDIR");
    SetStatusText(drive, "FILES_FOUND_VALUE", "0");
    SetStatusText(drive, "FILES_NAME_VALUE", "");

    const TQVString base = FolderWithoutSeparator(folder);
    const TQVString path = ResolveIndexPath(base, "DICOMDIR");
    if (!IndexFileExists(path))
        return -1;
    // The file is read, its rows made and put in order on a thread of its
    // own (it touches no window and nothing but what it makes): a DICOMDIR
    // of tens of thousands of records takes seconds, and the windows answer
    // meanwhile. The future waits for the thread even when a message
    // handler throws, and the path and folder outlive it.
    DicomDirItems read;
    {
        std::future<DicomDirItems> made = std::async(std::launch::async, [&] { return ReadDicomDirItems(path, base); });
        while (made.wait_for(ReadWaitStep) != std::future_status::ready)
            ProcessMessages();
        read = made.get();
    }
    if (read.result == DicomDirDamaged) {
        // Nothing of it is listed: a medium whose index is damaged is told
        // as such rather than shown without its images.
        if (Application != nullptr)
            Application->MessageBox("Das DICOMDIR in " + base + " ist beschädigt und wurde nicht gelesen.",
                                    "Devodir - Import", MB_OK | MB_ICONWARNING);
        return read.result;
    }
    // The row numbers follow the file, the list the rows' order.
    for (TListItem* item : read.fileOrder)
        SetScanValue(*item, ScanColumn::RowNumber, TQVString(ListRowNumber++));
    TListView* list = drive->ScanList.get();
    const bool listedBefore = list != nullptr && list->Items().Count() > 0;
    // The labels are a progress view: set now and then, not for each of
    // tens of thousands of rows; at the end they tell the last row of the
    // file.
    const TQVString lastFile =
        read.fileOrder.empty() ? TQVString() : ScanValue(*read.fileOrder.back(), ScanColumn::File);
    int32_t found = 0;
    const auto showProgress = [&](const TQVString& file) {
        SetStatusText(drive, "FILES_FOUND_VALUE", TQVString(found));
        SetStatusText(drive, "FILES_NAME_VALUE", file);
    };
    TQVString adding;
    PacedCall messages([&] {
        showProgress(adding);
        ProcessMessages();
    });
    for (std::unique_ptr<TListItem>& item : read.sorted) {
        ++found;
        adding = ScanValue(*item, ScanColumn::File);
        if (list != nullptr)
            list->Items().AddItem(std::move(item));
        messages.Tick();
    }
    if (found > 0)
        showProgress(lastFile);
    // Rows listed before these (or meanwhile) are put in order with them;
    // these alone are in order already.
    if (list != nullptr && (listedBefore || list->Items().Count() != found))
        SortScanList(*list);
    return read.result;
}

// The scanner's side of content.inv: reading an index into a media page and
// writing one from it.

#include "TfrmScan.h"

#include "ContentInv.h"
#include "ControllerGlobals.h"
#include "ImportProgramCalls.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TListView.h"
#include "TOpticalDriveData.h"

#include <fstream>
#include <iterator>

int32_t TfrmScan::ReadContentInv(TOpticalDriveData* drive, const TQVString& folder)
{
    if (drive == nullptr)
        return -5;
    SetStatusText(drive, "CURRENT_STATUS", GetUiText(656));
    SetStatusText(drive, "INDEX_USED_VALUE", "Content.inv");
    SetStatusText(drive, "FILES_FOUND_VALUE", "0");
    SetStatusText(drive, "FILES_NAME_VALUE", "");

    const TQVString base = FolderWithoutSeparator(folder);
    const TQVString path = ResolveIndexPath(base, "content.inv");
    if (!IndexFileExists(path))
        return -1;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return -1;
    const std::vector<TQVString> lines = ContentInvLines(bytes);
    const int32_t declared = ContentInvRowCount(lines.empty() ? TQVString() : lines.front());

    // A count larger than the rows present ends at the last row.
    const size_t rows = std::min<size_t>(declared > 0 ? static_cast<size_t>(declared) : 0, lines.size() - 1);
    TListView* reports = ImportCalls.ReportRows ? ImportCalls.ReportRows() : nullptr;
    int32_t found = 0;
    FolderNameCache names;
    for (size_t i = 1; i <= rows && !ScanStopped(drive); ++i) {
        if (Application != nullptr)
            Application->ProcessMessages();
        if (ScanStopped(drive))
            break;
        ContentInvRow row = ParseContentInvLine(lines[i], base, &names);
        ++found;
        SetStatusText(drive, "FILES_FOUND_VALUE", TQVString(found));
        SetStatusText(drive, "FILES_NAME_VALUE", row.columns[4]);
        if (row.report) {
            // Report rows belong to the report list, never to the scan list.
            if (reports != nullptr) {
                row.columns[9] = TQVString(ListRowNumber);
                AddScanRow(*reports, row.caption, row.columns);
            }
            continue;
        }
        if (drive->ScanList == nullptr)
            continue;
        row.columns[9] = TQVString(ListRowNumber);
        AddScanRow(*drive->ScanList, row.caption, row.columns);
        ++ListRowNumber;
    }
    return 0;
}

int32_t TfrmScan::WriteContentInv(TOpticalDriveData* drive, const TQVString& folder)
{
    if (drive == nullptr || drive->ScanList == nullptr)
        return -1;
    const TListView* reports = ImportCalls.ReportRows ? ImportCalls.ReportRows() : nullptr;
    return WriteContentInvFile(folder, drive->ScanList.get(), reports);
}

// The scanner's side of content.inv: reading an index into a media page and
// writing one from it.

#include "TfrmScan.h"

#include "ContentInv.h"
#include "ControllerGlobals.h"
#include "ImportProgramCalls.h"
#include "PacedCall.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "TListView.h"
#include "TOpticalDriveData.h"

#include <deque>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The bytes of the index read at a time.
constexpr size_t ReadChunk = 64 * 1024;

} // namespace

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
    // The rows first, read as the file comes: a line too long for a row
    // refuses the whole index before any of its rows is listed.
    PacedCall messages([this] { ProcessMessages(); });
    FolderNameCache names([this] { ProcessMessages(); });
    // A deque: no row is moved again while thousands more are read.
    std::deque<ContentInvRow> rows;
    bool counted = false;
    // A count larger than the rows present ends at the last row.
    size_t wanted = 0;
    const auto take = [&](TQVString&& line) {
        if (!counted) {
            counted = true;
            const int32_t declared = ContentInvRowCount(line);
            wanted = declared > 0 ? static_cast<size_t>(declared) : 0;
        } else if (rows.size() < wanted) {
            rows.push_back(ParseContentInvLine(line, base, &names));
        }
        messages.Tick();
    };
    ContentInvLineSplitter lines;
    std::vector<char> buffer(ReadChunk);
    while ((!counted || rows.size() < wanted) && !ScanStopped(drive)) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got > 0 && !lines.Add(std::string_view(buffer.data(), static_cast<size_t>(got)), take))
            break;
        if (got <= 0 || !in) {
            if (in.bad())
                return -1;
            lines.Finish(take);
            break;
        }
        messages.Tick();
    }
    if (lines.Damaged()) {
        QV_LOG(QV_LOG_ERROR, "content.inv " << path << " damaged: a line longer than " << MaxContentInvLine
                                            << " bytes");
        return ContentInvDamaged;
    }
    if (!counted)
        ContentInvRowCount(TQVString());

    TListView* reports = ImportCalls.ReportRows ? ImportCalls.ReportRows() : nullptr;
    int32_t found = 0;
    const auto showProgress = [&](const TQVString& file) {
        SetStatusText(drive, "FILES_FOUND_VALUE", TQVString(found));
        SetStatusText(drive, "FILES_NAME_VALUE", file);
    };
    // Each row leaves the queue as it is listed: its texts move into the
    // list, and a million rows are never held twice nor freed at once.
    TQVString lastFile;
    while (!rows.empty()) {
        if (ScanStopped(drive))
            break;
        ContentInvRow row = std::move(rows.front());
        rows.pop_front();
        ++found;
        // The labels are a progress view: set now and then, not for each of
        // a million rows.
        if (messages.Tick() || found == 1)
            showProgress(row.columns[4]);
        lastFile = row.columns[4];
        if (row.report) {
            // Report rows belong to the report list, never to the scan list.
            if (reports != nullptr) {
                row.columns[9] = TQVString(ListRowNumber);
                AddScanRow(*reports, std::move(row.caption), std::move(row.columns));
            }
            continue;
        }
        if (drive->ScanList == nullptr)
            continue;
        row.columns[9] = TQVString(ListRowNumber);
        AddScanRow(*drive->ScanList, std::move(row.caption), std::move(row.columns));
        ++ListRowNumber;
    }
    if (found > 0)
        showProgress(lastFile);
    return 0;
}

int32_t TfrmScan::WriteContentInv(TOpticalDriveData* drive, const TQVString& folder)
{
    if (drive == nullptr || drive->ScanList == nullptr)
        return -1;
    const TListView* reports = ImportCalls.ReportRows ? ImportCalls.ReportRows() : nullptr;
    return WriteContentInvFile(folder, drive->ScanList.get(), reports);
}

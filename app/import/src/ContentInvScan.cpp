// The scanner's side of content.inv: reading an index into a media page and
// writing one from it.

#include "TfrmScan.h"

#include "ContentInv.h"
#include "ImportFolderEntries.h"
#include "ControllerGlobals.h"
#include "ImportProgramCalls.h"
#include "IndexedFolder.h"
#include "PacedCall.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "ReleaseBeside.h"
#include "TListView.h"
#include "TOpticalDriveData.h"

#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The bytes of the index read at a time.
constexpr size_t ReadChunk = 64 * 1024;
// Bytes of a file read again for its header, as the scan of a folder reads.
constexpr uint32_t ReadAgainHeaderLimit = 2097152;

} // namespace

int32_t TfrmScan::ReadContentInv(TOpticalDriveData* drive, const TQVString& folder, IndexRefresh* refresh)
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
    // Both hold a name for each file: freed beside the window at the end.
    auto names = std::make_unique<FolderNameCache>([this] { ProcessMessages(); });
    // A deque: no row is moved again while thousands more are read.
    std::deque<ContentInvRow> rows;
    // The rows, then their study values; a count larger than the rows
    // present ends at the last row.
    ContentInvReader reader(base, names.get());
    // A row is taken only while its file is as the index describes it,
    // which the lines after the rows tell: checked as the rows are listed.
    auto described = std::make_unique<IndexedFolder>(base, path);
    const auto take = [&](TQVString&& line) {
        const bool countLine = !reader.Counted();
        reader.Take(std::move(line), rows);
        if (countLine)
            described->ExpectRows(reader.Wanted());
        messages.Tick();
    };
    ContentInvLineSplitter lines;
    std::vector<char> buffer(ReadChunk);
    while (!reader.Done() && !ScanStopped(drive)) {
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
    if (!reader.Counted())
        ContentInvRowCount(TQVString());
    // No writer writes a sign: a negative count is damage, and the folder's
    // files are read instead of trusting none of them.
    if (reader.NegativeCount()) {
        QV_LOG(QV_LOG_ERROR, "content.inv " << path << " damaged: a negative row count");
        return ContentInvDamaged;
    }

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
        if (!described->Describes(row.columns[ScanColumn::File], row.state)) {
            messages.Tick();
            continue;
        }
        ++found;
        // The labels are a progress view: set now and then, not for each of
        // a million rows.
        if (messages.Tick() || found == 1)
            showProgress(row.columns[ScanColumn::File]);
        lastFile = row.columns[ScanColumn::File];
        if (row.report) {
            // Report rows belong to the report list, never to the scan list.
            if (reports != nullptr) {
                row.columns[ScanColumn::RowNumber] = TQVString(ListRowNumber);
                AddScanRow(*reports, std::move(row.caption), std::move(row.columns));
            }
            continue;
        }
        if (drive->ScanList == nullptr)
            continue;
        row.columns[ScanColumn::RowNumber] = TQVString(ListRowNumber);
        AddScanRow(*drive->ScanList, std::move(row.caption), std::move(row.columns));
        ++ListRowNumber;
    }
    if (found > 0)
        showProgress(lastFile);
    if (ScanStopped(drive))
        return 0;
    // The folder is walked for the files the index does not describe
    // beside the window, which answers meanwhile.
    described->ListFolder([this] { ProcessMessages(); });
    described->Log();
    std::vector<TQVString> toRead = described->FilesToRead();
    const bool stale = described->Stale();
    ReleaseBeside([this] { ProcessMessages(); }, std::move(names), std::move(described));
    if (refresh != nullptr) {
        refresh->Files = std::move(toRead);
        refresh->Stale = stale;
        refresh->Whole = reader.Wanted() == 0;
    } else {
        readAgain(drive, base, toRead);
    }
    return 0;
}

void TfrmScan::readAgain(TOpticalDriveData* drive, const TQVString& folder, const std::vector<TQVString>& names)
{
    // As the scan of a folder reads its files; the medium's index is left
    // as it is (a page never writes to its medium).
    for (const TQVString& name : names) {
        if (ScanStopped(drive))
            break;
        const TQVString file = FolderImportJoin(folder, name);
        int32_t result = 0;
        try {
            const int32_t unwrapped = ImportCalls.ReadWrappedObject ? ImportCalls.ReadWrappedObject(file) : 0;
            if (unwrapped == -100 || unwrapped == -200 || unwrapped == -300) {
                QV_LOG(QV_LOG_WARN, "content.inv: the image key does not open " << file << ", left out");
                continue;
            }
            uint32_t size = ReadAgainHeaderLimit;
            if (ImportCalls.AddImportFile)
                result = ImportCalls.AddImportFile(file, size, drive->ScanList.get(), 1);
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_WARN, "content.inv: " << file << " not read again: " << e.what());
            continue;
        }
        if (result < 0)
            QV_LOG(QV_LOG_WARN, "content.inv: " << file << " read again, not imported (" << result << ")");
        ProcessMessages();
    }
}

int32_t TfrmScan::WriteContentInv(TOpticalDriveData* drive, const TQVString& folder)
{
    if (drive == nullptr || drive->ScanList == nullptr)
        return -1;
    const TListView* reports = ImportCalls.ReportRows ? ImportCalls.ReportRows() : nullptr;
    return WriteContentInvFile(folder, drive->ScanList.get(), reports);
}

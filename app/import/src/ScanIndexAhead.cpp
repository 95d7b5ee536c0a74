// The index and the series pictures of a scanned folder, completed after its
// first image.

#include "ScanIndexAhead.h"

#include "ContentInv.h"
#include "QVException.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StudyItemViews.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TListView.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

void CopyRows(const TListView& from, TListView& to, const std::function<void()>& betweenRows = {})
{
    for (int32_t i = 0; i < from.Items().Count(); ++i) {
        if (betweenRows)
            betweenRows();
        to.Items().Add()->Assign(*from.Items().Item(i));
    }
}

} // namespace

int WriteScanIndex(const TQVString& folder, const std::function<int32_t()>& write)
{
    try {
        const int32_t written = write();
        if (written >= 0)
            return 0;
        const int error = errno;
        // A read-only folder opens all the same, scanned again at every
        // open: worth a line, nothing to act on.
        if (FolderRefusesWriting(error))
            QV_LOG(QV_LOG_INFO, "ScanImportFolder: content.inv not written into "
                                    << folder << " (" << std::strerror(error)
                                    << "); every open scans it again");
        else
            QV_LOG(QV_LOG_WARN,
                   "ScanImportFolder: content.inv not written into " << folder << " (" << written << ")");
        return error != 0 ? error : UnknownWriteError;
    } catch (const QVSystemException& e) {
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: content.inv not written into " << folder << ": " << e.what());
        return e.getErrno() != 0 ? e.getErrno() : UnknownWriteError;
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: content.inv not written into " << folder << ": " << e.what());
        return UnknownWriteError;
    }
}

void PendingScanIndex::Keep(const TQVString& folder, const TListView& images, const TListView& reports,
                            int32_t aheadFrom, const std::function<void()>& betweenRows)
{
    m_folder = folder;
    m_images = std::make_shared<TListView>();
    m_reports = std::make_shared<TListView>();
    // The messages processed meanwhile do not touch the scan list: the
    // import holds it until its rows are in the trees.
    CopyRows(images, *m_images, betweenRows);
    CopyRows(reports, *m_reports);
    m_aheadFrom = aheadFrom;
    m_betweenRows = betweenRows;
}

int PendingScanIndex::Write(const std::vector<size_t>& unmadeAhead)
{
    if (m_images == nullptr)
        return 0;
    // From the last row on, so the places of the others stay.
    std::vector<size_t> unmade = unmadeAhead;
    std::sort(unmade.rbegin(), unmade.rend());
    for (const size_t place : unmade) {
        const int64_t row = m_aheadFrom + static_cast<int64_t>(place);
        if (row < m_images->Items().Count())
            m_images->Items().Item(static_cast<int32_t>(row))->Delete();
    }
    const int error = WriteScanIndex(m_folder, [this] {
        return WriteContentInvFile(m_folder, m_images.get(), m_reports.get(), m_betweenRows);
    });
    m_images.reset();
    m_reports.reset();
    m_betweenRows = nullptr;
    return error;
}

void FillSeriesThumbnails(TElTree* tree)
{
    // Servers' trees ask for their pictures themselves.
    if (tree == nullptr || UseDatabase)
        return;
    for (TElTreeItem* item = tree->Items().GetFirstNode(); item != nullptr; item = item->GetNext()) {
        auto* data = static_cast<TItemData*>(item->Data);
        if (data == nullptr || !data->IsSeries() || item->StylesCount() == 0)
            continue;
        TElCellStyle* style = item->Styles(0);
        // A row drawn before its picture was there shows the mark of a
        // missing picture for good: drawn again, it reads the file.
        const std::string path = studytree::GetThumbnailPathText(data);
        std::error_code ignored;
        if (style == nullptr || style->Tag != 1 || path.empty() || !std::filesystem::is_regular_file(path, ignored))
            continue;
        style->Tag = 0;
        item->RedrawItem(true);
    }
}

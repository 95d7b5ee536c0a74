#include "TNewSeriesMove.h"

#include "DicomNodeList.h"
#include "NotYetBuilt.h"
#include "QVLog.h"

#include <filesystem>
#include <system_error>

TNewSeriesMove* NewSeriesMove = nullptr;

TNewSeriesMove::TNewSeriesMove(QWidget*) : TForm(nullptr)
{
    ElTree2 = MakeDestinationTree(this, true);
    NOT_YET_BUILT();
}

void TNewSeriesMove::TreeSelectionChange(QObject*)
{
    NOT_YET_BUILT();
}

void TNewSeriesMove::DeleteFolder(const TQVString& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(static_cast<const std::string&>(folder));
    if (folder.empty() || !fs::is_directory(fs::symlink_status(path, error)))
        return;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code kind;
        if (entry->is_directory(kind) && !entry->is_symlink(kind))
            continue;
        std::error_code removed;
        if (!fs::remove(entry->path(), removed))
            QV_LOG(QV_LOG_WARN, "Cannot delete " << entry->path().string() << ": " << removed.message());
    }
    std::error_code removed;
    if (!fs::remove(path, removed))
        QV_LOG(QV_LOG_WARN, "Cannot remove the folder " << folder << ": " << removed.message());
}

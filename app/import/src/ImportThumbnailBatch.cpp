// The rows of a folder import that wait for their offline thumbnails.

#include "ImportThumbnailBatch.h"

#include "AddImportFile.h"
#include "QVLog.h"

#include <string>
#include <utility>

void AddImportImageRow(const ImportImageRow& row, const TQVString& thumbnail)
{
    ScanRowColumns columns = row.Columns;
    columns[9] = TQVString(std::to_string(ImportRowNumber));
    columns[14] = thumbnail;
    AddScanRow(*row.List, row.Caption, columns);
    ++ImportRowNumber;
    if (row.Named) {
        LastImportPatientName = row.Caption;
        LastImportBirthDate = columns[5];
    }
}

ImportThumbnailBatch::ImportThumbnailBatch(const TImagingEntries& entries, int32_t threads)
    : m_queue(entries, threads)
{
}

ImportThumbnailBatch::~ImportThumbnailBatch()
{
    try {
        Cancel();
    } catch (...) {
        // Rows that cannot be added any more are lost with the import that
        // ended early; the workers are stopped by the queue.
    }
}

void ImportThumbnailBatch::Add(ImportImageRow row, const TQVString& fileName, OfflineThumbnailRecipe recipe,
                               std::optional<OfflineThumbnailRecipe> retry, const tagCtrl& ctrl, const tagCW& cw)
{
    const size_t job = m_queue.Add(std::move(recipe), std::move(retry), ctrl, cw);
    Waiting waiting;
    waiting.Row = std::move(row);
    waiting.FileName = fileName;
    waiting.Job = job;
    m_rows.push_back(std::move(waiting));
}

void ImportThumbnailBatch::AddMade(ImportImageRow row, const TQVString& thumbnail)
{
    if (m_rows.empty()) {
        AddImportImageRow(row, thumbnail);
        return;
    }
    Waiting waiting;
    waiting.Row = std::move(row);
    waiting.Made = thumbnail;
    m_rows.push_back(std::move(waiting));
}

void ImportThumbnailBatch::Finish()
{
    // The rows leave the batch first: a row added throws nothing back in.
    std::vector<Waiting> rows;
    rows.swap(m_rows);
    for (const Waiting& waiting : rows) {
        if (waiting.Made) {
            AddImportImageRow(waiting.Row, *waiting.Made);
            continue;
        }
        const OfflineThumbnailQueue::Outcome outcome = m_queue.Wait(waiting.Job);
        if (outcome.Cancelled)
            break;
        const TQVString& fileName = waiting.FileName;
        if (!outcome.FirstError.empty()) {
            if (outcome.Retried) {
                QV_LOG(QV_LOG_WARN, "AddImportFile: thumbnail beside " << fileName << " failed ("
                                                                        << outcome.FirstError << "); made under TEMP");
                if (!outcome.SecondError.empty())
                    QV_LOG(QV_LOG_ERROR, "AddImportFile: thumbnail of " << fileName << " failed: "
                                                                        << outcome.SecondError);
            } else {
                QV_LOG(QV_LOG_ERROR, "AddImportFile: thumbnail of " << fileName << " failed: " << outcome.FirstError);
            }
        }
        if (outcome.Unknown)
            QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << fileName << " not added: unknown exception");
        if (outcome.Made)
            AddImportImageRow(waiting.Row, outcome.Path);
    }
}

void ImportThumbnailBatch::Cancel()
{
    m_queue.Cancel();
    Finish();
}

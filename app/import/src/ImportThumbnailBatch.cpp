// The rows of a folder import that wait for their offline thumbnails.

#include "ImportThumbnailBatch.h"

#include "AddImportFile.h"
#include "QVLog.h"

#include <algorithm>
#include <string>
#include <utility>

void AddImportImageRow(const ImportImageRow& row, const TQVString& thumbnail)
{
    ScanRowColumns columns = row.Columns;
    columns[ScanColumn::RowNumber] = TQVString(std::to_string(ImportRowNumber));
    columns[ScanColumn::Thumbnail] = thumbnail;
    AddScanRow(*row.List, row.Caption, columns);
    ++ImportRowNumber;
    if (row.Named) {
        LastImportPatientName = row.Caption;
        LastImportBirthDate = columns[ScanColumn::BirthDate];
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
    ++m_rowCount;
    const TQVString expected = recipe.Path;
    const size_t job = m_queue.Add(std::move(recipe), std::move(retry), ctrl, cw);
    Waiting waiting;
    waiting.Row = std::move(row);
    waiting.FileName = fileName;
    waiting.Job = job;
    waiting.Expected = expected;
    m_rows.push_back(std::move(waiting));
}

void ImportThumbnailBatch::AddMade(ImportImageRow row, const TQVString& thumbnail)
{
    ++m_rowCount;
    if (m_rows.empty()) {
        AddImportImageRow(row, thumbnail);
        return;
    }
    Waiting waiting;
    waiting.Row = std::move(row);
    waiting.Made = thumbnail;
    m_rows.push_back(std::move(waiting));
}

void ImportThumbnailBatch::logOutcome(const TQVString& fileName, const OfflineThumbnailQueue::Outcome& outcome)
{
    if (!outcome.FirstError.empty()) {
        if (outcome.Retried) {
            // A folder the user cannot write to (a CD, a read-only share)
            // is a normal case: its pictures go under TEMP, which one line
            // of the import says.
            if (!m_toldPicturesUnderTemp)
                QV_LOG(QV_LOG_INFO, "AddImportFile: thumbnail beside "
                                        << fileName << " failed (" << outcome.FirstError
                                        << "); this import's pictures are made under TEMP");
            else
                QV_LOG(QV_LOG_DEBUG, "AddImportFile: thumbnail beside " << fileName << " failed ("
                                                                        << outcome.FirstError
                                                                        << "); made under TEMP");
            m_toldPicturesUnderTemp = true;
            if (!outcome.SecondError.empty())
                QV_LOG(QV_LOG_ERROR, "AddImportFile: thumbnail of " << fileName << " failed: " << outcome.SecondError);
        } else {
            QV_LOG(QV_LOG_ERROR, "AddImportFile: thumbnail of " << fileName << " failed: " << outcome.FirstError);
        }
    }
    if (outcome.Unknown)
        QV_LOG(QV_LOG_WARN, "ScanImportFolder: " << fileName << " not added: unknown exception");
}

void ImportThumbnailBatch::noteFailure(const TQVString& fileName, const OfflineThumbnailQueue::Outcome& outcome,
                                       bool dropped)
{
    if (outcome.FirstError.empty() && !dropped)
        return;
    Failure failure;
    failure.FileName = fileName;
    failure.FirstError = outcome.FirstError;
    failure.SecondError = outcome.SecondError;
    failure.Dropped = dropped;
    m_failures.push_back(std::move(failure));
}

bool ImportThumbnailBatch::AddRowsAhead()
{
    const auto first = std::find_if(m_rows.begin(), m_rows.end(), [](const Waiting& w) { return !w.Made; });
    if (first != m_rows.end()) {
        const OfflineThumbnailQueue::Outcome outcome = m_queue.Wait(first->Job);
        if (!outcome.Made || outcome.Retried || outcome.Path != first->Expected)
            return false;
    }
    std::vector<Waiting> rows;
    rows.swap(m_rows);
    for (Waiting& waiting : rows) {
        // Thousands of rows at once: the import's windows answer meanwhile.
        if (m_betweenWaits)
            m_betweenWaits();
        AddImportImageRow(waiting.Row, waiting.Made ? *waiting.Made : waiting.Expected);
        if (!waiting.Made) {
            waiting.Ahead = m_aheadCount;
            m_ahead.push_back(std::move(waiting));
        }
        ++m_aheadCount;
    }
    return true;
}

void ImportThumbnailBatch::Finish()
{
    // The rows added ahead: only their pictures are waited for.
    std::vector<Waiting> ahead;
    ahead.swap(m_ahead);
    for (const Waiting& waiting : ahead) {
        if (m_betweenWaits)
            m_betweenWaits();
        const OfflineThumbnailQueue::Outcome outcome = m_queue.Wait(waiting.Job);
        if (!outcome.Cancelled) {
            logOutcome(waiting.FileName, outcome);
            noteFailure(waiting.FileName, outcome, false);
        }
        if (!outcome.Made)
            m_unmadeAhead.push_back(waiting.Ahead);
    }

    // The rows leave the batch first: a row added throws nothing back in.
    std::vector<Waiting> rows;
    rows.swap(m_rows);
    for (const Waiting& waiting : rows) {
        if (waiting.Made) {
            AddImportImageRow(waiting.Row, *waiting.Made);
            continue;
        }
        if (m_betweenWaits)
            m_betweenWaits();
        const OfflineThumbnailQueue::Outcome outcome = m_queue.Wait(waiting.Job);
        if (outcome.Cancelled)
            break;
        logOutcome(waiting.FileName, outcome);
        // A picture that could not be stored costs the row nothing but its
        // picture; what no exception of ours says stops the row, as when
        // the import draws the picture itself.
        noteFailure(waiting.FileName, outcome, outcome.Unknown);
        if (!outcome.Unknown)
            AddImportImageRow(waiting.Row, outcome.Made ? outcome.Path : TQVString());
    }
}

void ImportThumbnailBatch::Cancel()
{
    // Nothing else runs while an import ends early (or its batch goes).
    m_betweenWaits = nullptr;
    m_queue.Cancel();
    Finish();
}

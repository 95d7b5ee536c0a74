#pragma once
// A folder import's offline thumbnails made on worker threads while the
// import reads the next files: AddImportFile hands each image file's row and
// the recipe of its picture to the batch, which adds the rows to their lists
// once their pictures are made, in the order the files came, with the same
// row numbers, thumbnail columns and log lines as when each picture is made
// before its row. A row whose picture cannot be stored is added without one,
// as then.
// An import that shows its rows before the pictures are all made adds them
// ahead (AddRowsAhead) and learns afterwards which pictures failed.

#include "ImagingRecords.h"
#include "OfflineThumbnailQueue.h"
#include "OfflineThumbnails.h"
#include "ScanListRows.h"
#include "TQVString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TListView;

// The row of one image file as AddImportFile reads it: everything but the
// row number (column 9) and the thumbnail (column 14).
struct ImportImageRow
{
    TListView* List = nullptr;
    TQVString Caption;
    ScanRowColumns Columns;
    bool Named = false;   // with a patient name: later reports belong to it
};

// Appends the row with the thumbnail and the next row number
// (ImportRowNumber); a named row's patient becomes the one reports are
// attached to.
void AddImportImageRow(const ImportImageRow& row, const TQVString& thumbnail);

class ImportThumbnailBatch
{
public:
    // threads: the workers that draw the pictures.
    explicit ImportThumbnailBatch(const TImagingEntries& entries,
                                  int32_t threads = OfflineThumbnailQueue::DefaultThreads());
    // Cancel: an import that ends early leaves no picture half written.
    ~ImportThumbnailBatch();
    ImportThumbnailBatch(const ImportThumbnailBatch&) = delete;
    ImportThumbnailBatch& operator=(const ImportThumbnailBatch&) = delete;

    // Queues the picture of fileName; retry (below TEMP) is drawn when the
    // first recipe fails. The row follows the rows queued before it.
    void Add(ImportImageRow row, const TQVString& fileName, OfflineThumbnailRecipe recipe,
             std::optional<OfflineThumbnailRecipe> retry, const tagCtrl& ctrl, const tagCW& cw);
    // The row of a picture made already (by the caller): added now, or after
    // the rows still waiting.
    void AddMade(ImportImageRow row, const TQVString& thumbnail);
    // Adds every waiting row now, each naming the picture its recipe draws,
    // while the workers go on: the rows can be shown before their pictures
    // are made. Only when the pictures go where their recipes say: the first
    // picture handed to the workers is waited for, and when it went elsewhere
    // (below TEMP) or failed, nothing is added and the answer is false
    // (Finish adds the rows then, as usual).
    bool AddRowsAhead();
    // Waits for every queued picture and adds the rows in their order; the
    // pictures of rows added ahead are waited for first, with the same log
    // lines as when their rows wait for them.
    void Finish();
    // Called between two pictures Finish waits for and between two rows
    // AddRowsAhead adds (never inside Cancel): the import processes its
    // window's messages there.
    void SetBetweenWaits(std::function<void()> call) { m_betweenWaits = std::move(call); }
    // Drops the pictures no worker has begun and waits for those under way;
    // the rows before the first dropped picture are added, the later ones
    // are not (as if the import had stopped there).
    void Cancel();
    // Rows queued and not yet added.
    size_t Pending() const { return m_rows.size(); }
    // Rows handed to the batch so far, with a picture to draw or made.
    size_t Rows() const { return m_rowCount; }
    // The rows added ahead so far, and (after Finish or Cancel) those of
    // them whose pictures were not made, by their place among them: a failed
    // picture leaves its row out of what is kept of the import.
    size_t RowsAhead() const { return m_aheadCount; }
    const std::vector<size_t>& UnmadeAhead() const { return m_unmadeAhead; }

    // A picture whose recipe failed (made under TEMP instead, or not at
    // all), as it was waited for: the import tells the user of dropped rows
    // and of a full disk.
    struct Failure
    {
        TQVString FileName;
        std::string FirstError;
        std::string SecondError;   // the retry's, when it failed too
        bool Dropped = false;      // its row was left out
    };
    const std::vector<Failure>& Failures() const { return m_failures; }

private:
    struct Waiting
    {
        ImportImageRow Row;
        TQVString FileName;
        size_t Job = 0;
        std::optional<TQVString> Made;   // the picture, when the caller made it
        TQVString Expected;              // where the recipe draws the picture
        size_t Ahead = 0;                // place among the rows added ahead
    };
    // Logs how the picture of fileName went, as the import does for its rows.
    void logOutcome(const TQVString& fileName, const OfflineThumbnailQueue::Outcome& outcome);
    void noteFailure(const TQVString& fileName, const OfflineThumbnailQueue::Outcome& outcome, bool dropped);

    OfflineThumbnailQueue m_queue;
    std::vector<Waiting> m_rows;
    std::vector<Waiting> m_ahead;        // rows added, pictures not yet waited for
    size_t m_aheadCount = 0;
    std::vector<size_t> m_unmadeAhead;
    std::vector<Failure> m_failures;
    std::function<void()> m_betweenWaits;
    size_t m_rowCount = 0;
    // A folder that takes no pictures beside its files is told once.
    bool m_toldPicturesUnderTemp = false;
};

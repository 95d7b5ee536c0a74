#pragma once
// The image list of one series as the loader reads it: one row an image in
// display order, each with the values of its image answer by name and a copy
// of the answer's dataset. The series item's image cache (TItemData::
// ImageItems) keeps list entries, which the navigator's, the transfer's and
// the download pages' readers share; the rows convert to and from them here.

#include "ImageEntryColumns.h"
#include "TQVString.h"

#include <cstdint>
#include <memory>
#include <vector>

class IQVDataset;
class TListItem;

struct SeriesImageRow
{
    TQVString SeriesNumber;     // (0020,0011)
    TQVString InstanceNumber;   // (0020,0013)
    // The file reference: (3333,1003) followed by (3333,1004), a path on the
    // server or a local path.
    TQVString File;
    // The running number the answer got when it came (ListRowNumber).
    TQVString RowNumber;
    TQVString SopInstanceUid;   // (0008,0018)
    // (9911,10AB) is 1: every image of the series shows the scout lines.
    bool ScoutLines = false;
    // The row's own dataset; null only for a cache entry without one.
    std::unique_ptr<IQVDataset> Dataset;
};

using SeriesImageRows = std::vector<SeriesImageRow>;

// Whether a row made from an image cache entry takes a copy of the entry's
// dataset: only the rows the image store loads need one, and a series of
// hundreds of thousands of files copied whole held its rows twice.
enum class EntryDataset
{
    Copied,
    Left,
};

// Where an image cache entry keeps the values of its image (bit 0 of
// TListItem::Tag). An entry made from a scan row keeps them in its columns
// alone: a folder of a million files held a dataset of 19 values for each
// file, read only for the few thousand images a series loads, so the dataset
// is made from the columns when the row is loaded.
enum class EntryValues : intptr_t
{
    InDataset = 0,
    InColumns = 1,
};

// Marks an entry that has no dataset as keeping its values in its columns.
void KeepValuesInColumns(TListItem& entry);

// The texts the entries of one series that keep their values in their
// columns share: every row of a folder's files repeats its patient's,
// study's and series' texts, so the series record keeps them once (its first
// entry's) and each entry only the texts in which it differs. An entry marks
// each text it gave up in its Tag, so an empty text of its own stays told
// apart from a shared one.
class SharedEntryColumns
{
public:
    // Gives up the entry's texts that equal the shared ones; the first entry
    // shared gives the shared texts. The file's own columns (instance
    // number, file, row number, SOP instance UID) are never shared, nor are
    // the texts of an entry that keeps its values in a dataset.
    void Share(TListItem& entry);

    // The entry's caption or column: its own text, or the shared one it gave
    // up (null: the entry's own).
    static TQVString Caption(const TListItem& entry, const SharedEntryColumns* shared);
    static TQVString Column(const TListItem& entry, ImageEntryColumn column, const SharedEntryColumns* shared);

private:
    bool m_made = false;
    TQVString m_caption;
    std::vector<TQVString> m_columns;
};

// The dataset of a scan row's or an entry's column values as the study trees
// read a result row: patient, study and series values and the file's own
// (thumbnail, scout, frames, size), the texts the entry gave up taken from
// `shared`. The study column "DD.MM.YYYY§UID" gives the study date and the
// study instance UID.
std::unique_ptr<IQVDataset> ColumnsDataset(const TListItem& entry, const SharedEntryColumns* shared = nullptr);

// The row of an image cache entry, with a dataset of its own (a copy of the
// entry's, made from its columns and the texts of its series' `shared` when
// it keeps its values there, an empty dataset when it has none or not a
// DICOM one), or without a dataset when it is left.
SeriesImageRow ImageRowOf(const TListItem& entry, EntryDataset dataset = EntryDataset::Copied,
                          const SharedEntryColumns* shared = nullptr);
// The file an image cache entry names (its row's File), without copying the
// entry's dataset.
TQVString ImageFileOf(const TListItem& entry);

// The image cache entry of a row, with a dataset copy of its own: caption and
// sub-items as the image answers' list entries have them (placeholder texts
// where an answer row carries nothing of its own).
std::unique_ptr<TListItem> ImageCacheEntryOf(const SeriesImageRow& row);

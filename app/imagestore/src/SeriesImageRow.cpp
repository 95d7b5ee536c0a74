#include "SeriesImageRow.h"

#include "IQVDataset.h"
#include "RowDatasetCopy.h"
#include "TListView.h"

namespace {

// The sub-items of an image cache entry that carry a row's values.
enum class CacheColumn : size_t
{
    SeriesNumber = 2,
    InstanceNumber = 3,
    File = 4,
    RowNumber = 9,
    SopInstanceUid = 10,
    ScoutLines = 12,
};

TQVString column(const TListItem& entry, CacheColumn which)
{
    return entry.SubItem(static_cast<size_t>(which));
}

} // namespace

SeriesImageRow ImageRowOf(const TListItem& entry, EntryDataset dataset)
{
    SeriesImageRow row;
    row.SeriesNumber = column(entry, CacheColumn::SeriesNumber);
    row.InstanceNumber = column(entry, CacheColumn::InstanceNumber);
    row.File = column(entry, CacheColumn::File);
    row.RowNumber = column(entry, CacheColumn::RowNumber);
    row.SopInstanceUid = column(entry, CacheColumn::SopInstanceUid);
    row.ScoutLines = column(entry, CacheColumn::ScoutLines) == "1";
    if (dataset == EntryDataset::Copied)
        row.Dataset = CopyRowDataset(static_cast<IQVDataset*>(entry.Data));
    return row;
}

TQVString ImageFileOf(const TListItem& entry)
{
    return column(entry, CacheColumn::File);
}

std::unique_ptr<TListItem> ImageCacheEntryOf(const SeriesImageRow& row)
{
    auto entry = std::make_unique<TListItem>();
    entry->Caption = "Name";
    entry->SubItems = {"PatID",
                       "StudyDate",
                       row.SeriesNumber,
                       row.InstanceNumber,
                       row.File,
                       "BirthDate",
                       "Modlaity",
                       "sex",
                       "StudyDesc",
                       row.RowNumber,
                       row.SopInstanceUid,
                       "SeriesDesc",
                       row.ScoutLines ? "1" : "0",
                       ""};
    entry->Data = CopyRowDataset(row.Dataset.get()).release();
    return entry;
}

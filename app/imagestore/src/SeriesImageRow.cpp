#include "SeriesImageRow.h"

#include "IQVDataset.h"
#include "ImageEntryColumns.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "RowDatasetCopy.h"
#include "TListView.h"

#include <string_view>

namespace {

TQVString column(const TListItem& entry, ImageEntryColumn which)
{
    return entry.SubItem(static_cast<size_t>(which));
}

void put(IQVDataset& dataset, uint16_t group, uint16_t element, const TQVString& text)
{
    const QVDicomDataElement value(QVTagAddress(group, element, 0), text);
    dataset.insertElement(&value);
}

bool keepsValuesInColumns(const TListItem& entry)
{
    return entry.Data == nullptr && entry.Tag == static_cast<intptr_t>(EntryValues::InColumns);
}

} // namespace

void KeepValuesInColumns(TListItem& entry)
{
    if (entry.Data == nullptr)
        entry.Tag = static_cast<intptr_t>(EntryValues::InColumns);
}

std::unique_ptr<IQVDataset> ColumnsDataset(const TListItem& entry)
{
    using C = ImageEntryColumn;
    // "DD.MM.YYYY" + "§" + study UID where the reader knows both, else a
    // date alone. A file without a study date (many converters write none)
    // gives "§" + UID: its date stays empty and its UID keeps it apart from
    // other studies without a date.
    const TQVString study = column(entry, C::StudyDate);
    constexpr std::string_view Section = "§";
    const size_t dateLength = study.compare(0, Section.size(), Section) == 0 ? 0 : 10;
    const bool split = study.size() >= dateLength + Section.size() &&
                       study.compare(dateLength, Section.size(), Section) == 0;
    const TQVString studyDate = split ? TQVString(study.substr(0, dateLength)) : study;
    const TQVString studyUid = split ? TQVString(study.substr(dateLength + Section.size())) : TQVString();

    auto dataset = std::make_unique<QVDicomDataset>();
    IQVDataset& data = *dataset;
    put(data, 0x0010, 0x0010, entry.Caption);
    put(data, 0x0010, 0x0030, column(entry, C::BirthDate));
    put(data, 0x0010, 0x0020, column(entry, C::PatientId));
    put(data, 0x0010, 0x0040, column(entry, C::Sex));
    put(data, 0x0008, 0x1030, column(entry, C::StudyDescription));
    put(data, 0x0008, 0x0020, studyDate);
    // The study's time and accession number as the file has them, or none:
    // a row never shows a midnight the file does not say.
    put(data, 0x0008, 0x0030, column(entry, C::StudyTime));
    put(data, 0x0008, 0x0060, column(entry, C::Modality));
    put(data, 0x0020, 0x000E, column(entry, C::SeriesUid));
    put(data, 0x0020, 0x0011, column(entry, C::SeriesNumber));
    put(data, 0x0020, 0x000D, studyUid);
    put(data, 0x0008, 0x0050, column(entry, C::AccessionNumber));
    put(data, 0x9911, 0x10AC, column(entry, C::Scout) == "1" ? "1" : "0");
    put(data, 0x9911, 0x10AD, "1");
    put(data, 0x9911, 0x10B0, column(entry, C::Thumbnail));
    put(data, 0x9911, 0x10B2, column(entry, C::Scout));
    put(data, 0x0008, 0x103E, column(entry, C::SeriesDescription));
    put(data, 0x9911, 0x10B8, column(entry, C::Frames));
    put(data, 0x9911, 0x10BA, column(entry, C::BitsAllocated));
    put(data, 0x9911, 0x10AE, column(entry, C::ImageColumns));
    put(data, 0x9911, 0x10AF, column(entry, C::ImageRows));
    return dataset;
}

SeriesImageRow ImageRowOf(const TListItem& entry, EntryDataset dataset)
{
    SeriesImageRow row;
    row.SeriesNumber = column(entry, ImageEntryColumn::SeriesNumber);
    row.InstanceNumber = column(entry, ImageEntryColumn::InstanceNumber);
    row.File = column(entry, ImageEntryColumn::File);
    row.RowNumber = column(entry, ImageEntryColumn::RowNumber);
    row.SopInstanceUid = column(entry, ImageEntryColumn::SopInstanceUid);
    row.ScoutLines = column(entry, ImageEntryColumn::Scout) == "1";
    if (dataset == EntryDataset::Copied)
        row.Dataset = keepsValuesInColumns(entry) ? ColumnsDataset(entry)
                                                  : CopyRowDataset(static_cast<IQVDataset*>(entry.Data));
    return row;
}

TQVString ImageFileOf(const TListItem& entry)
{
    return column(entry, ImageEntryColumn::File);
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

#include "SeriesImageRow.h"

#include "IQVDataset.h"
#include "ImageEntryColumns.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "RowDatasetCopy.h"
#include "TListView.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

// TListItem::Tag of an entry that keeps its values in its columns: bit 0
// says so, bit 1 marks the caption given up to the series' shared texts and
// bit 2 + n column n.
constexpr intptr_t InColumnsBit = static_cast<intptr_t>(EntryValues::InColumns);
constexpr intptr_t SharedCaptionBit = intptr_t{1} << 1;

constexpr intptr_t sharedColumnBit(size_t column)
{
    return intptr_t{1} << (2 + column);
}
static_assert(2 + ImageEntryColumns < 8 * sizeof(intptr_t), "every column has a bit of the entry's tag");

bool keepsValuesInColumns(const TListItem& entry)
{
    return entry.Data == nullptr && (entry.Tag & InColumnsBit) != 0;
}

// Columns of the file itself, which no two files share.
bool filesOwnColumn(size_t column)
{
    using C = ImageEntryColumn;
    for (const C own : {C::InstanceNumber, C::File, C::RowNumber, C::SopInstanceUid})
        if (column == static_cast<size_t>(own))
            return true;
    return false;
}

// Gives up the text with its memory: assigning an empty text keeps it.
void release(TQVString& text)
{
    TQVString().swap(text);
}

TQVString column(const TListItem& entry, ImageEntryColumn which, const SharedEntryColumns* shared = nullptr)
{
    return SharedEntryColumns::Column(entry, which, shared);
}

void put(IQVDataset& dataset, uint16_t group, uint16_t element, const TQVString& text)
{
    const QVDicomDataElement value(QVTagAddress(group, element, 0), text);
    dataset.insertElement(&value);
}

} // namespace

void KeepValuesInColumns(TListItem& entry)
{
    if (entry.Data == nullptr)
        entry.Tag = InColumnsBit;
}

void SharedEntryColumns::Share(TListItem& entry)
{
    if (!keepsValuesInColumns(entry))
        return;
    if (!m_made) {
        m_made = true;
        m_caption = entry.Caption;
        // Only the columns of the layout have a bit in the tag; any further
        // text stays the entry's own.
        m_columns.assign(entry.SubItems.begin(),
                         entry.SubItems.begin() +
                             static_cast<std::ptrdiff_t>(std::min(entry.SubItems.size(), ImageEntryColumns)));
    }
    intptr_t tag = entry.Tag;
    if (!entry.Caption.empty() && entry.Caption == m_caption) {
        release(entry.Caption);
        tag |= SharedCaptionBit;
    }
    const size_t columns = std::min(entry.SubItems.size(), m_columns.size());
    for (size_t c = 0; c < columns; ++c) {
        TQVString& text = entry.SubItems[c];
        if (!filesOwnColumn(c) && !text.empty() && text == m_columns[c]) {
            release(text);
            tag |= sharedColumnBit(c);
        }
    }
    // The columns given up at the end take no room at all.
    while (!entry.SubItems.empty() && entry.SubItems.back().empty())
        entry.SubItems.pop_back();
    entry.SubItems.shrink_to_fit();
    entry.Tag = tag;
}

TQVString SharedEntryColumns::Caption(const TListItem& entry, const SharedEntryColumns* shared)
{
    if (shared != nullptr && keepsValuesInColumns(entry) && (entry.Tag & SharedCaptionBit) != 0)
        return shared->m_caption;
    return entry.Caption;
}

TQVString SharedEntryColumns::Column(const TListItem& entry, ImageEntryColumn column,
                                     const SharedEntryColumns* shared)
{
    const auto at = static_cast<size_t>(column);
    if (shared != nullptr && keepsValuesInColumns(entry) && (entry.Tag & sharedColumnBit(at)) != 0 &&
        at < shared->m_columns.size())
        return shared->m_columns[at];
    return entry.SubItem(at);
}

std::unique_ptr<IQVDataset> ColumnsDataset(const TListItem& entry, const SharedEntryColumns* shared)
{
    using C = ImageEntryColumn;
    // "DD.MM.YYYY" + "§" + study UID where the reader knows both, else a
    // date alone. A file without a study date (many converters write none)
    // gives "§" + UID: its date stays empty and its UID keeps it apart from
    // other studies without a date.
    const TQVString study = column(entry, C::StudyDate, shared);
    constexpr std::string_view Section = "§";
    const size_t dateLength = study.compare(0, Section.size(), Section) == 0 ? 0 : 10;
    const bool split = study.size() >= dateLength + Section.size() &&
                       study.compare(dateLength, Section.size(), Section) == 0;
    const TQVString studyDate = split ? TQVString(study.substr(0, dateLength)) : study;
    const TQVString studyUid = split ? TQVString(study.substr(dateLength + Section.size())) : TQVString();

    auto dataset = std::make_unique<QVDicomDataset>();
    IQVDataset& data = *dataset;
    // The columns hold UTF-8, and so does the dataset: without a set of its
    // own it would hold Windows-1252, and a name in Arabic or Greek would
    // read "?????" in the trees.
    put(data, 0x0008, 0x0005, "ISO_IR 192");
    put(data, 0x0010, 0x0010, SharedEntryColumns::Caption(entry, shared));
    put(data, 0x0010, 0x0030, column(entry, C::BirthDate, shared));
    put(data, 0x0010, 0x0020, column(entry, C::PatientId, shared));
    // The image's own UID: the loaded file is checked against it.
    put(data, 0x0008, 0x0018, column(entry, C::SopInstanceUid, shared));
    put(data, 0x0010, 0x0040, column(entry, C::Sex, shared));
    put(data, 0x0008, 0x1030, column(entry, C::StudyDescription, shared));
    put(data, 0x0008, 0x0020, studyDate);
    // The study's time and accession number as the file has them, or none:
    // a row never shows a midnight the file does not say.
    put(data, 0x0008, 0x0030, column(entry, C::StudyTime, shared));
    put(data, 0x0008, 0x0060, column(entry, C::Modality, shared));
    put(data, 0x0020, 0x000E, column(entry, C::SeriesUid, shared));
    put(data, 0x0020, 0x0011, column(entry, C::SeriesNumber, shared));
    put(data, 0x0020, 0x000D, studyUid);
    put(data, 0x0008, 0x0050, column(entry, C::AccessionNumber, shared));
    put(data, 0x9911, 0x10AC, column(entry, C::Scout, shared) == "1" ? "1" : "0");
    put(data, 0x9911, 0x10AD, "1");
    put(data, 0x9911, 0x10B0, column(entry, C::Thumbnail, shared));
    put(data, 0x9911, 0x10B2, column(entry, C::Scout, shared));
    put(data, 0x0008, 0x103E, column(entry, C::SeriesDescription, shared));
    put(data, 0x9911, 0x10B8, column(entry, C::Frames, shared));
    put(data, 0x9911, 0x10BA, column(entry, C::BitsAllocated, shared));
    put(data, 0x9911, 0x10AE, column(entry, C::ImageColumns, shared));
    put(data, 0x9911, 0x10AF, column(entry, C::ImageRows, shared));
    return dataset;
}

SeriesImageRow ImageRowOf(const TListItem& entry, EntryDataset dataset, const SharedEntryColumns* shared)
{
    SeriesImageRow row;
    row.SeriesNumber = column(entry, ImageEntryColumn::SeriesNumber, shared);
    row.InstanceNumber = column(entry, ImageEntryColumn::InstanceNumber);
    row.File = column(entry, ImageEntryColumn::File);
    row.RowNumber = column(entry, ImageEntryColumn::RowNumber);
    row.SopInstanceUid = column(entry, ImageEntryColumn::SopInstanceUid);
    row.ScoutLines = column(entry, ImageEntryColumn::Scout, shared) == "1";
    if (dataset == EntryDataset::Copied)
        row.Dataset = keepsValuesInColumns(entry) ? ColumnsDataset(entry, shared)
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

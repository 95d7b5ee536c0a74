// The series entries of the folder import: the imported rows grouped by
// series, each series' thumbnail, and their insertion into the study trees
// of the side panels.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "PacedCall.h"
#include "QVDicomDataset.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "ScanListRows.h"
#include "SeriesThumbnailIndex.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TListView.h"
#include "TNEWPANELFORM.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Columns of a series entry.
constexpr size_t EntryPatientId = 0;
constexpr size_t EntryStudy = 1;
constexpr size_t EntrySeries = 2;
constexpr size_t EntryBirthDate = 3;
constexpr size_t EntryModality = 4;
constexpr size_t EntrySex = 5;
constexpr size_t EntryStudyDescription = 6;
constexpr size_t EntryRowNumber = 7;
constexpr size_t EntrySeriesDescription = 8;
constexpr size_t EntryScout = 9;
constexpr size_t EntryImageCount = 10;
constexpr size_t EntryThumbnail = 11;
constexpr size_t EntrySeriesUid = 12;

// Images of these modalities are series of their own.
bool IsSingleImageModality(const TQVString& modality)
{
    const TQVString lower = AnsiLowerCase(modality);
    return lower == "cr" || lower == "dx" || lower == "xa";
}

// The thumbnail a row gives its series: its own, else the Thumb folder's
// picture beside its file.
TQVString SeriesThumbnailOf(TNEWDATAFORM& form, const TListItem& row)
{
    const TQVString thumbnail = ScanValue(row, ScanColumn::Thumbnail);
    return !thumbnail.empty() ? thumbnail : form.DefaultThumbnailPath(ScanValue(row, ScanColumn::File));
}

} // namespace

TQVString TNEWDATAFORM::TextBeforeSection(const TQVString& text)
{
    const size_t at = text.find("§");
    return at == TQVString::npos ? text : TQVString(text.substr(0, at));
}

TQVString TNEWDATAFORM::DefaultThumbnailPath(const TQVString& file)
{
    return ExtractParentPath(file) + "/Thumb/" + ExtractLastPathPart(file) + ".bmp";
}

TQVString TNEWDATAFORM::FindBestThumbnail(TListItem* row, TListView* list)
{
    if (!FindBestThumb || row == nullptr || list == nullptr)
        return TQVString();
    std::vector<TListItem*> collected;
    for (int32_t i = 0; i < list->Items().Count() && !StopFlag; ++i) {
        TListItem* other = list->Items().Item(i);
        if (SeriesThumbnailIndex::SameSeries(*other, *row))
            collected.push_back(other);
    }
    if (collected.empty())
        return TQVString();
    // The middle image shows the series better than its first.
    return SeriesThumbnailOf(*this, *collected[collected.size() / 2]);
}

TQVString TNEWDATAFORM::FindBestThumbnail(TListItem* row, const SeriesThumbnailIndex& index)
{
    // A stop asked for before the search collects nothing.
    if (!FindBestThumb || row == nullptr || StopFlag)
        return TQVString();
    const TListItem* middle = index.MiddleRow(*row);
    return middle != nullptr ? SeriesThumbnailOf(*this, *middle) : TQVString();
}

namespace {

// What makes a row one of an entry's series: the series instance UID keys
// the series (series of one study may share their number), with the
// patient's and study's texts, and the row number for a modality whose
// images are series of their own, else the scout flag.
std::string SeriesEntryKey(const TQVString& caption, const TQVString& study, const TQVString& birthDate,
                           const TQVString& modality, const TQVString& sex, const TQVString& seriesUid,
                           const TQVString& rowNumber, const TQVString& scout)
{
    // Each text with its length before it, so that no two different rows
    // give the same key whatever their texts hold.
    std::string key;
    const bool own = IsSingleImageModality(modality);
    for (const TQVString* text : {&caption, &study, &birthDate, &modality, &sex, &seriesUid, own ? &rowNumber : &scout}) {
        key += std::to_string(text->size());
        key += ':';
        key += *text;
    }
    return key;
}

std::string RowSeriesKey(const TListItem& row)
{
    return SeriesEntryKey(row.Caption, ScanValue(row, ScanColumn::StudyDate),
                          ScanValue(row, ScanColumn::BirthDate), ScanValue(row, ScanColumn::Modality),
                          ScanValue(row, ScanColumn::Sex), ScanValue(row, ScanColumn::SeriesUid),
                          ScanValue(row, ScanColumn::RowNumber), ScanValue(row, ScanColumn::Scout));
}

std::string EntrySeriesKey(const TListItem& entry)
{
    return SeriesEntryKey(entry.Caption, entry.SubItem(EntryStudy), entry.SubItem(EntryBirthDate),
                          entry.SubItem(EntryModality), entry.SubItem(EntrySex), entry.SubItem(EntrySeriesUid),
                          entry.SubItem(EntryRowNumber), entry.SubItem(EntryScout));
}

} // namespace

TListItem* TNEWDATAFORM::AddSeriesEntry(TListItem& row, const TQVString& thumbnail)
{
    TListItem* entry = SelSeries->Items().Add();
    entry->Caption = row.Caption;
    size_t column = 0;
    for (ScanColumn from :
         {ScanColumn::PatientId, ScanColumn::StudyDate, ScanColumn::SeriesNumber, ScanColumn::BirthDate,
          ScanColumn::Modality, ScanColumn::Sex, ScanColumn::StudyDescription, ScanColumn::RowNumber,
          ScanColumn::SeriesDescription, ScanColumn::Scout})
        entry->SetSubItem(column++, ScanValue(row, from));
    entry->SetSubItem(EntryImageCount, "1");
    entry->SetSubItem(EntryThumbnail, !thumbnail.empty()
                                          ? thumbnail
                                          : DefaultThumbnailPath(ScanValue(row, ScanColumn::File)));
    entry->SetSubItem(EntrySeriesUid, ScanValue(row, ScanColumn::SeriesUid));
    return entry;
}

void TNEWDATAFORM::AddToSeriesList(TListItem* row, TListView* list)
{
    if (row == nullptr || !IsListedAsImage(*row))
        return;
    const std::string key = RowSeriesKey(*row);
    bool matched = false;
    for (int32_t i = 0; i < SelSeries->Items().Count(); ++i) {
        TListItem* entry = SelSeries->Items().Item(i);
        if (EntrySeriesKey(*entry) != key)
            continue;
        matched = true;
        entry->SetSubItem(EntryImageCount, TQVString(QVAtoi(entry->SubItem(EntryImageCount)) + 1));
    }
    if (!matched)
        AddSeriesEntry(*row, FindBestThumbnail(row, list));
}

void TNEWDATAFORM::AddRowsToSeriesList(TListView& list, const std::function<void()>& meanwhile)
{
    PacedCall paced([&meanwhile] {
        if (meanwhile)
            meanwhile();
    });
    // The entries by their series, the ones of earlier imports first, each
    // with the rows counted into it here: one pass over the rows, whatever
    // the number of series.
    struct Counted
    {
        TListItem* entry;
        int32_t added;
    };
    std::unordered_map<std::string, Counted> entries;
    for (int32_t i = 0; i < SelSeries->Items().Count(); ++i) {
        TListItem* entry = SelSeries->Items().Item(i);
        entries.try_emplace(EntrySeriesKey(*entry), Counted{entry, 0});
        paced.Tick();
    }
    const SeriesThumbnailIndex thumbnails =
        FindBestThumb ? SeriesThumbnailIndex(list, [&paced] { paced.Run(); }) : SeriesThumbnailIndex();
    // The rows are counted first and the counts written once: messages
    // processed meanwhile see the entries as they were or as they end.
    const int32_t rows = list.Items().Count();
    for (int32_t i = 0; i < rows && i < list.Items().Count() && !StopFlag; ++i) {
        TListItem* row = list.Items().Item(i);
        if (!IsListedAsImage(*row)) {
            paced.Tick();
            continue;
        }
        const auto [found, made] = entries.try_emplace(RowSeriesKey(*row), Counted{nullptr, 0});
        if (made)
            found->second.entry = AddSeriesEntry(*row, FindBestThumbnail(row, thumbnails));
        else
            ++found->second.added;
        paced.Tick();
    }
    // Only the import changes the entries: they are all still there.
    for (auto& [key, counted] : entries)
        if (counted.added > 0)
            counted.entry->SetSubItem(EntryImageCount,
                                      TQVString(QVAtoi(counted.entry->SubItem(EntryImageCount)) + counted.added));
}

void TNEWDATAFORM::DatasetFromSeriesEntry(TListItem* entry, IQVDataset* dataset)
{
    if (entry == nullptr || dataset == nullptr)
        return;
    const TQVString study = entry->SubItem(EntryStudy);
    const bool own = IsSingleImageModality(entry->SubItem(EntryModality));
    // Entries made before the key column existed fall back to the number.
    TQVString seriesUid = own ? entry->SubItem(EntryRowNumber) : entry->SubItem(EntrySeriesUid);
    if (seriesUid.empty())
        seriesUid = entry->SubItem(EntrySeries);
    const TQVString count = entry->SubItem(EntryImageCount);
    const TQVString scout = entry->SubItem(EntryScout);

    // The entries hold UTF-8, and so does the row: without a set of its own
    // it would hold Windows-1252, and a Greek or Arabic name would read "?".
    rowvalues::Put(dataset, 0x0008, 0x0005, "ISO_IR 192");
    rowvalues::Put(dataset, 0x0010, 0x0010, entry->Caption);
    rowvalues::Put(dataset, 0x0010, 0x0030, entry->SubItem(EntryBirthDate));
    rowvalues::Put(dataset, 0x0010, 0x0040, entry->SubItem(EntrySex));
    rowvalues::Put(dataset, 0x0008, 0x0060, entry->SubItem(EntryModality));
    rowvalues::Put(dataset, 0x0008, 0x0020, TextBeforeSection(study));
    rowvalues::Put(dataset, 0x0020, 0x0011, entry->SubItem(EntrySeries));
    rowvalues::Put(dataset, 0x0020, 0x000E, seriesUid);
    rowvalues::Put(dataset, 0x0008, 0x103E, entry->SubItem(EntrySeriesDescription));
    rowvalues::Put(dataset, 0x9911, 0x10AC, scout == "1" ? count : TQVString("0"));
    rowvalues::Put(dataset, 0x9911, 0x10AD, count);
    rowvalues::Put(dataset, 0x9911, 0x10B0, entry->SubItem(EntryThumbnail));
    const size_t section = study.find("§");
    rowvalues::Put(dataset, 0x0020, 0x000D,
                   section == TQVString::npos ? TQVString() : TQVString(study.substr(section + std::string("§").size())));
    // The tree's matching finds a patient, study or series item again only
    // by elements both rows hold: a later import of the same series must reach
    // the item this one makes.
    rowvalues::Put(dataset, 0x0008, 0x0050, TQVString());
    rowvalues::Put(dataset, 0x9911, 0x10B2, scout);
    rowvalues::Put(dataset, 0x0010, 0x0020, entry->SubItem(EntryPatientId));
}

int32_t TNEWDATAFORM::InsertSeriesIntoPanels(TListItem* entry)
{
    for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < SidePanels.size(); ++m) {
        TNEWPANELFORM* panel = SidePanels[static_cast<size_t>(m)];
        if (panel == nullptr || panel->ElTree1 == nullptr)
            continue;
        // The tree's items keep copies of the rows they are made from.
        auto dataset = std::make_unique<QVDicomDataset>();
        DatasetFromSeriesEntry(entry, dataset.get());
        InsertSeriesRow(dataset.get(), panel->ElTree1, nullptr);
    }
    return 0;
}

// The series entries of the folder import: the imported rows grouped by
// series, each series' thumbnail, and their insertion into the study trees
// of the side panels.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "QVDicomDataset.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SeriesThumbnailIndex.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TListView.h"
#include "TNEWPANELFORM.h"

#include <memory>
#include <vector>

namespace {

// Columns of a series entry.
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
    const TQVString thumbnail = row.SubItem(14);
    return !thumbnail.empty() ? thumbnail : form.DefaultThumbnailPath(row.SubItem(4));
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

void TNEWDATAFORM::AddToSeriesList(TListItem* row, TListView* list)
{
    if (row == nullptr)
        return;
    const bool own = IsSingleImageModality(row->SubItem(6));
    bool matched = false;
    for (int32_t i = 0; i < SelSeries->Items().Count(); ++i) {
        TListItem* entry = SelSeries->Items().Item(i);
        // The series instance UID keys the series: series of one study may
        // share their number.
        const bool same = entry->Caption == row->Caption && entry->SubItem(EntryStudy) == row->SubItem(1) &&
                          entry->SubItem(EntryBirthDate) == row->SubItem(5) &&
                          entry->SubItem(EntryModality) == row->SubItem(6) &&
                          entry->SubItem(EntrySex) == row->SubItem(7) &&
                          entry->SubItem(EntrySeriesUid) == row->SubItem(13) &&
                          (own ? entry->SubItem(EntryRowNumber) == row->SubItem(9)
                               : entry->SubItem(EntryScout) == row->SubItem(12));
        if (!same)
            continue;
        matched = true;
        entry->SetSubItem(EntryImageCount, TQVString(QVAtoi(entry->SubItem(EntryImageCount)) + 1));
    }
    if (matched)
        return;

    TListItem* entry = SelSeries->Items().Add();
    entry->Caption = row->Caption;
    size_t column = 0;
    for (size_t from : {0, 1, 2, 5, 6, 7, 8, 9, 11, 12})
        entry->SetSubItem(column++, row->SubItem(from));
    entry->SetSubItem(EntryImageCount, "1");
    TQVString thumbnail = FindBestThumbnail(row, list);
    if (thumbnail.empty())
        thumbnail = DefaultThumbnailPath(row->SubItem(4));
    entry->SetSubItem(EntryThumbnail, thumbnail);
    entry->SetSubItem(EntrySeriesUid, row->SubItem(13));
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
    rowvalues::Put(dataset, 0x0010, 0x0020, entry->SubItem(0));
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

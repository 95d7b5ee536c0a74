// The matcher's steps: the hanging sets of a study item are walked in list
// order (rows in page order, monitors 1 to 4, viewports 1 upwards) and the
// study's series placed into their viewports, by rule first, then into the
// first free viewport.

#include "HangingMatching.h"

#include "HangingRecord.h"
#include "ImageLoadHandlerSupport.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"

#include <memory>
#include <string>

namespace {

void PutHangingText(IQVDataset& set, const QVTagAddress& tag, const TQVString& value)
{
    QVDicomDataElement element(tag, value);
    set.insertElement(&element);
}

bool HangingViewportTaken(IQVDataset& set, int32_t viewport)
{
    return set.getElement(PlacedSeriesTag(viewport)) != nullptr;
}

} // namespace

int32_t ViewportsToFill(IQVDataset& hangingSet)
{
    return HangingGridOf(ReadMonitorLayout(hangingSet, 1)).Viewports();
}

std::unique_ptr<IQVDataset> MakeHangingSet(IQVDataset& row, int32_t monitor)
{
    auto set = std::make_unique<QVDicomDataset>();
    PutHangingText(*set, HangingUseDescTag, ReadUseDesc(row) != 0 ? "1" : "0");
    PutHangingText(*set, HangingUseNumberTag, ReadUseNumber(row) != 0 ? "1" : "0");
    PutHangingText(*set, MonitorLayoutTag(1), std::to_string(ReadMonitorLayout(row, monitor)));
    for (int32_t m = 1; m <= HangingViewportCount; ++m) {
        PutHangingText(*set, TileLayoutTag(1, m), std::to_string(ReadTileLayout(row, monitor, m)));
        PutHangingText(*set, ViewportOptionsTag(1, m), std::to_string(ReadViewportOptions(row, monitor, m)));
        PutHangingText(*set, SeriesRuleTag(1, m), ReadSeriesRule(row, monitor, m));
    }
    return set;
}

std::unique_ptr<IQVDataset> MakeOverflowSet(int32_t layoutCode)
{
    auto set = std::make_unique<QVDicomDataset>();
    PutHangingText(*set, HangingUseDescTag, "1");
    PutHangingText(*set, HangingUseNumberTag, "0");
    PutHangingText(*set, MonitorLayoutTag(1), std::to_string(layoutCode));
    for (int32_t m = 1; m <= HangingViewportCount; ++m) {
        PutHangingText(*set, TileLayoutTag(1, m), "0");
        PutHangingText(*set, ViewportOptionsTag(1, m), "0");
        PutHangingText(*set, SeriesRuleTag(1, m), "");
    }
    return set;
}

int32_t TNEWDATAFORM::CountUnplacedSeries(TElTreeItem* studyItem)
{
    if (studyItem == nullptr)
        return 0;
    int32_t count = 0;
    for (int32_t k = 0; k < studyItem->Count(); ++k) {
        TItemData* data = itemload::DataOf(studyItem->Child(k));
        if (IsSeriesItem(data) && data->HangingMatched == 0 && data->HangingPlaced == 0)
            ++count;
    }
    return count;
}

void TNEWDATAFORM::PlaceSeriesByRule(TElTreeItem* studyItem, TElTreeItem* seriesItem, int32_t childIndex)
{
    TItemData* study = itemload::DataOf(studyItem);
    TItemData* series = itemload::DataOf(seriesItem);
    if (study == nullptr || series == nullptr)
        return;
    for (IQVDataset* set : study->HangingDatasets) {
        const int32_t viewports = ViewportsToFill(*set);
        for (int32_t m = 1; m <= viewports; ++m) {
            if (HangingViewportTaken(*set, m) || !SeriesMatchesViewportRule(set, seriesItem, m))
                continue;
            series->HangingMatched = 1;
            PutHangingText(*set, PlacedSeriesTag(m), std::to_string(childIndex));
            return;
        }
    }
}

bool TNEWDATAFORM::SeriesMatchesViewportRule(IQVDataset* hangingSet, TElTreeItem* seriesItem, int32_t viewport)
{
    TItemData* series = itemload::DataOf(seriesItem);
    if (hangingSet == nullptr || series == nullptr)
        return false;
    const TQVString rule = ReadSeriesRule(*hangingSet, 1, viewport);
    if (rule.empty())
        return false;
    const bool scout = IsScoutItem(series);
    if (rule == "Scout")
        return scout;
    if (scout)
        return false;
    const TQVString text = ReadUseDesc(*hangingSet) != 0 ? GetSeriesCaption(series) : GetSeriesNumber(series);
    if (HangingSeriesDescriptionCaseInsensitive)
        return AnsiLowerCase(rule) == AnsiLowerCase(text);
    return rule == text;
}

void TNEWDATAFORM::PlaceSeriesInEmptyViewport(TElTreeItem* studyItem, TElTreeItem* seriesItem, int32_t childIndex)
{
    TItemData* study = itemload::DataOf(studyItem);
    TItemData* series = itemload::DataOf(seriesItem);
    if (study == nullptr || series == nullptr || series->HangingMatched != 0 || series->HangingPlaced != 0)
        return;
    for (IQVDataset* set : study->HangingDatasets) {
        const int32_t viewports = ViewportsToFill(*set);
        for (int32_t m = 1; m <= viewports; ++m) {
            if (HangingViewportTaken(*set, m))
                continue;
            series->HangingPlaced = 1;
            PutHangingText(*set, PlacedSeriesTag(m), std::to_string(childIndex));
            PutHangingText(*set, TileLayoutTag(1, m), "1");
            return;
        }
    }
}

void TNEWDATAFORM::RemoveEmptyHangingSets(TElTreeItem* studyItem)
{
    TItemData* study = itemload::DataOf(studyItem);
    if (study == nullptr)
        return;
    auto& sets = study->HangingDatasets;
    for (auto it = sets.begin(); it != sets.end();) {
        bool empty = true;
        for (int32_t m = 1; m <= HangingViewportCount && empty; ++m)
            empty = ReadTileLayout(**it, 1, m) == 0;
        if (!empty) {
            ++it;
            continue;
        }
        delete *it;
        it = sets.erase(it);
    }
}

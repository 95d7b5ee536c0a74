// The matcher's steps. The walk order is fixed (the study item's hanging
// sets as listed, then pages, monitors and viewports in ascending order) so
// the same study always hangs the same way; each series goes where a rule
// wants it, and failing that into the first viewport still free.

#include "HangingMatching.h"

#include "HangingRecord.h"
#include "ItemDataOf.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "THangings.h"
#include "TItemData.h"

#include <memory>
#include <string>

namespace {

// The mere presence of the element means taken, whatever its value. MakeHangingSet and
// MakeOverflowSet do not write it, so a fresh set starts with its viewports free.
bool HangingViewportTaken(IQVDataset& set, int32_t viewport)
{
    return set.getElement(PlacedSeriesTag(viewport)) != nullptr;
}

// A child without item data is no series. CountUnplacedSeries and ApplyHangingProtocols share this
// test, so the overflow loop does not wait for a child it would not try to place.
bool isSeries(const TItemData* data)
{
    return data != nullptr && data->IsSeries();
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
    // The row is read at the given monitor but written at monitor 1, so the matching steps need no
    // monitor number. For monitor 3 the layout code moves from (9913,1095) to (9913,1093).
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
    // Zero tile layouts leave the set counted as empty until PlaceSeriesInEmptyViewport writes 1
    // into a viewport it fills.
    for (int32_t m = 1; m <= HangingViewportCount; ++m) {
        PutHangingText(*set, TileLayoutTag(1, m), "0");
        PutHangingText(*set, ViewportOptionsTag(1, m), "0");
        PutHangingText(*set, SeriesRuleTag(1, m), "");
    }
    return set;
}

int32_t CountUnplacedSeries(TElTreeItem* studyItem)
{
    if (studyItem == nullptr)
        return 0;
    int32_t count = 0;
    for (int32_t k = 0; k < studyItem->Count(); ++k) {
        TItemData* data = itemload::DataOf(studyItem->Child(k));
        // Must agree with the guard in PlaceSeriesInEmptyViewport: a series counted here but
        // refused there would keep ApplyHangingProtocols adding sets without end.
        if (isSeries(data) && data->HangingMatched == 0 && data->HangingPlaced == 0)
            ++count;
    }
    return count;
}

// Claims at most one viewport per call and does not look at earlier marks, so a repeated call can
// give the same series a further viewport. The child index must be the item's position under the
// study, since the set refers to the series by it alone.
void PlaceSeriesByRule(TElTreeItem* studyItem, TElTreeItem* seriesItem, int32_t childIndex,
                       const SeriesCaptionOf& seriesCaption)
{
    TItemData* study = itemload::DataOf(studyItem);
    TItemData* series = itemload::DataOf(seriesItem);
    if (study == nullptr || series == nullptr)
        return;
    for (IQVDataset* set : study->HangingDatasets) {
        const int32_t viewports = ViewportsToFill(*set);
        for (int32_t m = 1; m <= viewports; ++m) {
            if (HangingViewportTaken(*set, m) ||
                !SeriesMatchesViewportRule(set, seriesItem, m, seriesCaption))
                continue;
            series->HangingMatched = 1;
            PutHangingText(*set, PlacedSeriesTag(m), std::to_string(childIndex));
            return;
        }
    }
}

bool SeriesMatchesViewportRule(IQVDataset* hangingSet, TElTreeItem* seriesItem, int32_t viewport,
                               const SeriesCaptionOf& seriesCaption)
{
    TItemData* series = itemload::DataOf(seriesItem);
    if (hangingSet == nullptr || series == nullptr)
        return false;
    const TQVString rule = ReadSeriesRule(*hangingSet, 1, viewport);
    if (rule.empty())
        return false;
    // The scout part is settled before any text is compared: it can only meet the rule "Scout",
    // and that rule accepts nothing else, not even another series with that caption.
    const bool scout = series->HasImageRange();
    if (rule == "Scout")
        return scout;
    if (scout)
        return false;
    // Numbers are compared as text, so a rule "03" does not match the series number "3".
    TQVString text = series->GetSeriesNumber();
    // With no caption function the text becomes empty and cannot equal the rule, which is not
    // empty at this point.
    if (ReadUseDesc(*hangingSet) != 0)
        text = seriesCaption ? seriesCaption(series) : TQVString();
    if (HangingSeriesDescriptionCaseInsensitive)
        return AnsiLowerCase(rule) == AnsiLowerCase(text);
    return rule == text;
}

void PlaceSeriesInEmptyViewport(TElTreeItem* studyItem, TElTreeItem* seriesItem, int32_t childIndex)
{
    TItemData* study = itemload::DataOf(studyItem);
    TItemData* series = itemload::DataOf(seriesItem);
    if (study == nullptr || series == nullptr || series->HangingMatched != 0 || series->HangingPlaced != 0)
        return;
    for (IQVDataset* set : study->HangingDatasets) {
        const int32_t viewports = ViewportsToFill(*set);
        for (int32_t m = 1; m <= viewports; ++m) {
            // Only a placed series blocks a viewport; one whose rule found no match counts as free
            // here.
            if (HangingViewportTaken(*set, m))
                continue;
            series->HangingPlaced = 1;
            PutHangingText(*set, PlacedSeriesTag(m), std::to_string(childIndex));
            // Replaces the tile layout the protocol gave. The nonzero value also keeps an overflow
            // set from being deleted by the closing RemoveEmptyHangingSets.
            PutHangingText(*set, TileLayoutTag(1, m), "1");
            return;
        }
    }
}

void RemoveEmptyHangingSets(TElTreeItem* studyItem)
{
    TItemData* study = itemload::DataOf(studyItem);
    if (study == nullptr)
        return;
    auto& sets = study->HangingDatasets;
    for (auto it = sets.begin(); it != sets.end();) {
        bool empty = true;
        // One nonzero tile layout is enough to keep the set, even in a viewport beyond its grid.
        for (int32_t m = 1; m <= HangingViewportCount && empty; ++m)
            empty = ReadTileLayout(**it, 1, m) == 0;
        if (!empty) {
            ++it;
            continue;
        }
        // The list holds owning raw pointers, so the set is deleted by hand; erase then supplies
        // the next position, as the old iterator is no longer valid.
        delete *it;
        it = sets.erase(it);
    }
}

void ResetHangingSets(TElTreeItem* studyItem)
{
    TItemData* study = itemload::DataOf(studyItem);
    if (study == nullptr)
        return;
    auto& sets = study->HangingDatasets;
    while (!sets.empty()) {
        IQVDataset* set = sets.front();
        // A set listed twice is deleted once.
        sets.remove(set);
        delete set;
    }
    study->NextHanging = 0;
    // The marks must go with the sets: a series still marked would be passed over by
    // PlaceSeriesInEmptyViewport although no set holds it.
    for (int32_t k = 0; k < studyItem->Count(); ++k)
        if (TItemData* child = itemload::DataOf(studyItem->Child(k))) {
            child->HangingMatched = 0;
            child->HangingPlaced = 0;
        }
}

void ApplyHangingProtocols(TElTreeItem* studyItem, const SeriesCaptionOf& seriesCaption)
{
    TItemData* study = itemload::DataOf(studyItem);
    if (study == nullptr)
        return;
    ResetHangingSets(studyItem);

    // Four sets for every protocol on the manager's pages, in page order.
    for (int32_t p = 0; Hangings != nullptr && p < Hangings->ElPageControl1->PageCount(); ++p) {
        QVDicomDataset* row = THangings::PageRecord(Hangings->ElPageControl1->Pages(p));
        if (row == nullptr)
            continue;
        // The release hands ownership to the study's list, from which ResetHangingSets or
        // RemoveEmptyHangingSets later deletes the set.
        for (int32_t monitor = 1; monitor <= HangingMonitorCount; ++monitor)
            study->HangingDatasets.push_back(MakeHangingSet(*row, monitor).release());
    }
    // A set without any tile layout shows nothing: it goes before the rules
    // run, so that no series is claimed by a viewport that is never shown.
    RemoveEmptyHangingSets(studyItem);

    // Each pass gives a series at most one viewport, so it can fill up to three whose rules it
    // meets. If only one series meets the rules of viewports 1 and 4, the first pass takes 1 and
    // the second 4. Passing over all series in between lets each have a first viewport before
    // another gets a second.
    for (int32_t pass = 0; pass < 3; ++pass)
        for (int32_t k = 0; k < studyItem->Count(); ++k)
            if (isSeries(itemload::DataOf(studyItem->Child(k))))
                PlaceSeriesByRule(studyItem, studyItem->Child(k), k, seriesCaption);
    RemoveEmptyHangingSets(studyItem);

    int32_t unplaced = CountUnplacedSeries(studyItem);
    // An added set has at least one free viewport, so each further round places a series and the
    // loop ends. With no viewport free, nine series left and a last layout code of 3, three sets
    // are added, holding 4, 4 and 1.
    while (unplaced > 0) {
        for (int32_t k = 0; k < studyItem->Count(); ++k) {
            TItemData* child = itemload::DataOf(studyItem->Child(k));
            if (isSeries(child) && child->HangingMatched == 0)
                PlaceSeriesInEmptyViewport(studyItem, studyItem->Child(k), k);
        }
        unplaced = CountUnplacedSeries(studyItem);
        if (unplaced > 0) {
            // Overflow sets carry on the grid of the last set; with no set at all, code 0 gives
            // one viewport each.
            const int32_t layout =
                study->HangingDatasets.empty() ? 0 : ReadMonitorLayout(*study->HangingDatasets.back(), 1);
            study->HangingDatasets.push_back(MakeOverflowSet(layout).release());
        }
    }
    RemoveEmptyHangingSets(studyItem);
}

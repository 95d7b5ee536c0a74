#pragma once
// The hanging sets the matcher makes: one per monitor of a stored protocol,
// in monitor 1's elements, every value as decimal text, and the overflow
// sets for the series no protocol has room for.

#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <memory>

class IQVDataset;
class TElTreeItem;
class TItemData;

// The set of monitor `monitor` (1 to 4) of a protocol row.
std::unique_ptr<IQVDataset> MakeHangingSet(IQVDataset& row, int32_t monitor);
// An empty set of that layout code: no tile layouts, Options or rules.
std::unique_ptr<IQVDataset> MakeOverflowSet(int32_t layoutCode);
// How many viewports of a set the matcher fills: those of its layout code's
// grid (code 10 four, codes without a grid one).
int32_t ViewportsToFill(IQVDataset& hangingSet);

// ---- matching a study's series to the sets ----------------------------------------
// The study item's children are its series; a series is placed into a set's
// viewport by marking it (HangingMatched by a rule, HangingPlaced into an
// empty viewport) and writing its child index into the viewport.

// The caption of a series as the study tree shows it, which a rule on the
// series description compares.
using SeriesCaptionOf = std::function<TQVString(TItemData* series)>;

// How many series of the study are neither matched nor placed.
int32_t CountUnplacedSeries(TElTreeItem* studyItem);
// The series into the first free viewport of the study's sets whose rule it
// matches.
void PlaceSeriesByRule(TElTreeItem* studyItem, TElTreeItem* seriesItem, int32_t childIndex,
                       const SeriesCaptionOf& seriesCaption);
// Whether the series matches the rule of the set's viewport: "Scout" the
// scout part only, else the caption or number (as the set says) equal to the
// rule, ignoring case with HangingSeriesDescriptionCaseInsensitive; an empty
// rule matches nothing.
bool SeriesMatchesViewportRule(IQVDataset* hangingSet, TElTreeItem* seriesItem, int32_t viewport,
                               const SeriesCaptionOf& seriesCaption);
// A series no rule placed into the first free viewport of the study's sets,
// with a tile layout of one.
void PlaceSeriesInEmptyViewport(TElTreeItem* studyItem, TElTreeItem* seriesItem, int32_t childIndex);
// Deletes the sets without any tile layout.
void RemoveEmptyHangingSets(TElTreeItem* studyItem);
// Deletes every set of the study (a set listed twice once), starts its set
// index again and clears the marks of its series.
void ResetHangingSets(TElTreeItem* studyItem);
// Makes the study's sets afresh from the manager's pages (four per protocol,
// in page order), places the series by the rules (three passes), then the
// rest into empty viewports, adding overflow sets until every series is
// placed.
void ApplyHangingProtocols(TElTreeItem* studyItem, const SeriesCaptionOf& seriesCaption);

#pragma once
// A hanging protocol as the image server returns it: one row of the stored
// protocols, every column a private element of groups 9913 and 9917, and the
// hanging set the matcher makes of one monitor of a row (monitor 1's
// elements and the placed series). Monitors are numbered 1 to 4, viewports
// 1 to 9.
//
// Every reader answers the column's default when the element is absent; a
// number element that is there but empty or not a number reads as absent too
// (a server may send a column without a value as an empty element, and an
// empty "rules are captions" flag must not turn into "rules are numbers").

#include "QVTagAddress.h"
#include "TQVString.h"

#include <cstdint>
#include <optional>

class IQVDataset;

inline constexpr int32_t HangingMonitorCount = 4;
inline constexpr int32_t HangingViewportCount = 9;

// The key and general columns.
inline const QVTagAddress HangingIdTag{0x9913, 0x1080, 0};
inline const QVTagAddress HangingUserIdTag{0x9913, 0x1081, 0};
inline const QVTagAddress HangingModalityTag{0x9913, 0x1082, 0};
inline const QVTagAddress HangingStudyDescriptionTag{0x9913, 0x1083, 0};
inline const QVTagAddress HangingDeviceTag{0x9913, 0x1084, 0};
inline const QVTagAddress HangingUseDescTag{0x9913, 0x1091, 0};
inline const QVTagAddress HangingUseNumberTag{0x9913, 0x1092, 0};

// The element of a monitor's layout code (`Sn`).
QVTagAddress MonitorLayoutTag(int32_t monitor);
// The element of a viewport's tile layout code (`Sn_VPm`).
QVTagAddress TileLayoutTag(int32_t monitor, int32_t viewport);
// The element of a viewport's Options (`Sn_VPm_Options`).
QVTagAddress ViewportOptionsTag(int32_t monitor, int32_t viewport);
// The element of a viewport's series rule (`Sn_VPm_Value`). Monitor 3's
// rules begin one element after monitor 2's last: (9913,10CD) is no column.
QVTagAddress SeriesRuleTag(int32_t monitor, int32_t viewport);
// The element of a hanging set that holds the placed series of a viewport.
QVTagAddress PlacedSeriesTag(int32_t viewport);

// The first value of a number element; `absent` when the element is absent,
// empty or no whole number.
int32_t ReadHangingNumber(IQVDataset& record, const QVTagAddress& tag, int32_t absent);
// The text of an element; "" when it is absent.
TQVString ReadHangingText(IQVDataset& record, const QVTagAddress& tag);
// Stores the text in the element (replacing a value already there).
void PutHangingText(IQVDataset& record, const QVTagAddress& tag, const TQVString& value);

// The row identifier; -1 when absent.
int32_t ReadHangingId(IQVDataset& record);
// Whether the series rules are series captions (1, the default) or series
// numbers (0), and its opposite (default 0).
int32_t ReadUseDesc(IQVDataset& record);
int32_t ReadUseNumber(IQVDataset& record);
// Layout code, tile layout code and Options: 0 when absent.
int32_t ReadMonitorLayout(IQVDataset& record, int32_t monitor);
int32_t ReadTileLayout(IQVDataset& record, int32_t monitor, int32_t viewport);
int32_t ReadViewportOptions(IQVDataset& record, int32_t monitor, int32_t viewport);
// The series rule; "" when absent.
TQVString ReadSeriesRule(IQVDataset& record, int32_t monitor, int32_t viewport);
// The index of a hanging set's placed series among the study item's
// children; none while the viewport holds no series.
std::optional<int32_t> ReadPlacedSeries(IQVDataset& record, int32_t viewport);

// Rows and columns behind a monitor layout code (the table is in
// HangingGridOf). Codes the table does not know fall back to a single cell,
// so a damaged record still places its first series. A protocol numbers its
// viewports like the cells, row by row.
struct HangingGrid
{
    int32_t Rows = 1;
    int32_t Columns = 1;
    int32_t Viewports() const { return Rows * Columns; }
};
HangingGrid HangingGridOf(int32_t layoutCode);

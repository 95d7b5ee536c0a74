#pragma once
// Null-safe views of the records of study tree items and the captions of the
// study rows: the record's value, or false, 0 or the empty text for null.

#include "TQVString.h"

#include <cstdint>

class TElTreeItem;
class TItemData;

namespace studytree {

bool IsPatientItem(TItemData* data);
bool IsStudyItem(TItemData* data);
bool IsSeriesItem(TItemData* data);
bool IsReportItem(TItemData* data);
bool IsNavigatorItem(TItemData* data);
bool IsLoadedItem(TItemData* data);
bool IsSRItem(TItemData* data);
bool IsPRItem(TItemData* data);
bool IsRTDoseItem(TItemData* data);
bool IsRTStructItem(TItemData* data);
bool IsRTPlanItem(TItemData* data);
bool IsPDFItem(TItemData* data);
bool IsScoutItem(TItemData* data);
bool IsMammoItem(TItemData* data);
int32_t GetItemImageCount(TItemData* data);
TQVString GetPatientText(TItemData* data);
TQVString GetReportText(TItemData* data);
TQVString GetReportFormat(TItemData* data);
TQVString GetReportDate(TItemData* data);
TQVString GetSeriesNumber(TItemData* data);
TQVString GetStudyTime(TItemData* data);
TQVString GetStudyDate(TItemData* data);
TQVString GetAccessionNumber(TItemData* data);
TQVString GetModality(TItemData* data);
// Captions of the study rows: the first line of a study's row (date, time
// and the accession number where the study has one), its second line.
TQVString GetStudyDateLine(TItemData* data);
TQVString GetStudyDescriptionText(TItemData* data);
TQVString GetSeriesCaption(TItemData* data);
// The device name kept in the record, read from the row (and kept) the first
// time.
TQVString GetDeviceName(TItemData* data);
TQVString ReadDeviceName(TItemData* data);
// "B." when a child of the item is a report, else empty.
TQVString GetReportMarkText(TElTreeItem* item);
// The thumbnail path of the record's row (9911,10B0).
TQVString GetThumbnailPathText(TItemData* data);

} // namespace studytree

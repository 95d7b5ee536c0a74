#pragma once
// Process-wide values of the study trees. GUI thread only.

#include "TQVString.h"

#include <cstdint>

class IQVDataset;
class TElTreeItem;

// The caption of every owner-drawn study and series item; the navigation
// window sets it to 122 blanks when it is made, empty before.
extern TQVString BlankItemCaption;
// The series item of the latest InsertSeriesRow; null when it made none.
extern TElTreeItem* LastInsertedSeriesItem;
// The called-study rule decided at least one pair in the current sort.
extern bool CalledOrderApplied;

// The state of the current external call, kept by the external-call
// handling: accession number and server study id (9913,1032) of the called
// study (trimmed, empty when none), the add-to-tree switch and the number of
// call results added to the tree since it was last replaced.
extern TQVString CalledAccessionNumber;
extern TQVString CalledStudyId;
extern bool AddToTreeMode;
extern int32_t AddedQueryCount;

// Whether a study row is the called study: the row's study id (9913,1032)
// when the call has one, else its accession number (0008,0050), both without
// regard to case; a call without either key matches nothing.
bool RowMatchesCall(IQVDataset* row);

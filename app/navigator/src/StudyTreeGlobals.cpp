/*
 * Gives the study trees' shared values their storage and their empty start state.
 */
#include "StudyTreeGlobals.h"

TQVString BlankItemCaption;
TElTreeItem* LastInsertedSeriesItem = nullptr;
bool CalledOrderApplied = false;

TQVString CalledAccessionNumber;
TQVString CalledStudyId;
bool AddToTreeMode = false;
int32_t AddedQueryCount = 0;

#pragma once
// The one order of every patient, study and series tree, and the called
// study's place in it.

#include "TQVString.h"

#include <cstdint>

class IQVDataset;
class TElTree;
class TElTreeItem;

namespace studytree {

// The order of two sibling items: negative when item1 goes first, positive
// when item2 does, 0 when neither (also for items without a record or row).
void CompareTreeItems(TElTreeItem* item1, int32_t& result, TElTreeItem* item2);
// Whether the study item is the one of the current external call (then the
// called-study rule decided, CalledOrderApplied).
bool IsCalledStudy(TElTreeItem* studyItem);
// Whether a study of the patient item is the called one.
bool HasCalledStudy(TElTreeItem* patientItem);
// The date ("yyyymmdd" from DICOM, shown day-first or day§month§year) and
// the time ("hh:mm:ss" or DICOM with fraction) as they are ordered.
TQVString DateToSortKey(const TQVString& text);
TQVString TimeToSortKey(const TQVString& text);
// Puts the patient of the newest study (by the date and time its row holds)
// first, unless call results were added to the tree.
void MoveNewestStudyPatientToTop(TElTree* tree);
// Element (9911,10C0) of the row set to "0".
void ResetRowElement10C0(IQVDataset* row);

} // namespace studytree

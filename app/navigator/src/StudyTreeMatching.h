#pragma once
// Which tree items stand for the patient, study and series of a new row.

class IQVDataset;
class TElTree;
class TElTreeItem;

namespace studytree {

// The first root item of the tree whose row is the same patient as the row;
// null when none (or without a tree).
TElTreeItem* FindPatientItem(IQVDataset* row, TElTree* tree);
// The first child of the patient item that is the same study as the row, and
// the first child of the study item that is the same series; null when none.
TElTreeItem* FindStudyItem(IQVDataset* row, TElTreeItem* patientItem);
TElTreeItem* FindSeriesItem(IQVDataset* row, TElTreeItem* studyItem);
// Whether an item's row and a new row stand for the same patient, study or
// series under the merge and check settings.
bool IsSamePatient(IQVDataset* itemRow, IQVDataset* row);
bool IsSameStudy(IQVDataset* itemRow, IQVDataset* row);
bool IsSameSeries(IQVDataset* itemRow, IQVDataset* row);

} // namespace studytree

#pragma once
// The series finders of the mammography hanging over navigator rows: side
// and view of a row from its row dataset (texts upper-cased; a missing
// element matches nothing), and the first series row of a study with a
// given side and view (null when none, or for a null study row).

class TElTreeItem;
class TItemData;

namespace mammography {

// Whether the row's item data lists at least one child dataset.
bool HasChildDatasets(TItemData* itemData);
bool IsRightBreast(TItemData* itemData);
bool IsLeftBreast(TItemData* itemData);
bool IsCCView(TItemData* itemData);
bool IsMLOView(TItemData* itemData);
TElTreeItem* FindRightCC(TElTreeItem* studyRow);
TElTreeItem* FindLeftCC(TElTreeItem* studyRow);
TElTreeItem* FindRightMLO(TElTreeItem* studyRow);
TElTreeItem* FindLeftMLO(TElTreeItem* studyRow);

} // namespace mammography

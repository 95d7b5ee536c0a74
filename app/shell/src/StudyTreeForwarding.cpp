// The controller form's study tree members, kept by name for their callers:
// the order, the matching and the drag picture are the study trees' own.

#include "NavigationDragPicture.h"
#include "StudyItemViews.h"
#include "StudyTreeMatching.h"
#include "StudyTreeOrdering.h"
#include "TNEWDATAFORM.h"

// Hands the controller form's study tree calls on to functions of the studytree namespace and, for
// the drag picture, to DrawTreeItemDragPicture, so the sorting and matching rules are changed
// there and not here.
void TNEWDATAFORM::CompareTreeItems(TElTree*, TElTreeItem* item1, int32_t& result, TElTreeItem* item2)
{
    studytree::CompareTreeItems(item1, result, item2);
}

bool TNEWDATAFORM::IsCalledStudy(TElTreeItem* studyItem) { return studytree::IsCalledStudy(studyItem); }
bool TNEWDATAFORM::HasCalledStudy(TElTreeItem* patientItem) { return studytree::HasCalledStudy(patientItem); }
TQVString TNEWDATAFORM::DateToSortKey(const TQVString& text) { return studytree::DateToSortKey(text); }
TQVString TNEWDATAFORM::TimeToSortKey(const TQVString& text) { return studytree::TimeToSortKey(text); }
TQVString TNEWDATAFORM::GetThumbnailPathText(TItemData* data) { return studytree::GetThumbnailPathText(data); }
void TNEWDATAFORM::ResetRowElement10C0(IQVDataset* row) { studytree::ResetRowElement10C0(row); }
void TNEWDATAFORM::OnStudyRowRefreshed(IQVDataset*) {}
void TNEWDATAFORM::MoveNewestStudyPatientToTop(TElTree* tree) { studytree::MoveNewestStudyPatientToTop(tree); }

bool TNEWDATAFORM::IsSamePatient(IQVDataset* itemRow, IQVDataset* row)
{
    return studytree::IsSamePatient(itemRow, row);
}
bool TNEWDATAFORM::IsSameStudy(IQVDataset* itemRow, IQVDataset* row) { return studytree::IsSameStudy(itemRow, row); }
bool TNEWDATAFORM::IsSameSeries(IQVDataset* itemRow, IQVDataset* row) { return studytree::IsSameSeries(itemRow, row); }

// InsertSeriesRow creates a patient item when this answers null, so a stricter match would split
// one patient over two items. The options take no part in the match.
TElTreeItem* TNEWDATAFORM::FindPatientItem(IQVDataset* row, TElTree* tree, TInsertOptions*)
{
    return studytree::FindPatientItem(row, tree);
}

// The search gets the patient item and not the tree, so the patient has to be found or created
// first.
TElTreeItem* TNEWDATAFORM::FindStudyItem(IQVDataset* row, TElTree*, TInsertOptions*, TElTreeItem* patientItem)
{
    return studytree::FindStudyItem(row, patientItem);
}

// InsertSeriesRow does not take this answer as final: for a mammography row inserted with options
// it drops the item found and creates a new one.
TElTreeItem* TNEWDATAFORM::FindSeriesItem(IQVDataset* row, TElTree*, TInsertOptions*, TElTreeItem* studyItem)
{
    return studytree::FindSeriesItem(row, studyItem);
}

void TNEWDATAFORM::DrawDragPicture(QImage& image, TElTreeItem* item, TElTree*)
{
    DrawTreeItemDragPicture(image, item);
}

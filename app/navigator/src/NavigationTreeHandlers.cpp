// What the study trees do when they are right-clicked, sorted or lose items.

#include "TNavigationForm.h"

#include "IQVDataset.h"
#include "StudyItemViews.h"
#include "StudyTreeGlobals.h"
#include "StudyTreeOrdering.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TPanel.h"

void TNavigationForm::ElTree1MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, int32_t,
                                       int32_t)
{
    auto* tree = dynamic_cast<TElTree*>(sender);
    if (button != Qt::RightButton || tree == nullptr)
        return;
    TElTreeItem* item = tree->ItemFocused();
    if (item == nullptr)
        return;
    if (item->Expanded())
        item->Collapse(false);
    else
        item->Expand(false);
}

void TNavigationForm::ElTree1SortBegin(QObject*)
{
    CalledOrderApplied = false;
}

void TNavigationForm::ElTree1SortEnd(QObject*)
{
    // Whichever study tree sorted, the patient tree is put in order.
    if (!CalledOrderApplied)
        studytree::MoveNewestStudyPatientToTop(ElTree1);
    TElTreeItem* first = ElTree1->Items().GetFirstNode();
    if (first != nullptr)
        _Page1->SetCaption(" " + studytree::GetPatientText(static_cast<TItemData*>(first->Data)) + " ");
}

namespace {

// The record with its row dataset, then the cell picture.
void FreeItem(TElTreeItem* item)
{
    const bool freedByController = NavigationCalls.FreeItemData && NavigationCalls.FreeItemData(item);
    if (auto* data = static_cast<TItemData*>(item->Data); !freedByController && data != nullptr) {
        delete data->GetDataset();
        data->SetDataset(nullptr);
        delete data;
        item->Data = nullptr;
    }
    if (TElCellStyle* style = item->Styles(0))
        style->SetPicture(nullptr);
}

} // namespace

void TNavigationForm::ElTree1ItemDeletion(QObject*, TElTreeItem* item)
{
    if (item == nullptr)
        return;
    // The send dialog's copy of this tree shares its records: it goes before
    // the first of them is freed.
    if (NavigationCalls.SendDialogCopies && NavigationCalls.SendDialogCopies(item->Tree()) &&
        NavigationCalls.ClearSendDialogTree)
        NavigationCalls.ClearSendDialogTree();
    CancelThumbnailRetry(item);
    FreeItem(item);
}

void TNavigationForm::ElTree2ItemDeletion(QObject* sender, TElTreeItem* item)
{
    if (item == nullptr)
        return;
    // Stepping never starts from an entry that is gone.
    if (item == CurrentListItem)
        CurrentListItem = nullptr;
    if (item == m_openingEntry)
        m_openingEntry = nullptr;
    FreeItem(item);
    if (sender != ElTree3 || ElTree3 == nullptr)
        return;
    // The downloads list shrinks to its rows.
    fitDownloadsPanel();
}

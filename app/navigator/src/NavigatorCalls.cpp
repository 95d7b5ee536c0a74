/*
 * Lets other code reach the navigation window through the global NavigationForm; each call does
 * nothing while that window does not exist.
 */
#include "NavigatorCalls.h"

#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TElPageControl.h"
#include "TNavigationForm.h"

void StoreDownloadProgress(const TQVString& progress)
{
    if (NavigationForm == nullptr || NavigationForm->ElTree3 == nullptr)
        return;
    const TElTreeItem* first = NavigationForm->ElTree3->Items().GetFirstNode();
    const auto* data = first != nullptr ? static_cast<const TItemData*>(first->Data) : nullptr;
    IQVDataset* row = data != nullptr ? data->GetDataset() : nullptr;
    if (row == nullptr)
        return;
    // The unique_ptr owns the new element; insertElement gets a plain pointer, and the element
    // here is destroyed on return.
    std::unique_ptr<IQVDataElement> element = row->createElement(QVTagAddress(0x9917, 0x1050, 0));
    if (!element)
        return;
    element->setString(progress);
    row->insertElement(element.get());
}

void ShowNavigatorDownloadsPage()
{
    if (NavigationForm == nullptr)
        return;
    // The page menu can hide this tab, so it is shown before it is activated.
    NavigationForm->_Page3->SetTabVisible(true);
    NavigationForm->ElPageControl1->SetActivePage(NavigationForm->_Page3);
}

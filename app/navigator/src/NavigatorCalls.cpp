#include "NavigatorCalls.h"

#include "NotYetBuilt.h"
#include "TElPageControl.h"
#include "TNavigationForm.h"

void StoreDownloadProgress(const TQVString&)
{
    NOT_YET_BUILT();
}

void ShowNavigatorDownloadsPage()
{
    if (NavigationForm == nullptr)
        return;
    NavigationForm->_Page3->SetTabVisible(true);
    NavigationForm->ElPageControl1->SetActivePage(NavigationForm->_Page3);
}

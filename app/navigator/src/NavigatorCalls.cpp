#include "NavigatorCalls.h"

#include "NotYetBuilt.h"

void StoreDownloadProgress(const TQVString&)
{
    NOT_YET_BUILT();
}

void ShowNavigatorDownloadsPage()
{
    NOT_YET_BUILT();
}

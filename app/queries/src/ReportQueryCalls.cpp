#include "ReportQueryCalls.h"

#include "NotYetBuilt.h"

void queryIODImagesPre(TElTreeItem*)
{
    NOT_YET_BUILT();
}

void OpenReportViewer(const TQVString&, const TQVString&, IQVDataset*, bool)
{
    NOT_YET_BUILT();
}

void ReportShownStudyToServer(TElTreeItem*)
{
    NOT_YET_BUILT();
}

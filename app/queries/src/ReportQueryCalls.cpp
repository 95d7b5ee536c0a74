#include "ReportQueryCalls.h"

#include "NotYetBuilt.h"

void OpenReportViewer(const TQVString&, const TQVString&, IQVDataset*, bool)
{
    NOT_YET_BUILT();
}

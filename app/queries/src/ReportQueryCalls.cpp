#include "ReportQueryCalls.h"

#include "NotYetBuilt.h"

IQVDataset* queryIODSingleReport(IQVDataset*)
{
    NOT_YET_BUILT();
    return nullptr;
}

void OpenReportViewer(const TQVString&, const TQVString&, IQVDataset*, bool)
{
    NOT_YET_BUILT();
}

// The controller form's study-query operations: each one hands the form's
// lists and trees to the study queries' work.

#include "TNEWDATAFORM.h"

#include "ImageQueries.h"
#include "NextFreeSeriesNumber.h"
#include "OfflineStudies.h"
#include "ReportQueries.h"
#include "SecCaptureImageId.h"
#include "SeriesRowRules.h"
#include "SeriesRows.h"
#include "WorklistQueries.h"

#include "IQVDataset.h"

#include <utility>

// Passes rows from study queries on to the code that builds series, image, report, worklist and
// offline disc entries. The form adds only what that code cannot reach itself: its viewers, the
// loader's selected list, the worklist datasets and the offline timer's tag. Series rows are added
// one at a time between a begin and an end call.
void TNEWDATAFORM::MakeOfflineTimerTimer()
{
    // Switched off first, so the timer fires once for each time it is enabled and not again while
    // the request runs.
    MakeOfflineTimer->SetEnabled(false);
    // The timer's Tag carries the slot number to request, so it has to be set before the timer is
    // enabled.
    RequestOfflineStudy(static_cast<int32_t>(MakeOfflineTimer->Tag));
}

bool TNEWDATAFORM::UsesSOPInstanceAsSeries(IQVDataset* row)
{
    return ::UsesSOPInstanceAsSeries(row);
}

// Opens a run of AddSeriesRow calls, which EndSeriesRows closes.
void TNEWDATAFORM::BeginSeriesRows()
{
    seriesrows::Begin();
}

void TNEWDATAFORM::EndSeriesRows()
{
    seriesrows::End();
}

void TNEWDATAFORM::AddSeriesRow(IQVDataset* row)
{
    seriesrows::Add(row);
}

bool TNEWDATAFORM::FindSamePatientKeys(IQVDataset* request, IQVDataset* row, const FindSameFlags& flags)
{
    return seriesrows::FindSamePatientKeys(request, row, flags);
}

// The viewers are passed along with the row, so the number can take account of them as well.
int32_t TNEWDATAFORM::NextFreeSeriesNumber(IQVDataset* row)
{
    return ::NextFreeSeriesNumber(Context.Viewers, row);
}

void TNEWDATAFORM::queryIODSecCaptureImageId(IQVDataset* row, int32_t& highest)
{
    ::queryIODSecCaptureImageId(row, highest);
}

void TNEWDATAFORM::AddImageRow(IQVDataset* row)
{
    ::AddImageRow(Loader->SelectedList, row);
}

void TNEWDATAFORM::queryIODOfflineDiscs()
{
    ::queryIODOfflineDiscs();
}

void TNEWDATAFORM::queryIODOfflineDiscs_SingleStudy(TElTreeItem* studyItem)
{
    ::queryIODOfflineDiscs_SingleStudy(studyItem);
}

void TNEWDATAFORM::SetOfflineDiscRow(IQVDataset* row)
{
    ::SetOfflineDiscRow(row);
}

void TNEWDATAFORM::RequestOfflineStudy(int32_t slot)
{
    ::RequestOfflineStudy(slot);
}

void TNEWDATAFORM::AddReportRow(IQVDataset* row, const std::vector<TElTreeItem*>* askedStudies)
{
    ::AddReportRow(row, askedStudies);
}

bool TNEWDATAFORM::HasReportChild(TElTreeItem* item)
{
    return ::HasReportChild(item);
}

// Takes ownership of the row: the caller gives it up, and it is moved on together with the form's
// WorklistDatasets.
void TNEWDATAFORM::AddWPListRow(std::unique_ptr<IQVDataset> row)
{
    ::AddWPListRow(WorklistDatasets, std::move(row));
}

int32_t TNEWDATAFORM::GetWPListID(const TQVString& entryText)
{
    return ::GetWPListID(entryText);
}

/*
 * Asks the server on which disc the first patient's studies lie, and hands the study behind a
 * series slot to the request form. Both queries share one setup and send study numbers in
 * 9913,1032, with empty 1071 and 1072 for the disc and its status. An answer row finds its way
 * back by the study number alone, through SetOfflineDiscRow, which writes into the tree item's
 * data. RequestOfflineStudy uses the single-study query to refresh that state first, then looks
 * the item up again because the tree can change during the wait.
 */
#include "OfflineStudies.h"

#include "StudyQueryCalls.h"

#include "IODQueryFrame.h"
#include "IQVDataset.h"
#include "LayoutMetrics.h"
#include "QVDicomDataset.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TTAnfordern.h"

namespace {

// The separator of the study number list: "¦" (UTF-8 of U+00A6 inside the
// program, the byte 0xA6 on the wire).
constexpr const char* DiscQuerySeparator = "\xC2\xA6";
// The limit is inclusive: a patient with exactly 500 items below it is still asked for, one with
// 501 is not.
constexpr int32_t MostOfflineItems = 500;
constexpr int32_t StoredOnDisc = 200;

// Counts the items at every depth below the item, not the item itself: two studies with three
// series each give 8.
int32_t countBelow(TElTreeItem* item)
{
    int32_t count = 0;
    for (int32_t i = 0; i < item->Count(); ++i)
        count += 1 + countBelow(item->Child(i));
    return count;
}

IODQuerySetup discQuerySetup(const char* name)
{
    IODQuerySetup setup;
    setup.logName = name;
    setup.calledName = name;
    setup.statusCaption = "Query Offline Discs";
    setup.onRow = [](IQVDataset* row) { SetOfflineDiscRow(row); };
    return setup;
}

// The navigator's series item the slot was opened from; null when none.
TElTreeItem* seriesItemOfSlot(int32_t slot)
{
    return StudyQueryCalls.FindSeriesItemInNavigator ? StudyQueryCalls.FindSeriesItemInNavigator(slot) : nullptr;
}

void putDiscKeys(IQVDataset& request, const TQVString& studies)
{
    rowvalues::Put(&request, 0x9913, 0x1032, studies);
    rowvalues::Put(&request, 0x9913, 0x1071, TQVString());
    rowvalues::Put(&request, 0x9913, 0x1072, TQVString());
}

} // namespace

void queryIODOfflineDiscs()
{
    IODQuerySetup setup = discQuerySetup("queryIODOfflineDiscs");
    setup.buildRequest = [](IQVDataset& request) {
        TElTree* tree = studyquery::NavigatorTree();
        TElTreeItem* patient = tree != nullptr ? tree->Items().RootItem(0) : nullptr;
        if (patient == nullptr || countBelow(patient) > MostOfflineItems)
            return false;
        TQVString studies;
        for (int32_t i = 0; i < patient->Count(); ++i) {
            auto* data = static_cast<TItemData*>(patient->Child(i)->Data);
            // With QueryOfflineDiscs set, studies not marked offline are asked for too.
            if (data == nullptr || data->GetDataset() == nullptr || !(data->IsOffline() || QueryOfflineDiscs))
                continue;
            const TQVString number = rowvalues::Text(data->GetDataset(), 0x9913, 0x1032);
            if (number.empty())
                continue;
            // The separator goes in only between numbers, so a study skipped above leaves no empty
            // entry in the list.
            if (!studies.empty())
                studies += DiscQuerySeparator;
            studies += number;
        }
        if (studies.empty())
            return false;
        putDiscKeys(request, studies);
        return true;
    };
    QVDicomDataset request;
    RunIODQuery(setup, request);
}

void queryIODOfflineDiscs_SingleStudy(TElTreeItem* studyItem)
{
    IODQuerySetup setup = discQuerySetup("queryIODOfflineDiscs_SingleStudy");
    setup.buildRequest = [studyItem](IQVDataset& request) {
        auto* data = studyItem != nullptr ? static_cast<TItemData*>(studyItem->Data) : nullptr;
        if (data == nullptr)
            return false;
        putDiscKeys(request, rowvalues::Text(data->GetDataset(), 0x9913, 0x1032));
        return true;
    };
    QVDicomDataset request;
    RunIODQuery(setup, request);
}

// Only the first study with the row's number is updated, and the search ends there. An empty
// number is turned away at the start, as it would match a study whose own number is empty.
void SetOfflineDiscRow(IQVDataset* row)
{
    const TQVString number = rowvalues::Text(row, 0x9913, 0x1032);
    TElTree* tree = studyquery::NavigatorTree();
    TElTreeItem* patient = tree != nullptr ? tree->Items().RootItem(0) : nullptr;
    if (number.empty() || patient == nullptr)
        return;
    for (int32_t i = 0; i < patient->Count(); ++i) {
        TElTreeItem* study = patient->Child(i);
        auto* data = static_cast<TItemData*>(study->Data);
        if (data == nullptr)
            continue;
        const auto itemNumber = rowvalues::Find(data->GetDataset(), 0x9913, 0x1032);
        if (!itemNumber || *itemNumber != number)
            continue;
        const int32_t disc = rowvalues::Int(row, 0x9913, 0x1071);
        const int32_t status = rowvalues::Int(row, 0x9913, 0x1072);
        // A zero, in the disc or the status, leaves the study's earlier state as it was.
        if (disc != 0 && status != 0) {
            data->SetDiscStatus(status);
            // The disc number counts only with status 200: disc 7 with status 200 stores 7, with
            // any other nonzero status it stores 0.
            data->SetDiscNumber(status == StoredOnDisc ? disc : 0);
        }
        study->RedrawItem(true);
        return;
    }
}

void RequestOfflineStudy(int32_t slot)
{
    TElTreeItem* series = seriesItemOfSlot(slot);
    TElTreeItem* study = series != nullptr ? series->Parent() : nullptr;
    if (study == nullptr)
        return;
    auto* data = static_cast<TItemData*>(study->Data);
    // A study already known to be on a disc needs no further query.
    if (data != nullptr && data->GetDiscStatus() != StoredOnDisc)
        queryIODOfflineDiscs_SingleStudy(study);
    // The answer's wait may have taken the item away.
    series = seriesItemOfSlot(slot);
    // The old study pointer is only compared here; it may be read again only once the slot's
    // series is found to hang under it still.
    if (series == nullptr || series->Parent() != study)
        return;
    data = static_cast<TItemData*>(study->Data);
    // A study already requested is not requested twice, and a request form that is open keeps the
    // study it is showing.
    if (data == nullptr || data->IsRequested() || TAnfordern == nullptr || TAnfordern->Visible())
        return;
    data->SetArchiveStatus(2);
    study->SetOwnerHeight(false);
    study->SetHeight(NaviRowHeight);
    // The click gets only the form as its argument, so the study has to be set on the form
    // beforehand.
    TAnfordern->StudyItem = study;
    TAnfordern->SpeedButton114Click(TAnfordern);
}

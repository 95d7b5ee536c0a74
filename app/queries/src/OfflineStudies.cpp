// Studies the image server keeps on discs: the disc queries of the first
// patient's studies and of one study, their rows into the study items, and
// the request of a study one of whose images was found offline.

#include "IODQueryFrame.h"
#include "IQVDataset.h"
#include "LayoutMetrics.h"
#include "QVDicomDataset.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "TTAnfordern.h"

namespace {

// The separator of the study number list: "¦" (UTF-8 of U+00A6 inside the
// program, the byte 0xA6 on the wire).
constexpr const char* DiscQuerySeparator = "\xC2\xA6";
constexpr int32_t MostOfflineItems = 500;
constexpr int32_t StoredOnDisc = 200;

TElTree* offlineTree(TNEWDATAFORM& form)
{
    return form.NavigatorTreeCall ? form.NavigatorTreeCall() : nullptr;
}

int32_t countBelow(TElTreeItem* item)
{
    int32_t count = 0;
    for (int32_t i = 0; i < item->Count(); ++i)
        count += 1 + countBelow(item->Child(i));
    return count;
}

IODQuerySetup discQuerySetup(TNEWDATAFORM& form, const char* name)
{
    IODQuerySetup setup;
    setup.logName = name;
    setup.calledName = name;
    setup.statusCaption = "Query Offline Discs";
    setup.onRow = [&form](IQVDataset* row) { form.SetOfflineDiscRow(row); };
    return setup;
}

void putDiscKeys(IQVDataset& request, const TQVString& studies)
{
    rowvalues::Put(&request, 0x9913, 0x1032, studies);
    rowvalues::Put(&request, 0x9913, 0x1071, TQVString());
    rowvalues::Put(&request, 0x9913, 0x1072, TQVString());
}

} // namespace

void TNEWDATAFORM::queryIODOfflineDiscs()
{
    IODQuerySetup setup = discQuerySetup(*this, "queryIODOfflineDiscs");
    setup.buildRequest = [this](IQVDataset& request) {
        TElTree* tree = offlineTree(*this);
        TElTreeItem* patient = tree != nullptr ? tree->Items().RootItem(0) : nullptr;
        if (patient == nullptr || countBelow(patient) > MostOfflineItems)
            return false;
        TQVString studies;
        for (int32_t i = 0; i < patient->Count(); ++i) {
            auto* data = static_cast<TItemData*>(patient->Child(i)->Data);
            if (data == nullptr || data->GetDataset() == nullptr || !(data->IsOffline() || QueryOfflineDiscs))
                continue;
            const TQVString number = rowvalues::Text(data->GetDataset(), 0x9913, 0x1032);
            if (number.empty())
                continue;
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

void TNEWDATAFORM::queryIODOfflineDiscs_SingleStudy(TElTreeItem* studyItem)
{
    IODQuerySetup setup = discQuerySetup(*this, "queryIODOfflineDiscs_SingleStudy");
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

void TNEWDATAFORM::SetOfflineDiscRow(IQVDataset* row)
{
    const TQVString number = rowvalues::Text(row, 0x9913, 0x1032);
    TElTree* tree = offlineTree(*this);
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
        if (disc != 0 && status != 0) {
            data->SetDiscStatus(status);
            data->SetDiscNumber(status == StoredOnDisc ? disc : 0);
        }
        study->RedrawItem(true);
        return;
    }
}

void TNEWDATAFORM::RequestOfflineStudy(int32_t slot)
{
    TElTreeItem* series = FindSeriesItemInNavigator(slot);
    TElTreeItem* study = series != nullptr ? series->Parent() : nullptr;
    if (study == nullptr)
        return;
    auto* data = static_cast<TItemData*>(study->Data);
    if (data != nullptr && data->GetDiscStatus() != StoredOnDisc)
        queryIODOfflineDiscs_SingleStudy(study);
    // The answer's wait may have taken the item away.
    series = FindSeriesItemInNavigator(slot);
    if (series == nullptr || series->Parent() != study)
        return;
    data = static_cast<TItemData*>(study->Data);
    if (data == nullptr || data->IsRequested() || TAnfordern == nullptr || TAnfordern->Visible())
        return;
    data->SetArchiveStatus(2);
    study->SetOwnerHeight(false);
    study->SetHeight(NaviRowHeight);
    TAnfordern->StudyItem = study;
    TAnfordern->SpeedButton114Click(TAnfordern);
}

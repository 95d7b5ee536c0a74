// The controller form's null-safe views of item records and the captions
// of the study rows.

#include "IQVDataset.h"
#include "RowValues.h"
#include "StudyTreeGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "ViewerSeriesSlots.h"

#include <memory>
#include <set>

bool TNEWDATAFORM::IsPatientItem(TItemData* data) { return data != nullptr && data->IsPatient(); }
bool TNEWDATAFORM::IsStudyItem(TItemData* data) { return data != nullptr && data->IsStudy(); }
bool TNEWDATAFORM::IsSeriesItem(TItemData* data) { return data != nullptr && data->IsSeries(); }
bool TNEWDATAFORM::IsReportItem(TItemData* data) { return data != nullptr && data->IsReport(); }
bool TNEWDATAFORM::IsNavigatorItem(TItemData* data) { return data != nullptr && data->IsNavigatorItem(); }
bool TNEWDATAFORM::IsLoadedItem(TItemData* data) { return data != nullptr && data->IsLoaded(); }
bool TNEWDATAFORM::IsSRItem(TItemData* data) { return data != nullptr && data->IsSR(); }
bool TNEWDATAFORM::IsPRItem(TItemData* data) { return data != nullptr && data->IsPR(); }
bool TNEWDATAFORM::IsRTDoseItem(TItemData* data) { return data != nullptr && data->IsRTDose(); }
bool TNEWDATAFORM::IsRTStructItem(TItemData* data) { return data != nullptr && data->IsRTStruct(); }
bool TNEWDATAFORM::IsRTPlanItem(TItemData* data) { return data != nullptr && data->IsRTPlan(); }
bool TNEWDATAFORM::IsPDFItem(TItemData* data) { return data != nullptr && data->IsPDF(); }
bool TNEWDATAFORM::IsScoutItem(TItemData* data) { return data != nullptr && data->HasImageRange(); }
bool TNEWDATAFORM::IsMammoItem(TItemData* data) { return data != nullptr && data->IsMammo(); }

int32_t TNEWDATAFORM::GetItemImageCount(TItemData* data)
{
    return data != nullptr ? data->GetImageCount() : 0;
}

TQVString TNEWDATAFORM::GetPatientText(TItemData* data) { return data ? data->GetPatientText() : TQVString(); }
TQVString TNEWDATAFORM::GetReportText(TItemData* data) { return data ? data->GetReportText() : TQVString(); }
TQVString TNEWDATAFORM::GetReportFormat(TItemData* data) { return data ? data->GetReportFormat() : TQVString(); }
TQVString TNEWDATAFORM::GetReportDate(TItemData* data) { return data ? data->GetReportDate() : TQVString(); }
TQVString TNEWDATAFORM::GetSeriesNumber(TItemData* data) { return data ? data->GetSeriesNumber() : TQVString(); }
TQVString TNEWDATAFORM::GetStudyTime(TItemData* data) { return data ? data->GetStudyTime() : TQVString(); }
TQVString TNEWDATAFORM::GetStudyDate(TItemData* data) { return data ? data->GetStudyDate() : TQVString(); }
TQVString TNEWDATAFORM::GetAccessionNumber(TItemData* data)
{
    return data ? data->GetAccessionNumber() : TQVString();
}
TQVString TNEWDATAFORM::GetModality(TItemData* data) { return data ? data->GetModality() : TQVString(); }

TQVString TNEWDATAFORM::GetStudyDescriptionText(TItemData* data)
{
    if (data == nullptr) {
        return TQVString();
    }
    if (data->IsPriorStudy()) {
        return "VORAUFNAHMEN   " + data->GetStudyDescription();
    }
    return data->GetStudyDescription();
}

TQVString TNEWDATAFORM::GetSeriesCaption(TItemData* data)
{
    if (data == nullptr) {
        return TQVString();
    }
    const TQVString modality = data->GetModality();
    if (modality == "PR") {
        return "PR: " + data->GetSeriesDescription();
    }
    if (modality == "SR") {
        return "SR: " + data->GetSeriesDescription();
    }
    if (modality == "RT") {
        return "RT: " + data->GetSeriesDescription();
    }
    return data->GetSeriesDescription();
}

TQVString TNEWDATAFORM::GetDeviceName(TItemData* data)
{
    if (data == nullptr) {
        return TQVString();
    }
    TQVString name = data->GetDeviceName();
    if (name.empty()) {
        name = ReadDeviceName(data);
        data->SetDeviceName(name);
    }
    return name;
}

TQVString TNEWDATAFORM::ReadDeviceName(TItemData* data)
{
    if (data == nullptr) {
        return TQVString();
    }
    return rowvalues::Text(data->GetDataset(), 0x0008, 0x1090);
}

namespace {

// The records of the series that visible viewer windows show.
std::set<TItemData*> ShownRecords(TNEWDATAFORM& form)
{
    std::set<TItemData*> shown;
    if (DataMan == nullptr) {
        return shown;
    }
    const std::vector<int32_t> seriesSlots =
        form.ViewerSeriesSlotsCall ? form.ViewerSeriesSlotsCall(true) : ::ViewerSeriesSlots(true);
    for (int32_t slot : seriesSlots) {
        if (!form.IsSeriesLoaded(slot)) {
            continue;
        }
        if (SerieBilder* series = DataMan->HasSerieBilder(slot); series != nullptr && series->ItemData) {
            shown.insert(series->ItemData);
        }
    }
    return shown;
}

} // namespace

TQVString TNEWDATAFORM::GetShownSeriesText(TElTreeItem* studyItem, int32_t* shown)
{
    if (studyItem == nullptr) {
        return TQVString();
    }
    const std::set<TItemData*> records = ShownRecords(*this);
    int32_t total = 0;
    int32_t visible = 0;
    for (TElTreeItem* child = studyItem->GetFirstChild(); child; child = child->GetNextSibling()) {
        auto* data = static_cast<TItemData*>(child->Data);
        if (!IsSeriesItem(data)) {
            continue;
        }
        ++total;
        if (records.count(data) != 0) {
            ++visible;
        }
    }
    if (shown != nullptr) {
        *shown = visible;
    }
    return "(" + TQVString(visible) + "/" + TQVString(total) + ")";
}

TQVString TNEWDATAFORM::GetReportMarkText(TElTreeItem* item)
{
    if (item == nullptr) {
        return TQVString();
    }
    for (TElTreeItem* child = item->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (IsReportItem(static_cast<TItemData*>(child->Data))) {
            return "B.";
        }
    }
    return TQVString();
}

bool TNEWDATAFORM::IsItemShown(TItemData* data)
{
    if (data == nullptr) {
        return false;
    }
    return ShownRecords(*this).count(data) != 0;
}

void TNEWDATAFORM::FreeItemData(TElTreeItem* item)
{
    if (item == nullptr) {
        return;
    }
    auto* data = static_cast<TItemData*>(item->Data);
    ForgetDeletedTreeItem(item, data);
    if (item == LastInsertedSeriesItem) {
        LastInsertedSeriesItem = nullptr;
    }
    if (item == CurrentStudyItem) {
        CurrentStudyItem = nullptr;
    }
    if (item == MammographyStudyItem) {
        MammographyStudyItem = nullptr;
    }
    item->Data = nullptr;
    if (data != nullptr) {
        delete data->GetDataset();
        data->SetDataset(nullptr);
        delete data;
    }
}

// Null-safe views of item records and the captions of the study rows.

#include "StudyItemViews.h"

#include "IQVDataset.h"
#include "RowValues.h"
#include "TElTree.h"
#include "TItemData.h"

namespace studytree {

// In all these checks the null test comes first and && stops there, so an item's Data pointer can
// be passed in untested, as GetReportMarkText does.
bool IsPatientItem(TItemData* data) { return data != nullptr && data->IsPatient(); }
bool IsStudyItem(TItemData* data) { return data != nullptr && data->IsStudy(); }
bool IsSeriesItem(TItemData* data) { return data != nullptr && data->IsSeries(); }
bool IsReportItem(TItemData* data) { return data != nullptr && data->IsReport(); }
bool IsNavigatorItem(TItemData* data) { return data != nullptr && data->IsNavigatorItem(); }
bool IsLoadedItem(TItemData* data) { return data != nullptr && data->IsLoaded(); }
bool IsSRItem(TItemData* data) { return data != nullptr && data->IsSR(); }
bool IsPRItem(TItemData* data) { return data != nullptr && data->IsPR(); }
bool IsRTDoseItem(TItemData* data) { return data != nullptr && data->IsRTDose(); }
bool IsRTStructItem(TItemData* data) { return data != nullptr && data->IsRTStruct(); }
bool IsRTPlanItem(TItemData* data) { return data != nullptr && data->IsRTPlan(); }
bool IsPDFItem(TItemData* data) { return data != nullptr && data->IsPDF(); }
// Judged by the record having an image range, not by a modality.
bool IsScoutItem(TItemData* data) { return data != nullptr && data->HasImageRange(); }
bool IsMammoItem(TItemData* data) { return data != nullptr && data->IsMammo(); }

int32_t GetItemImageCount(TItemData* data)
{
    // The 0 for null looks the same as a record that counts no images; callers who must tell them
    // apart have to test the pointer.
    return data != nullptr ? data->GetImageCount() : 0;
}

// The text getters answer null with an empty text, which lets GetStudyDateLine join them without a
// check of its own.
TQVString GetPatientText(TItemData* data) { return data ? data->GetPatientText() : TQVString(); }
TQVString GetReportText(TItemData* data) { return data ? data->GetReportText() : TQVString(); }
TQVString GetReportFormat(TItemData* data) { return data ? data->GetReportFormat() : TQVString(); }
TQVString GetReportDate(TItemData* data) { return data ? data->GetReportDate() : TQVString(); }
TQVString GetSeriesNumber(TItemData* data) { return data ? data->GetSeriesNumber() : TQVString(); }
TQVString GetStudyTime(TItemData* data) { return data ? data->GetStudyTime() : TQVString(); }
TQVString GetStudyDate(TItemData* data) { return data ? data->GetStudyDate() : TQVString(); }
TQVString GetAccessionNumber(TItemData* data)
{
    return data ? data->GetAccessionNumber() : TQVString();
}
TQVString GetModality(TItemData* data) { return data ? data->GetModality() : TQVString(); }

TQVString GetStudyDateLine(TItemData* data)
{
    // A study without an accession number shows none, not an empty "(Acc: )".
    const TQVString accession = GetAccessionNumber(data);
    // Date "01.02.2024", time "10:15" and accession "A17" give " 01.02.2024 10:15  (Acc: A17)". A
    // null record gives just the two blanks, not an empty text.
    return " " + GetStudyDate(data) + " " + GetStudyTime(data) +
           (accession.empty() ? TQVString() : TQVString("  (Acc: " + accession + ")"));
}

TQVString GetStudyDescriptionText(TItemData* data)
{
    if (data == nullptr) {
        return TQVString();
    }
    // The prefix is part of the returned text: a prior study described as "Thorax" becomes
    // "VORAUFNAHMEN   Thorax".
    if (data->IsPriorStudy()) {
        return "VORAUFNAHMEN   " + data->GetStudyDescription();
    }
    return data->GetStudyDescription();
}

TQVString GetSeriesCaption(TItemData* data)
{
    if (data == nullptr) {
        return TQVString();
    }
    // The whole modality must match: "RT" gets a prefix, while "RTDOSE" falls through to the plain
    // description.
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

TQVString GetDeviceName(TItemData* data)
{
    if (data == nullptr) {
        return TQVString();
    }
    TQVString name = data->GetDeviceName();
    // An empty name means not read yet. A row without a device name is therefore looked up again
    // on each call, while a name once found is taken from the record.
    if (name.empty()) {
        name = ReadDeviceName(data);
        data->SetDeviceName(name);
    }
    return name;
}

TQVString ReadDeviceName(TItemData* data)
{
    if (data == nullptr) {
        return TQVString();
    }
    // In DICOM, (0008,1090) is the Manufacturer's Model Name. A record without a row needs no
    // check here, since rowvalues::Text answers null with the empty text.
    return rowvalues::Text(data->GetDataset(), 0x0008, 0x1090);
}

TQVString GetReportMarkText(TElTreeItem* item)
{
    if (item == nullptr) {
        return TQVString();
    }
    // Looks at direct children only and stops at the first report, so several reports still give
    // one mark and a report deeper down gives none.
    for (TElTreeItem* child = item->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (IsReportItem(static_cast<TItemData*>(child->Data))) {
            return "B.";
        }
    }
    return TQVString();
}

TQVString GetThumbnailPathText(TItemData* data)
{
    if (data == nullptr || data->GetDataset() == nullptr) {
        return TQVString();
    }
    // Empty when the row lacks the element, just as for a missing record or row.
    return rowvalues::Text(data->GetDataset(), 0x9911, 0x10B0);
}

} // namespace studytree

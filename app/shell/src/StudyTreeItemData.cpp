// The controller form's views of item records: the null-safe ones of the
// study trees, and what the controller form knows of an item (whether a
// viewer shows it, freeing its record).

#include "IQVDataset.h"
#include "StudyItemViews.h"
#include "StudyTreeGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "ViewerSeriesSlots.h"

#include <memory>
#include <set>

// Answers questions about a tree item's record for the controller form, and frees that record when
// the item goes. The plain questions are passed on to the studytree functions. Whether a series is
// on screen is worked out here instead: the slots shown by visible viewers lead to loaded series
// in the store, and those lead back to item records, which are compared by address. FreeItemData
// also clears the form's own pointers to the item, so it has to run while item and record still
// exist.
bool TNEWDATAFORM::IsPatientItem(TItemData* data) { return studytree::IsPatientItem(data); }
bool TNEWDATAFORM::IsStudyItem(TItemData* data) { return studytree::IsStudyItem(data); }
bool TNEWDATAFORM::IsSeriesItem(TItemData* data) { return studytree::IsSeriesItem(data); }
bool TNEWDATAFORM::IsReportItem(TItemData* data) { return studytree::IsReportItem(data); }
bool TNEWDATAFORM::IsNavigatorItem(TItemData* data) { return studytree::IsNavigatorItem(data); }
bool TNEWDATAFORM::IsLoadedItem(TItemData* data) { return studytree::IsLoadedItem(data); }
bool TNEWDATAFORM::IsSRItem(TItemData* data) { return studytree::IsSRItem(data); }
bool TNEWDATAFORM::IsPRItem(TItemData* data) { return studytree::IsPRItem(data); }
bool TNEWDATAFORM::IsRTDoseItem(TItemData* data) { return studytree::IsRTDoseItem(data); }
bool TNEWDATAFORM::IsRTStructItem(TItemData* data) { return studytree::IsRTStructItem(data); }
bool TNEWDATAFORM::IsRTPlanItem(TItemData* data) { return studytree::IsRTPlanItem(data); }
bool TNEWDATAFORM::IsPDFItem(TItemData* data) { return studytree::IsPDFItem(data); }
bool TNEWDATAFORM::IsScoutItem(TItemData* data) { return studytree::IsScoutItem(data); }
bool TNEWDATAFORM::IsMammoItem(TItemData* data) { return studytree::IsMammoItem(data); }
int32_t TNEWDATAFORM::GetItemImageCount(TItemData* data) { return studytree::GetItemImageCount(data); }
TQVString TNEWDATAFORM::GetPatientText(TItemData* data) { return studytree::GetPatientText(data); }
TQVString TNEWDATAFORM::GetReportText(TItemData* data) { return studytree::GetReportText(data); }
TQVString TNEWDATAFORM::GetReportFormat(TItemData* data) { return studytree::GetReportFormat(data); }
TQVString TNEWDATAFORM::GetReportDate(TItemData* data) { return studytree::GetReportDate(data); }
TQVString TNEWDATAFORM::GetSeriesNumber(TItemData* data) { return studytree::GetSeriesNumber(data); }
TQVString TNEWDATAFORM::GetStudyTime(TItemData* data) { return studytree::GetStudyTime(data); }
TQVString TNEWDATAFORM::GetStudyDate(TItemData* data) { return studytree::GetStudyDate(data); }
TQVString TNEWDATAFORM::GetAccessionNumber(TItemData* data) { return studytree::GetAccessionNumber(data); }
TQVString TNEWDATAFORM::GetModality(TItemData* data) { return studytree::GetModality(data); }
TQVString TNEWDATAFORM::GetStudyDescriptionText(TItemData* data) { return studytree::GetStudyDescriptionText(data); }
TQVString TNEWDATAFORM::GetSeriesCaption(TItemData* data) { return studytree::GetSeriesCaption(data); }
TQVString TNEWDATAFORM::GetDeviceName(TItemData* data) { return studytree::GetDeviceName(data); }
TQVString TNEWDATAFORM::ReadDeviceName(TItemData* data) { return studytree::ReadDeviceName(data); }

namespace {

// The records of the series that visible viewer windows show.
std::set<TItemData*> ShownRecords(TNEWDATAFORM& form)
{
    std::set<TItemData*> shown;
    if (form.Context.Store == nullptr) {
        return shown;
    }
    // ViewerSeriesSlotsCall takes precedence when it is set; otherwise the slots come from the
    // viewers of the form's context. Both are asked with true, for visible windows only.
    const std::vector<int32_t> seriesSlots = form.ViewerSeriesSlotsCall
                                                 ? form.ViewerSeriesSlotsCall(true)
                                                 : ::ViewerSeriesSlots(form.Context.Viewers, true);
    for (int32_t slot : seriesSlots) {
        // A viewer can name a slot whose series is not loaded; such a slot counts as not shown.
        if (!form.IsSeriesLoaded(slot)) {
            continue;
        }
        if (SerieBilder* series = form.Context.Store->HasSerieBilder(slot); series != nullptr && series->ItemData) {
            // The set holds a record once even if several slots lead to it, so one series is not
            // counted twice.
            shown.insert(series->ItemData);
        }
    }
    return shown;
}

} // namespace

// Counts the series directly below the study. A null study gives an empty text and leaves *shown
// untouched, so the caller has to give it a start value.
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
        // Children that are not series, such as reports, count neither as shown nor in the total.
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
    // With three series below the study and two of them on screen this gives "(2/3)"; a study
    // without series gives "(0/0)".
    return "(" + TQVString(visible) + "/" + TQVString(total) + ")";
}

TQVString TNEWDATAFORM::GetReportMarkText(TElTreeItem* item) { return studytree::GetReportMarkText(item); }

// Gathers the shown records anew on each call, so the answer follows the viewers. For all series
// of a study GetShownSeriesText gathers them just once.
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
    // Called before anything is cleared or deleted, while both the item and its record can still
    // be read.
    ForgetDeletedTreeItem(item, data);
    // This and the next three tests drop the form's pointers to the item; one left standing would
    // be used after the item is gone. A further member that remembers a tree item needs the same
    // test here.
    if (item == LastInsertedSeriesItem) {
        LastInsertedSeriesItem = nullptr;
    }
    if (item == CurrentStudyItem) {
        CurrentStudyItem = nullptr;
    }
    if (item == StudyToReopen) {
        StudyToReopen = nullptr;
    }
    if (item == MammographyStudyItem) {
        MammographyStudyItem = nullptr;
    }
    // The item lets go of the record before the delete, so it never points to freed memory, and a
    // second call finds null and deletes nothing.
    item->Data = nullptr;
    if (data != nullptr) {
        // The row is the record's own copy, made when the item was created, and is deleted here.
        // The pointer is then cleared so that the record holds no freed row while it is itself
        // destroyed.
        delete data->GetDataset();
        data->SetDataset(nullptr);
        delete data;
    }
}

// Lookups between the viewer windows and the study trees, and the monitor
// layout the study loaders apply next to them.

#include "TNEWDATAFORM.h"
#include "MonitorLayoutEngines.h"

#include "IQVDataset.h"
#include "ImageStoreRecords.h"
#include "MonitorLayoutCalls.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"

namespace {

// The record the series in the slot was opened from. The store forgets it
// when the tree item goes, so a series that outlived its item has none.
TItemData* SeriesRecordOfSlot(TNEWDATAFORM& form, int32_t slot)
{
    if (!form.IsSeriesLoaded(slot) || form.Context.Store == nullptr)
        return nullptr;
    SerieBilder* series = form.Context.Store->HasSerieBilder(slot);
    return series != nullptr ? series->ItemData : nullptr;
}

} // namespace

TElTreeItem* TNEWDATAFORM::FindSeriesTreeItem(TElTree* tree, int32_t slot)
{
    if (tree == nullptr)
        return nullptr;
    TItemData* wanted = SeriesRecordOfSlot(*this, slot);
    if (wanted == nullptr)
        return nullptr;
    IQVDataset* row = wanted->GetDataset();
    for (TElTreeItem* item = tree->Items().GetFirstNode(); item != nullptr; item = item->GetNext()) {
        auto* data = static_cast<TItemData*>(item->Data);
        if (data == nullptr) {
            QV_LOG(QV_LOG_ERROR, "Invalid TreeItem. Data Tag empty.");
            return nullptr;
        }
        if (data->GetDataset() == nullptr) {
            QV_LOG(QV_LOG_ERROR, "Invalid TreeItem. No Dicom Dataset in Tag.");
            return nullptr;
        }
        if (data->GetDataset() == row && item->Level() == 2)
            return item;
    }
    return nullptr;
}

TElTreeItem* TNEWDATAFORM::FindSeriesItemInNavigator(int32_t slot)
{
    // The patient tree as the form reaches it (the navigation window's by
    // default).
    if (TElTreeItem* item = FindSeriesTreeItem(NavigatorTreeCall ? NavigatorTreeCall() : nullptr, slot))
        return item;
    TElPageControl* pages = NavigationForm != nullptr ? NavigationForm->ElPageControl1 : nullptr;
    for (int32_t i = 2; pages != nullptr && i < pages->PageCount(); ++i) {
        TOpticalDriveData* record = TNavigationForm::PageRecord(pages->Pages(i));
        if (record == nullptr)
            continue;
        if (TElTreeItem* item = FindSeriesTreeItem(record->Tree, slot))
            return item;
    }
    return nullptr;
}

TElTreeItem* TNEWDATAFORM::FindTreeItemOfViewport(TFORM_MAIN* window)
{
    if (window == nullptr || NavigationForm == nullptr || NavigationForm->ElTree1 == nullptr)
        return nullptr;
    TItemData* wanted = SeriesRecordOfSlot(*this, window->SeriesSlot);
    if (wanted == nullptr)
        return nullptr;
    for (TElTreeItem* item = NavigationForm->ElTree1->Items().GetFirstNode(); item != nullptr;
         item = item->GetNext()) {
        if (item->Data == wanted)
            return item;
    }
    return nullptr;
}

TElTreeItem* TNEWDATAFORM::FindScoutSeriesItem(TElTreeItem* seriesItem)
{
    if (seriesItem == nullptr || seriesItem->Parent() == nullptr)
        return nullptr;
    for (TElTreeItem* child = seriesItem->Parent()->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        if (IsScoutItem(static_cast<TItemData*>(child->Data)))
            return child;
    }
    return nullptr;
}

void TNEWDATAFORM::SetLayoutOnMonitors(int32_t layout, int32_t monitor)
{
    if (monitor == -1) {
        // A raised re-layout flag holds for every monitor; each monitor's
        // layout uses it up.
        const bool force = ForceLayout;
        for (int32_t m = 0; m < MonitorCount; ++m) {
            ForceLayout = force;
            Layouts->SetMonitorLayout(m, layout);
        }
    } else if (monitor < MonitorCount) {
        // Another negative number is the monitor of the selected viewport.
        Layouts->SetMonitorLayout(monitor, layout);
    } else {
        ForceLayout = false;
        return;
    }
    ForceLayout = false;
    QV_LOG(QV_LOG_INFO, "Layout " << layout << " set on "
                                  << (monitor == -1  ? std::string("every monitor")
                                      : monitor >= 0 ? "monitor " + std::to_string(monitor + 1)
                                                     : std::string("the selected viewport's monitor")));
}

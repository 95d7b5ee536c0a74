// The series number a series the program makes itself gets: the lowest from
// 8001 that no series of the same study carries, in the navigator tree or in
// a viewer window.

#include "NextFreeSeriesNumber.h"

#include "StudyQueryCalls.h"

#include "ControllerGlobals.h"
#include "MonitorLayouts.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "ViewerTableWalk.h"

namespace {

constexpr int32_t FirstDerivedSeriesNumber = 8001;

TQVString studyUidOf(IQVDataset* row)
{
    return row != nullptr ? row->getElementValue(QVTagAddress(0x0020, 0x000D, 0)) : TQVString();
}

int32_t seriesNumberOf(IQVDataset* row)
{
    return row != nullptr ? QVAtoi(row->getElementValue(QVTagAddress(0x0020, 0x0011, 0))) : 0;
}

// Whether a series row under a study item of the UID carries the number.
bool treeCarries(TElTree* tree, const TQVString& uid, int32_t number)
{
    if (tree == nullptr)
        return false;
    for (TElTreeItem* item = tree->Items().GetFirstNode(); item != nullptr; item = item->GetNext()) {
        auto* data = static_cast<TItemData*>(item->Data);
        if (data == nullptr || !data->IsStudy() || studyUidOf(data->GetDataset()) != uid)
            continue;
        for (int32_t c = 0; c < item->Count(); ++c) {
            auto* child = static_cast<TItemData*>(item->Child(c)->Data);
            // A child without data (a placeholder) carries no number; the
            // series after it still count.
            if (child != nullptr && seriesNumberOf(child->GetDataset()) == number)
                return true;
        }
    }
    return false;
}

// Whether a visible viewer shows a series of the study with the number.
bool viewerShows(const ViewerTable& viewers, const TQVString& uid, int32_t number)
{
    for (TFORM_MAIN* viewer : ViewersInUse(viewers)) {
        TDataMan* store = ViewerVisible(viewer) ? viewer->Store() : nullptr;
        if (store == nullptr)
            continue;
        const int32_t slot = viewer->SeriesSlot;
        if (!store->IsSeriesLoaded(slot) || !store->IsImageLoaded(slot, 1))
            continue;
        const DataChange* first = store->HasDataChange(slot, 1);
        IQVDataset* row = first != nullptr ? first->ServerDataset.get() : nullptr;
        if (row != nullptr && studyUidOf(row) == uid && seriesNumberOf(row) == number)
            return true;
    }
    return false;
}

} // namespace

int32_t NextFreeSeriesNumber(const ViewerTable& viewers, IQVDataset* row)
{
    int32_t number = FirstDerivedSeriesNumber;
    // Without a database the tree and the viewers still show the series in
    // use: the views of one reconstruction must not share a number.
    const TQVString uid = studyUidOf(row);
    if (uid.empty())
        return number;
    TElTree* tree = studyquery::NavigatorTree();
    // Each hit starts the search again with the next number, so a number
    // found free is free in the tree and in every viewer.
    while (treeCarries(tree, uid, number) || viewerShows(viewers, uid, number))
        ++number;
    return number;
}

// New series items under a study item: the record over a copy of the row,
// the hint, the row height and the thumbnail (asked of the server in
// database mode; a local one is read when its row is drawn). Image-range rows
// (the scout part of a series) of one query merge into one item.

#include "IQVDataset.h"
#include "LayoutMetrics.h"
#include "QVIODServer.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "StudyTreeInternal.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"

#include <memory>

namespace {

// What the creators read of a series row.
struct SeriesRowValues
{
    TQVString hint;
    int32_t imageStart = 0;
    int32_t imageTotal = 0;
    TQVString thumbnailPath;
    TQVString serverName;
};

SeriesRowValues ReadSeriesRow(TNEWDATAFORM& form, IQVDataset* row)
{
    SeriesRowValues v;
    TQVString description = rowvalues::Text(row, 0x0008, 0x103E);
    description.replaceAll("_", " ");
    v.hint = form.RemoveDoubleBlanks(description);
    v.imageStart = rowvalues::Int(row, 0x9911, 0x10AC);
    v.imageTotal = rowvalues::Int(row, 0x9911, 0x10AD);
    v.thumbnailPath = rowvalues::Text(row, 0x9911, 0x10B0);
    v.serverName = rowvalues::Text(row, 0x9917, 0x1052);
    return v;
}

// The shared steps of a new series item; `configure` sets the record's
// values before the item shows it.
TElTreeItem* AddSeriesItem(TNEWDATAFORM& form, IQVDataset* row, TElTree* tree, TElTreeItem* studyItem,
                           const SeriesRowValues& values, bool imageRange)
{
    TItemData* study = studytree::RecordOf(studyItem);
    auto record = std::make_unique<TItemData>(rowvalues::Copy(row).release());
    record->SetSeries(1);
    record->SetImageStart(values.imageStart);
    record->SetImageTotal(values.imageTotal);
    record->SetHasImageRange(imageRange ? 1 : 0);
    record->SetServerName(values.serverName);
    record->SetNavigatorItem(studytree::IsNavigatorTree(form.NavigatorTreeCall, tree) ? 1 : 0);
    record->SetMammo(study != nullptr ? study->IsMammo() : 0);

    TElTreeItem* item = tree->Items().AddChild(studyItem, BlankItemCaption);
    TItemData* data = record.release();
    item->Data = data;
    item->SetHint(values.hint);
    item->SetOwnerHeight(false);
    item->SetHeight(NaviRowHeight);
    data->SetThumbnailPath(values.thumbnailPath);
    item->AddStyle();

    if (UseDatabase) {
        QVIODServer* server = form.GetIODServer("DATA", study != nullptr ? study->GetServerName() : TQVString());
        if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr) {
            return item;
        }
        if (!data->IsThumbnailRequested() && EarlyThumbLoad) {
            if (server->dataConnection->getFile(data->GetThumbnailPath(), false) == nullptr) {
                server->controlConnection->addFile(data->GetThumbnailPath());
                data->SetThumbnailRequested(1);
            }
        }
    }
    // A local picture is read when its row is first drawn (the tree's row
    // drawing reads it then), not here: a folder of 20,000 series read from
    // its index had every picture loaded on the window's thread, 45 KB each,
    // before its first image showed, though only a screenful is ever seen
    // at once.
    item->RedrawItem(true);
    return item;
}

} // namespace

TElTreeItem* TNEWDATAFORM::FindImageRangeSeriesItem(TElTreeItem* studyItem)
{
    if (studyItem == nullptr) {
        return nullptr;
    }
    for (TElTreeItem* child = studyItem->GetFirstChild(); child; child = child->GetNextSibling()) {
        TItemData* data = studytree::RecordOf(child);
        if (data != nullptr && data->HasImageRange()) {
            return child;
        }
    }
    return nullptr;
}

TElTreeItem* TNEWDATAFORM::CreateImageRangeSeriesItem(IQVDataset* row, TElTree* tree, TInsertOptions*,
                                                      TElTreeItem* studyItem)
{
    if (tree == nullptr || studyItem == nullptr) {
        return nullptr;
    }
    const SeriesRowValues values = ReadSeriesRow(*this, row);

    if (TElTreeItem* existing = FindImageRangeSeriesItem(studyItem)) {
        TItemData* data = studytree::RecordOf(existing);
        if (data->GetDataset() == nullptr ||
            rowvalues::Text(data->GetDataset(), 0x9913, 0x1058) != rowvalues::Text(row, 0x9913, 0x1058)) {
            return nullptr; // the scout part of a later query: dropped
        }
        const int32_t sum = GetItemImageCount(data) + values.imageStart;
        data->SetImageStart(sum);
        data->SetImageTotal(sum);
        data->SetServerName(values.serverName);
        existing->RedrawItem(true);
        return existing;
    }

    if (TItemData* study = studytree::RecordOf(studyItem)) {
        study->SetServerName(values.serverName);
    }
    return AddSeriesItem(*this, row, tree, studyItem, values, true);
}

TElTreeItem* TNEWDATAFORM::CreatePlainSeriesItem(IQVDataset* row, TElTree* tree, TInsertOptions*,
                                                 TElTreeItem* studyItem)
{
    if (tree == nullptr || studyItem == nullptr) {
        return nullptr;
    }
    SeriesRowValues values = ReadSeriesRow(*this, row);
    if (UsesSOPInstanceAsSeries(row)) {
        // Every image is a series of its own; a thumbnail of the whole
        // series does not fit it.
        if (values.imageTotal > 1) {
            rowvalues::Put(row, 0x9911, 0x10B0, "");
        }
        values.imageStart = 0;
        values.imageTotal = 1;
    }
    return AddSeriesItem(*this, row, tree, studyItem, values, false);
}

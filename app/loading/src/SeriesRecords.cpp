// The store half of loading a series: the slot's records for the images of
// the loader's SelectedList, the rows of the image query copied into them,
// the file references in list order, and the archive requests of a series
// from the navigator's patient tree.

#include "SeriesLoader.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "PacedCall.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "RowDatasetCopy.h"
#include "SeriesLoadState.h"
#include "TDataMan.h"
#include "TItemData.h"

#include <algorithm>
#include <set>

namespace {

// Row i of the list, null past its end: handlers that run while the records
// are made may refill the list.
const SeriesImageRow* rowAt(const SeriesImageRows& rows, int32_t i)
{
    return i >= 0 && static_cast<size_t>(i) < rows.size() ? &rows[static_cast<size_t>(i)] : nullptr;
}

// The file reference of row i, empty past the list's end.
TQVString fileAt(const SeriesImageRows& rows, int32_t i)
{
    const SeriesImageRow* row = rowAt(rows, i);
    return row != nullptr ? row->File : TQVString();
}

// The file references of the first `count` rows; a reference that does not
// fit the store's file record is refused (an empty name) with an ERROR line.
std::vector<TQVString> fileReferences(const SeriesImageRows& rows, int32_t count)
{
    std::vector<TQVString> names(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const TQVString name = fileAt(rows, i);
        if (name.size() >= tagDATA::SIZE) {
            QV_LOG(QV_LOG_ERROR, "LoadSerie: file reference of image " << (i + 1) << " refused (" << name.size()
                                                                        << " characters, at most "
                                                                        << (tagDATA::SIZE - 1) << ")");
            continue;
        }
        names[static_cast<size_t>(i)] = name;
    }
    return names;
}

// The file names of the slot's images whose file was requested from the
// archive and has not arrived (no object yet).
std::set<TQVString> awaitedRequests(TDataMan& store, int32_t series)
{
    std::set<TQVString> names;
    const SerieBilder* record = store.HasSerieBilder(series);
    if (record == nullptr)
        return names;
    const int32_t count = std::min(record->ImageCount, MAX_IMAGE_NUMBER);
    for (int32_t image = 1; image <= count; ++image) {
        const DataChange* change = store.HasDataChange(series, image);
        if (change != nullptr && change->Requested && store.PeekHDO(series, image) == nullptr)
            names.insert(TQVString(std::string(store.GetDATA(series, image)->Name())));
    }
    names.erase(TQVString());
    return names;
}

} // namespace

bool SeriesLoader::GetStructMem(int32_t series, int32_t count, const std::function<void()>& betweenImages)
{
    QV_LOG(QV_LOG_DEBUG, "GetStructMem (id: " << series << " count:" << count << ")");
    bool made = false;
    GuardedCall("GetStructMem", [&] {
        if (m_store == nullptr) {
            QV_LOG(QV_LOG_ERROR, "GetStructMem: no image store");
            return;
        }
        if (series < 0 || series >= NO_SERIES_SLOT) {
            QV_LOG(QV_LOG_ERROR, "GetStructMem: no series slot " << series);
            return;
        }
        made = m_store->AllocSeries(series, std::clamp(count, 0, MAX_IMAGE_NUMBER), betweenImages);
    });
    return made;
}

std::unique_ptr<SeriesLoadState> SeriesLoader::MakeSerieRecords(int32_t series, TElTreeItem* treeItem,
                                                                 TItemData* itemData, QVIODServer& server)
{
    TDataMan* dataMan = store("LoadSerie");
    if (dataMan == nullptr)
        return nullptr;
    const SeriesImageRows& items = SelectedList;
    const int32_t listed = static_cast<int32_t>(items.size());
    // The store numbers images 1..4998; rows beyond that are not loaded.
    const int32_t count = std::min(listed, MAX_IMAGE_NUMBER);
    if (listed > count)
        QV_LOG(QV_LOG_WARN, "LoadSerie: the series lists " << listed << " images, only the first " << count
                                                           << " are loaded");

    // Requests still awaited for files of the slot's earlier load stay
    // awaited: making the records anew must not ask for them twice.
    const std::set<TQVString> awaited = awaitedRequests(*dataMan, series);
    // The records of thousands of images take long enough to make that the
    // windows answer meanwhile; a handler that released the slot then ends
    // the load.
    PacedCall messages([this] { processMessages(); });
    if (!GetStructMem(series, count, [&messages] { messages.Tick(); }))
        return nullptr;
    SerieBilder* record = dataMan->HasSerieBilder(series);
    if (record == nullptr)
        return nullptr;
    record->ItemData = itemData;
    record->TreeItem = treeItem;
    record->EdgeEnhancement = false;
    record->EdgeDivisor = 12;
    record->EdgeStrength = 1;
    record->IsReconstructed = false;
    record->SourceSeries = -1;
    record->SeriesKind = 0;
    record->MammoSide = 0;

    QV_LOG(QV_LOG_DEBUG, "LoadSerie (number of files: " << listed << ")");
    int32_t emptyNames = 0;
    for (int32_t i = 0; i < count && !StopFlag; ++i)
        if (fileAt(items, i).empty())
            ++emptyNames;
    QV_LOG(QV_LOG_DEBUG, "LoadSerie (empty filenames: " << emptyNames << ")");

    // Thousands of row copies take long enough that the windows answer
    // between them too.
    for (int32_t i = 0; i < count && !StopFlag; ++i) {
        if (messages.Tick() && dataMan->HasSerieBilder(series) != record) {
            QV_LOG(QV_LOG_WARN, "LoadSerie: serie " << series << " was released while its rows were copied");
            return nullptr;
        }
        record->ImageCount = i + 1;
        const SeriesImageRow* row = rowAt(items, i);
        IQVDataset* dataset = row != nullptr ? row->Dataset.get() : nullptr;
        dataMan->GetDataChange(series, i + 1)->ServerDataset = dataset != nullptr ? CopyRowDataset(dataset) : nullptr;
    }

    std::vector<TQVString> names = fileReferences(items, count);
    // Read now: handlers that run while messages are processed may refill the list.
    const bool scoutLinesAlways = count > 0 && rowAt(items, 0) != nullptr && rowAt(items, 0)->ScoutLines;
    for (int32_t i = 0; i < record->ImageCount; ++i)
        if (!names[static_cast<size_t>(i)].empty() && awaited.count(names[static_cast<size_t>(i)]) != 0)
            dataMan->GetDataChange(series, i + 1)->Requested = true;
    const bool navigator = itemData != nullptr && itemData->IsNavigatorItem() != 0;
    if (navigator && count > 0) {
        const int32_t requests = m_settings.LoadOnlyFirstImage ? 1 : record->ImageCount;
        for (int32_t i = 0; i < requests; ++i) {
            DataChange* change = dataMan->HasDataChange(series, i + 1);
            if (change == nullptr || change->Requested || names[static_cast<size_t>(i)].empty())
                continue;
            TQVString text;
            AppendExpectedSize(series, i + 1, names[static_cast<size_t>(i)], text);
            server.controlConnection->addFile(text);
            change->Requested = true;
        }
    }

    auto load = std::make_unique<SeriesLoadState>();
    load->series = series;
    load->treeItem = treeItem;
    load->navigator = navigator;
    load->scoutLinesAlways = scoutLinesAlways;
    load->count = count;
    load->names = std::move(names);
    return load;
}

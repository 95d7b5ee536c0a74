// Loading the series listed in the loader's SelectedList into a slot of the
// image store: the loader makes its records (with the rows of the image
// query, the file names and the archive requests) and reads each image step
// into the store (the first one, or all, with their file names and the
// display flags of the series); here the viewer window that shows the slot.

#include "ImageLoadHandlerSupport.h"
#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "HeapWarmUp.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "LogNames.h"
#include "NoFreeSeriesSlot.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "SeriesLoadState.h"
#include "SeriesLoader.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The series as the log names it: its number and description.
TQVString SeriesLogName(TItemData* data, const TElTreeItem* item)
{
    if (data == nullptr)
        return item != nullptr ? TQVString("\"" + item->Text() + "\"") : TQVString("a series without data");
    const TQVString number = data->GetSeriesNumber();
    const TQVString description = data->GetSeriesDescription();
    return "series " + (number.empty() ? TQVString("?") : number)
           + (description.empty() ? TQVString() : TQVString(" \"" + description + "\""));
}

// The viewport as the log names it: its number on its monitor, both from 1.
TQVString ViewportLogName(const ViewerTable& viewers, const TFORM_MAIN* viewer)
{
    if (viewer == nullptr)
        return "no viewport";
    const int32_t monitor = viewer->MonitorIndex;
    if (monitor >= 0 && static_cast<size_t>(monitor) < viewers.size()) {
        const auto& row = viewers[static_cast<size_t>(monitor)];
        const auto at = std::find(row.begin(), row.end(), viewer);
        if (at != row.end())
            return "viewport " + std::to_string(at - row.begin() + 1) + " of monitor " + std::to_string(monitor + 1);
    }
    return "a viewport outside the grid";
}

// Where a loaded series goes, as the log names it: a viewport; for the scout
// loaded beside a series (its companion slot), the series it is the scout
// of; otherwise no viewport.
TQVString LoadTargetLogName(const ProgramContext& context, const TFORM_MAIN* viewer, int32_t slot)
{
    if (viewer != nullptr)
        return "into " + ViewportLogName(context.Viewers, viewer);
    const int32_t owner = slot - COMPANION_SLOT_OFFSET;
    const TDataMan* store = context.Store;
    if (slot % 2 == COMPANION_SLOT_OFFSET && store != nullptr && store->HasSerieBilder(owner) != nullptr)
        return "as the scout of " + SeriesLogName(store->HasSerieBilder(owner), owner);
    return "into no viewport";
}

// What keeps the windows answering while a series loads.
void ProcessLoadMessages(TNEWDATAFORM& form)
{
    if (form.ProcessMessagesCall)
        form.ProcessMessagesCall();
    else if (Application != nullptr)
        Application->ProcessMessages();
}

// Loads the images of `load` from its next one up to (not including) index
// `end`: the loader's step reads each into the store (geometry, overlays,
// file name, the display flags of the series); here the viewer's first
// paint, scroll range and loading pie.
void LoadSerieImages(TNEWDATAFORM& form, SeriesLoadState& load, int32_t end)
{
    const int32_t series = load.series;
    const int32_t count = load.count;
    const bool loadAll = load.loadAll;
    const bool navigator = load.navigator;
    TElTreeItem* const treeItem = load.treeItem;
    SeriesLoader& loader = *form.Loader;
    const auto processMessages = [&form] { ProcessLoadMessages(form); };

    const SeriesLoader::SerieReadAhead readAhead(loader, load, end);
    for (int32_t i = load.next; i < end && !StopFlag; ++i) {
        load.next = i + 1;
        // Read at every image: the viewer may go while messages are processed.
        TFORM_MAIN* const window = load.window;
        const int32_t image = i + 1;
        const SerieImageRead read = loader.ReadSerieImage(load, i);
        if (read.released)
            break;
        SerieBilder* record = read.record;
        DataChange* change = read.change;

        // The display flags of the series.
        const auto setDisplayFlags = [&](bool firstImage) {
            if (loader.SetSerieDisplayFlags(*record, *change, series, firstImage) && window != nullptr)
                window->ScoutInsetShown = ScoutImageInImageNew;
        };
        if (treeItem != nullptr && !navigator) {
            setDisplayFlags(i == 0);
            if (form.IsMammoItem(record->ItemData)) {
                if (window != nullptr) {
                    window->SwitchButtonsOn = false;
                    window->ScoutInsetShown = false;
                    window->AlignSeriesImages();
                }
            } else if (window != nullptr) {
                window->SwitchButtonsOn = true;
            }
        }

        if (window != nullptr) {
            // A picture of what the viewer showed before (another series, or
            // an earlier series in this slot) must not answer for this one.
            if (i == 0)
                window->FreePaintDC();
            window->SeriesSlot = series;
            if (i == 0 || i == count - 1) {
                window->UpdateScrollRange();
                window->AlignSeriesImages();
            }
            if (loadAll && image % 10 == 0) {
                window->DrawLoadingPie();
                processMessages();
            }
        }

        if (image == 1 && load.scoutLinesAlways)
            if (SerieBilder* current = form.Context.Store->HasSerieBilder(series))
                current->ScoutLinesAlways = true;

        if (loadAll && window != nullptr && form.Context.Store->HasDataChange(series, image) != nullptr) {
            if (image == 1) {
                change->ActiveImage = true;
                LastActiveSeries = series;
                LastActiveImage = 1;
                if (navigator) {
                    window->LoadImage(series, 1);
                    record = form.Context.Store->HasSerieBilder(series);
                    change = form.Context.Store->HasDataChange(series, 1);
                    if (record != nullptr && change != nullptr)
                        setDisplayFlags(true);
                }
                window->RepaintTile(window->TileOfImage(1), 1);
            } else if (navigator) {
                window->LoadImage(series, image);
            }
            // The last image makes the window the selected viewport, also
            // when it is the first: a series of one image (a multi-frame
            // one) showed as selected and took the first wheel notch only
            // to select its viewport.
            if (image == count)
                form.ViewerGrid->SelectViewport(window, nullptr, true, true);
        }
        processMessages();
    }
}

} // namespace

void TNEWDATAFORM::LoadSerie(TForm* form, int32_t series, bool loadAll, TElTreeItem* treeItem)
{
    if (std::unique_ptr<SeriesLoadState> load = BeginSerieLoad(form, series, loadAll, treeItem))
        FinishSerieLoad(*load);
}

std::unique_ptr<SeriesLoadState> TNEWDATAFORM::BeginSerieLoad(TForm* form, int32_t series, bool loadAll,
                                                              TElTreeItem* treeItem)
{
    QV_LOG(QV_LOG_TRACE, "LoadSerie (serie:" << series << ")");
    if (series < 0 || series >= NO_SERIES_SLOT) {
        // 999 is what GetFreeSeriesSlot answers when every slot is taken.
        ShowNoFreeSeriesSlotMessage("LoadSerie: series not loaded, no free series slot (serie:" +
                                    std::to_string(series) + ")");
        return nullptr;
    }
    if (Context.Store == nullptr) {
        QV_LOG(QV_LOG_ERROR, "LoadSerie: no image store");
        return nullptr;
    }
    if (!LoadOnlyFirstImage)
        loadAll = true;

    TItemData* itemData = itemload::DataOf(treeItem);
    const TQVString serverName = itemData != nullptr ? itemData->GetServerName() : TQVString();
    QVIODServer* server = GetIODServer("DATA", serverName);
    if (server == nullptr || server->controlConnection == nullptr)
        return nullptr;

    TFORM_MAIN* window = dynamic_cast<TFORM_MAIN*>(form);
    if (window != nullptr && window->ScrollBar1 != nullptr)
        window->ScrollBar1->SetPosition(0);

    // Counted before the records are made: handlers that run meanwhile may
    // refill the list.
    const size_t listed = Loader->SelectedList.size();
    std::unique_ptr<SeriesLoadState> load = Loader->MakeSerieRecords(series, treeItem, itemData, *server);
    if (load == nullptr)
        return nullptr;
    QV_LOG(QV_LOG_INFO, "Series loaded: " << SeriesLogName(itemData, treeItem) << ", " << listed << " images, "
                                           << LoadTargetLogName(Context, window, series));
    load->window = window;
    load->loadAll = loadAll;
    LoadSerieImages(*this, *load, std::min(load->count, 1));
    return load;
}

void TNEWDATAFORM::FinishSerieLoad(SeriesLoadState& load)
{
    // A viewer that shows another series by now (placed there while the
    // load waited for its rest) is left to that series.
    if (load.window != nullptr && load.next > 0 && load.window->SeriesSlot != load.series)
        load.window = nullptr;
    LoadSerieImages(*this, load, load.count);
    if (load.next == load.count) {
        // The files' blocks and the read-ahead's workers are done with.
        ReturnFreeHeap();
        QV_LOG(QV_LOG_DEBUG, "Series read whole: " << load.count << " images in slot " << load.series);
    }
    if (load.loadAll && load.window != nullptr) {
        load.window->Loading = false;
        load.window->RepaintTiles(0, true);
    }
}

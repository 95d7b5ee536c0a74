// Bringing every image of the window's series into memory at once, instead
// of waiting until a tile paints it: the whole series (and the frames of the
// current image) for RequestAllImages, a scout series for
// RequestAndLoadAllImages.
//
// Both drivers keep the interface alive by processing window messages
// between steps. Anything may happen in there: the user loads another
// series into the window, presses stop, or a message handler calls a driver
// of the same window again. A nested call returns at once; after each round
// of messages the running driver looks at the window again and gives up when
// it shows another series or StopFlag is set, so that it never goes on
// loading into a slot that the user has replaced.

#include "TFORM_MAIN.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "OutputDebugString.h"
#include "PathParts.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TItemData.h"
#include "ViewerControllerCalls.h"
#include "WinTime.h"
#include "ViewerStoreAccess.h"

namespace {

// Marks the window's drivers as running for the life of the object.
class DriverRun
{
public:
    explicit DriverRun(bool& running) : m_running(running) { m_running = true; }
    ~DriverRun() { m_running = false; }
    DriverRun(const DriverRun&) = delete;
    DriverRun& operator=(const DriverRun&) = delete;

private:
    bool& m_running;
};

// The "DATA" server with both its connections, or null.
QVIODServer* connectedDataServer()
{
    QVIODServer* server = GetIODServer("DATA", "");
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return nullptr;
    return server;
}

TItemData* seriesItem(TDataMan* store, int32_t series)
{
    const SerieBilder* record = store->HasSerieBilder(series);
    return record != nullptr ? record->ItemData : nullptr;
}

int32_t seriesImageCount(TDataMan* store, int32_t series)
{
    const SerieBilder* record = store->HasSerieBilder(series);
    return record != nullptr ? record->ImageCount : 0;
}

// The image's change record when the image exists; never makes records.
bool inMemory(TDataMan* store, int32_t series, int32_t image)
{
    return store->PeekHDO(series, image) != nullptr;
}

TQVString fileNameOf(TDataMan* store, int32_t series, int32_t image)
{
    return std::string(store->GetDATA(series, image)->Name());
}

void pumpMessages()
{
    if (IViewerController* controller = ViewerController(); controller != nullptr && controller->ProcessMessages())
        return;
    if (Application != nullptr)
        Application->ProcessMessages();
}

// Queues the request for the whole image under the file name and marks the
// image requested.
void requestImage(TDataMan* store, IViewerImageLoading& loader, QVIODServer& server, int32_t series,
                  int32_t image, const TQVString& fileName)
{
    if (server.controlConnection == nullptr)
        return;
    TQVString id;
    loader.AppendExpectedSize(series, image, fileName, id);
    server.controlConnection->addFile(id);
    if (DataChange* change = LoadedDataChange(store, series, image))
        change->Requested = true;
}

} // namespace

bool TFORM_MAIN::LoadAllMessages(int32_t series)
{
    DrawLoadingPie();
    pumpMessages();
    return LoadAllGoesOn(series);
}

bool TFORM_MAIN::LoadAllGoesOn(int32_t series)
{
    if (SeriesSlot == series && !StopFlag)
        return true;
    QV_LOG(QV_LOG_INFO, "Loading all images of series " << series << " stopped ("
                                                         << (StopFlag ? "stop requested" : "other series shown")
                                                         << ")");
    Loading = false;
    return false;
}

void TFORM_MAIN::LoadAllRepaint()
{
    if (LoadAllRepaintCall)
        LoadAllRepaintCall();
    else
        RepaintTiles(0, true);
}

void TFORM_MAIN::RequestAllImages()
{
    IViewerImageLoading* loader = Context.Loader.get();
    if (LoadingAllImages || Store() == nullptr || loader == nullptr)
        return;
    DriverRun run(LoadingAllImages);
    const int32_t s = SeriesSlot;

    // A server with both connections and a series whose first image could
    // be shown.
    QVIODServer* server = connectedDataServer();
    if (server == nullptr || !Store()->IsSeriesLoaded(s))
        return;
    if (const DataChange* first = LoadedDataChange(Store(), s, 1); first != nullptr && first->bInvalidFile)
        return;

    // The loading pie shows from here on.
    const TItemData* item = seriesItem(Store(), s);
    const bool navigator = item != nullptr && item->IsNavigatorItem();
    Loading = true;
    if (!LoadAllMessages(s))
        return;

    // The requests go out before the first image is loaded, so that the
    // server can send while the images are read.
    if (navigator) {
        for (int32_t i = 1; i <= seriesImageCount(Store(), s); ++i) {
            DataChange* change = LoadedDataChange(Store(), s, i);
            if (change == nullptr || inMemory(Store(), s, i) || change->Requested)
                continue;
            const TQVString name = fileNameOf(Store(), s, i);
            // Only asks whether an object exists: the cache keeps it for the
            // image's own load below.
            if (loader->FindDecodedObject(name, true) != nullptr)
                continue;
            requestImage(Store(), *loader, *server, s, i, name);
        }
        const int32_t current = CurrentImage;
        if (const DataChange* change = LoadedDataChange(Store(), s, current);
            change != nullptr && change->FrameCount > 1) {
            const TQVString name = fileNameOf(Store(), s, current);
            const int32_t frames = change->FrameCount;
            for (int32_t j = 1; j <= frames - 1; ++j) {
                tagFrameDataEx* frame = Store()->GetFrameData(s, current, j);
                if (frame == nullptr || frame->FrameHDO != nullptr)
                    continue;
                TQVString id;
                loader->AppendFrameRange(s, current, j, name, id);
                // Asked without taking it: the frame's load takes it.
                const bool held = server->dataConnection != nullptr && server->dataConnection->getFile(id, false);
                if (!held) {
                    if (server->controlConnection == nullptr)
                        continue;
                    server->controlConnection->addFile(id);
                }
                frame->FrameRequested = true;
            }
        }
    }

    // Give the server a moment to start sending.
    OutputDebugStringA("Alles angefordert...");
    Sleep(100);

    // The images; the count is read again on every step, messages may
    // change it.
    for (int32_t k = 1; k <= seriesImageCount(Store(), s); ++k) {
        if (Store()->IsImageLoaded(s, k) && !inMemory(Store(), s, k)) {
            Loading = true;
            GuardedCall("LoadImage", [&] { LoadImage(s, k); });
            // A file awaited from the server lets messages in.
            if (!LoadAllGoesOn(s))
                return;
            Store()->OutsourceImage(s, k, 0);
        }
        if ((k == 2 || k % 10 == 0) && !LoadAllMessages(s))
            return;
    }

    // The frames of the current image; its records are read again on every
    // step, messages may release the image.
    const int32_t current = CurrentImage;
    if (const DataChange* change = LoadedDataChange(Store(), s, current);
        change != nullptr && change->FrameCount > 1) {
        for (int32_t l = 1;; ++l) {
            change = LoadedDataChange(Store(), s, current);
            if (change == nullptr || l > change->FrameCount - 1)
                break;
            const tagFrameDataEx* frame = Store()->GetFrameData(s, current, l);
            if (frame != nullptr && frame->FrameHDO == nullptr) {
                Loading = true;
                GuardedCall("LoadImageFinal", [&] { LoadImageFinal(s, current, l, false); });
                if (!LoadAllGoesOn(s))
                    return;
            }
            if (l % 2 == 0 && !LoadAllMessages(s))
                return;
        }
    }

    Loading = false;
    LoadAllRepaint();
}

void TFORM_MAIN::RequestAndLoadAllImages()
{
    IViewerImageLoading* loader = Context.Loader.get();
    if (LoadingAllImages || Store() == nullptr || loader == nullptr)
        return;
    DriverRun run(LoadingAllImages);
    const int32_t s = SeriesSlot;

    QVIODServer* server = connectedDataServer();
    const TItemData* item = seriesItem(Store(), s);
    if (server == nullptr || !Store()->IsSeriesLoaded(s) || item == nullptr || !item->HasImageRange())
        return;

    // A "#" name is held only by the server; other names are asked for
    // only while working offline.
    for (int32_t i = 1; i <= seriesImageCount(Store(), s); ++i) {
        const DataChange* change = LoadedDataChange(Store(), s, i);
        if (change == nullptr || inMemory(Store(), s, i) || change->Requested)
            continue;
        const TQVString name = fileNameOf(Store(), s, i);
        const TQVString last = ExtractLastPathPart(name);
        if (!last.empty() && last[0] == '#')
            requestImage(Store(), *loader, *server, s, i, last.substr(1));
        else if (NoDatabase)
            requestImage(Store(), *loader, *server, s, i, name);
    }

    bool loaded = false;
    for (int32_t j = 1; j <= seriesImageCount(Store(), s); ++j) {
        if (Store()->IsImageLoaded(s, j) && !inMemory(Store(), s, j)) {
            loaded = true;
            Loading = true;
            GuardedCall("LoadImage", [&] { LoadImage(s, j); });
            if (!LoadAllGoesOn(s))
                return;
            GuardedCall("LoadImageFinal", [&] { LoadImageFinal(s, j, 0, true); });
            if (!LoadAllGoesOn(s))
                return;
        }
        if ((j == 2 || j % 5 == 0) && !LoadAllMessages(s))
            return;
    }

    if (!loaded)
        return;
    Loading = false;
    LoadAllRepaint();
}

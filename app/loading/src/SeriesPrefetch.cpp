// Asking the archive ahead for the images and frames a viewer is about to
// show, while a series loads its first image alone.

#include "SeriesLoader.h"

#include "QVIODServer.h"
#include "TDataMan.h"
#include "TItemData.h"

#include <algorithm>
#include <string>

namespace {

// Asks the server for a request text: marked requested at once when the data
// connection already holds an answer under it, else queued on the control
// connection. False when it could not be asked for.
bool requestFile(QVIODServer& server, const TQVString& request)
{
    if (server.dataConnection != nullptr && server.dataConnection->getFile(request, false) != nullptr)
        return true;
    if (server.controlConnection == nullptr)
        return false;
    server.controlConnection->addFile(request);
    return true;
}

} // namespace

void SeriesLoader::PrefetchAround(int32_t series, int32_t image)
{
    if (!m_settings.PrefetchImages || m_settings.ItemOpening || !m_settings.LoadOnlyFirstImage ||
        m_store == nullptr || !m_store->IsSeriesLoaded(series))
        return;
    SerieBilder* record = m_store->HasSerieBilder(series);
    TItemData* item = record->ItemData;
    if (item == nullptr || !item->IsNavigatorItem() || !Calls.DataServer)
        return;
    QVIODServer* server = Calls.DataServer(item->GetServerName());
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return;

    const int32_t count = record->ImageCount;
    const int32_t window = std::max(0, m_settings.PrefetchImageCount);
    const int32_t length = image == 1 ? static_cast<int32_t>(1.5 * window) : window / 2;

    auto requestImage = [&](int32_t i) {
        DataChange* change = m_store->HasDataChange(series, i);
        if (change == nullptr || m_store->PeekHDO(series, i) != nullptr || change->Requested)
            return;
        const TQVString fileName(std::string(m_store->GetDATA(series, i)->Name()));
        TQVString request;
        AppendExpectedSize(series, i, fileName, request);
        if (requestFile(*server, request))
            change->Requested = true;
    };
    for (int32_t i = image; i < image + length && i >= 1 && i <= count; ++i)
        requestImage(i);
    for (int32_t i = image; i > image - length && i >= 2; --i)
        if (i <= count)
            requestImage(i);

    DataChange* change = m_store->HasDataChange(series, image);
    if (change == nullptr || change->FrameCount <= 1 || change->bInvalidFile)
        return;
    const TQVString fileName(std::string(m_store->GetDATA(series, image)->Name()));
    const int32_t current = change->CurrentFrame.load();
    const int32_t half = window / 2;
    // Up to the last frame: a two-frame image gets its second one too.
    for (int32_t f = current + 1; f < current + half && f < change->FrameCount; ++f) {
        TQVString request;
        AppendFrameRange(series, image, f, fileName, request);
        if (!requestFile(*server, request))
            continue;
        if (tagFrameDataEx* frame = m_store->GetFrameData(series, image, f))
            frame->FrameRequested = true;
    }
}

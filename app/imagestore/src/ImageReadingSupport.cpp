/*
 * Reads values out of row datasets, gets an image's object handle and polls a server for an
 * archive file. The dataset readers look the element up at each call and fall back to empty text
 * or the given default. The wait is a loop on the calling thread: ask, check for loss, sleep on
 * ResultEvent, then check the stop conditions and the time.
 */
#include "ImageReadingSupport.h"

#include "ControllerGlobals.h"
#include "IQVDataElement.h"
#include "QVIODServer.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "ServerGlobals.h"

#include <chrono>

namespace imagereading {

TQVString DatasetText(IQVDataset* dataset, uint16_t group, uint16_t element)
{
    if (dataset == nullptr)
        return {};
    const std::unique_ptr<IQVDataElement> found = dataset->getElement(QVTagAddress(group, element, 0));
    return found ? found->getString() : TQVString();
}

int32_t DatasetInt(IQVDataset* dataset, uint16_t group, uint16_t element, int32_t absent)
{
    if (dataset == nullptr)
        return absent;
    const std::unique_ptr<IQVDataElement> found = dataset->getElement(QVTagAddress(group, element, 0));
    return found ? QVAtoi(found->getString()) : absent;
}

HGLOBAL RealHandle(TDataMan& store, int32_t series, int32_t image)
{
    // Peeking first means GetHDO, which may bring an object back, runs only where the image has a
    // handle.
    if (store.PeekHDO(series, image) == nullptr)
        return nullptr;
    HGLOBAL handle = store.GetHDO(series, image);
    return IsRealHdo(handle) ? handle : nullptr;
}

WaitEnd AwaitArchiveAnswer(QVIODServer& server, const TQVString& request, int32_t limitMs,
                           const std::function<void()>& processMessages, HGLOBAL& answer,
                           const std::function<bool()>& stopped)
{
    CreateServerGlobals();
    const auto start = std::chrono::steady_clock::now();
    answer = nullptr;
    for (;;) {
        // Copied anew each round, so the connection outlives the round even if the server lets go
        // of it while messages run.
        std::shared_ptr<QVDataConnection> data = server.dataConnection;
        if (data == nullptr)
            return WaitEnd::ConnectionGone;
        answer = data->getFile(request, true);
        if (answer != nullptr)
            return WaitEnd::Answer;
        // Tested after the request, so an answer that did come wins over a lost connection.
        if (data->isLost())
            return WaitEnd::ConnectionLost;
        ResultEvent->wait(100);
        if (StopFlag)
            return WaitEnd::Stopped;
        if (processMessages)
            processMessages();
        if (stopped && stopped())
            return WaitEnd::Stopped;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Tested last: even a limit of 0 gets one request and one wait.
        if (waited >= limitMs)
            return WaitEnd::TimedOut;
    }
}

} // namespace imagereading

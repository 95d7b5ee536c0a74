#include "CorbaLinkStart.h"

#include "CallInBridge.h"
#include "QVLog.h"
#include "TCorbaConnectThread.h"

#include <exception>

void StartCorbaLink(const TImagingEntries& entries, std::unique_ptr<TCorbaConnectThread>& current,
                    std::unique_ptr<TCorbaConnectThread>& stopping)
{
    if (entries.initCorba == nullptr)
        return;
    // The thread asked to stop at the last start has had that start's time
    // to end; joined here, it is never freed while it still runs.
    if (stopping != nullptr) {
        stopping->WaitFor();
        stopping.reset();
    }
    if (current != nullptr) {
        if (current->Finished()) {
            current.reset();
        } else {
            current->Terminate();
            stopping = std::move(current);
        }
    }
    if (entries.shutdownCorba != nullptr) {
        try {
            entries.shutdownCorba();
        } catch (const std::exception& error) {
            QV_LOG(QV_LOG_ERROR, "Shutdown Corba exception: " << error.what());
        } catch (...) {
            // The library may throw anything; the new link is started all the same.
            QV_LOG(QV_LOG_ERROR, "Shutdown Corba exception");
        }
    }
    current = std::make_unique<TCorbaConnectThread>(entries.initCorba, CallInBridge, CallInBridge);
    current->Resume();
}

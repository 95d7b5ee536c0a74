#include "CallInBridge.h"
#include "QVLog.h"
#include "TCorbaConnectThread.h"
#include "TNEWDATAFORM.h"

#include <exception>

void TNEWDATAFORM::StartCorba()
{
    if (ImagingEntries.initCorba == nullptr)
        return;
    // The thread asked to stop at the last start has had that start's time
    // to end; joined here, it is never freed while it still runs.
    if (m_stoppingCorbaThread != nullptr) {
        m_stoppingCorbaThread->WaitFor();
        m_stoppingCorbaThread.reset();
    }
    if (m_corbaThread != nullptr) {
        if (m_corbaThread->Finished()) {
            m_corbaThread.reset();
        } else {
            m_corbaThread->Terminate();
            m_stoppingCorbaThread = std::move(m_corbaThread);
        }
    }
    if (ImagingEntries.shutdownCorba != nullptr) {
        try {
            ImagingEntries.shutdownCorba();
        } catch (const std::exception& error) {
            QV_LOG(QV_LOG_ERROR, "Shutdown Corba exception: " << error.what());
        } catch (...) {
            QV_LOG(QV_LOG_ERROR, "Shutdown Corba exception");
        }
    }
    m_corbaThread = std::make_unique<TCorbaConnectThread>(ImagingEntries.initCorba, CallInBridge, CallInBridge);
    m_corbaThread->Resume();
}

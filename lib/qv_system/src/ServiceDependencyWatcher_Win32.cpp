#include "ServiceDependencyWatcher_Win32.h"

#include "QVException.h"
#include "QVSystemFactory_Win32.h"
#include "QVSystemTool_Win32.h"

#include <loki/Singleton.h>

namespace {
const int32_t WatchStepMs = 10000;
}

ServiceDependencyWatcher_Win32::ServiceDependencyWatcher_Win32(IService* service) : m_service(service)
{
    m_event = Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createSystemEvent(true, -1, "");
    if (!m_event)
        throw QVSystemException(QVSystemToolHolder::Instance().getLastErrorText(), __FILE__, __LINE__);
}

ServiceDependencyWatcher_Win32::~ServiceDependencyWatcher_Win32()
{
    try {
        if (isRunning()) {
            requestStop();
            wake();
        }
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

void ServiceDependencyWatcher_Win32::wake()
{
    m_event->set();
}

int32_t ServiceDependencyWatcher_Win32::doRun()
{
    while (!isStopRequested())
        m_event->wait(WatchStepMs);
    return 0;
}

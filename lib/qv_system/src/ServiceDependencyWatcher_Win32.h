#pragma once
// The runnable that keeps a thread beside the service while it runs. It
// only waits, in steps of at most 10 s, until a stop is requested.

#include "BQVRunnable.h"
#include "IQVSystemEvent.h"

#include <memory>

class IService;

class ServiceDependencyWatcher_Win32 : public BQVRunnable
{
public:
    // QVSystemException when its event cannot be made.
    explicit ServiceDependencyWatcher_Win32(IService* service);
    // Requests a stop when it still runs.
    ~ServiceDependencyWatcher_Win32() override;

    // Ends a wait in progress, so a requested stop is seen at once.
    void wake();

protected:
    int32_t doRun() override;

private:
    IService* m_service;
    std::unique_ptr<IQVSystemEvent> m_event;
};

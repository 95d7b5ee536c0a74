#pragma once
// The one maker of every operating-system object: code above the platform
// layer names only these interfaces. Each operation makes a new object that
// belongs to the caller; a null result means none could be made.

#include "TQVString.h"

#include <cstdint>
#include <memory>

class BQVRunnable;
class IQVCriticalSection;
class IQVMultiSocket;
class IQVNamedPipe;
class IQVProcess;
class IQVSemaphore;
class IQVServerSocket;
class IQVSocket;
class IQVSystemEvent;
class IQVThread;
class IService;
class IServiceApplication;
class IServiceInstaller;
class IServiceRunner;

class IQVSystemFactory
{
public:
    virtual ~IQVSystemFactory() = default;
    // host: a dotted IPv4 address.
    virtual std::unique_ptr<IQVSocket> createSocket(const TQVString& host, int32_t port) = 0;
    virtual std::unique_ptr<IQVServerSocket> createServerSocket(int32_t port) = 0;
    // defaultTimeout: see IQVSystemEvent::wait; name: empty for an unnamed event.
    virtual std::unique_ptr<IQVSystemEvent> createSystemEvent(bool manualReset, int32_t defaultTimeout,
                                                              const TQVString& name) = 0;
    virtual std::unique_ptr<IQVMultiSocket> createMultiSocket() = 0;
    virtual std::unique_ptr<IQVCriticalSection> createCriticalSection() = 0;
    virtual std::unique_ptr<IQVNamedPipe> createNamedPipe(const TQVString& host, const TQVString& pipeName) = 0;
    // ownsRunnable: the thread deletes the runnable; selfDeleting: the thread
    // frees itself when its run ends (the caller then must not delete it and
    // releases the pointer).
    virtual std::unique_ptr<IQVThread> createThread(BQVRunnable* runnable, bool ownsRunnable, bool selfDeleting) = 0;
    virtual std::unique_ptr<IQVProcess> createProcess(const TQVString& program, bool noWindow,
                                                      const TQVString& arguments, uint16_t startOptions,
                                                      const TQVString& workingFolder) = 0;
    virtual std::unique_ptr<IQVSemaphore> createSemaphore(const TQVString& name, int32_t count) = 0;
    virtual std::unique_ptr<IServiceInstaller> createServiceInstaller() = 0;
    virtual std::unique_ptr<IService> createService(IServiceApplication* application) = 0;
    virtual std::unique_ptr<IServiceRunner> createServiceRunner(IService* service) = 0;
};

/*
 * Makes the system objects of this platform and hands them out as interfaces, so callers need not
 * know the concrete classes. Each call makes a new object that belongs to the caller through the
 * unique_ptr. Arguments go to the constructors unchecked, and whatever a constructor throws
 * reaches the caller.
 */
#include "QVSystemFactory_Win32.h"

#include "QVCriticalSection_Win32.h"
#include "QVMultiSocket_Win32.h"
#include "QVNamedPipe_Win32.h"
#include "QVProcess_Win32.h"
#include "QVSemaphore_Win32.h"
#include "QVServerSocket_Win32.h"
#include "QVSocket_Win32.h"
#include "QVSystemEvent_Win32.h"
#include "QVThread_Win32.h"
#include "ServiceInstaller_Win32.h"
#include "ServiceRunner_Win32.h"
#include "Service_Win32.h"

// A failed creation is not visible in the result: the object is returned all the same and throws
// when it is set or waited for.
std::unique_ptr<IQVSystemEvent> QVSystemFactory_Win32::createSystemEvent(bool manualReset, int32_t defaultTimeout,
                                                                         const TQVString& name)
{
    return std::make_unique<QVSystemEvent_Win32>(manualReset, defaultTimeout, name);
}

std::unique_ptr<IQVThread> QVSystemFactory_Win32::createThread(BQVRunnable* runnable, bool ownsRunnable,
                                                               bool selfDeleting)
{
    return std::make_unique<QVThread_Win32>(runnable, ownsRunnable, selfDeleting);
}

std::unique_ptr<IQVServerSocket> QVSystemFactory_Win32::createServerSocket(int32_t port)
{
    return std::make_unique<QVServerSocket_Win32>(port);
}

// The socket comes back unconnected; a failure to make it shows when connect() is called.
std::unique_ptr<IQVSocket> QVSystemFactory_Win32::createSocket(const TQVString& host, int32_t port)
{
    return std::make_unique<QVSocket_Win32>(host, port);
}

std::unique_ptr<IQVMultiSocket> QVSystemFactory_Win32::createMultiSocket()
{
    return std::make_unique<QVMultiSocket_Win32>();
}

std::unique_ptr<IQVCriticalSection> QVSystemFactory_Win32::createCriticalSection()
{
    return std::make_unique<QVCriticalSection_Win32>();
}

std::unique_ptr<IQVNamedPipe> QVSystemFactory_Win32::createNamedPipe(const TQVString& host,
                                                                     const TQVString& pipeName)
{
    return std::make_unique<QVNamedPipe_Win32>(host, pipeName);
}

std::unique_ptr<IQVProcess> QVSystemFactory_Win32::createProcess(const TQVString& program, bool noWindow,
                                                                 const TQVString& arguments,
                                                                 uint16_t startOptions,
                                                                 const TQVString& workingFolder)
{
    return std::make_unique<QVProcess_Win32>(program, noWindow, arguments, startOptions, workingFolder);
}

// The system tool's enterSemaphore makes its QVSemaphore_Win32 directly, so a change here does not
// reach it.
std::unique_ptr<IQVSemaphore> QVSystemFactory_Win32::createSemaphore(const TQVString& name, int32_t count)
{
    return std::make_unique<QVSemaphore_Win32>(name, count);
}

std::unique_ptr<IServiceInstaller> QVSystemFactory_Win32::createServiceInstaller()
{
    return std::make_unique<ServiceInstaller_Win32>();
}

// The factory passes the plain pointer on and neither keeps nor deletes the application.
std::unique_ptr<IService> QVSystemFactory_Win32::createService(IServiceApplication* application)
{
    return std::make_unique<Service_Win32>(application);
}

// Passing get() of what createService returned leaves the service with the caller's unique_ptr.
std::unique_ptr<IServiceRunner> QVSystemFactory_Win32::createServiceRunner(IService* service)
{
    return std::make_unique<ServiceRunner_Win32>(service);
}

#pragma once
// The system factory of this platform. The process reaches it only through
//     Loki::SingletonHolder<QVSystemFactory_Win32>::Instance()
// which makes it on first use and destroys it at process exit; it holds no
// state, so its operations may be called from any thread once it exists.

#include "IQVCriticalSection.h"
#include "IQVMultiSocket.h"
#include "IQVNamedPipe.h"
#include "IQVProcess.h"
#include "IQVSemaphore.h"
#include "IQVServerSocket.h"
#include "IQVSocket.h"
#include "IQVSystemEvent.h"
#include "IQVSystemFactory.h"
#include "IQVThread.h"
#include "IService.h"
#include "IServiceApplication.h"
#include "IServiceInstaller.h"
#include "IServiceRunner.h"

class QVSystemFactory_Win32 : public virtual IQVSystemFactory
{
public:
    QVSystemFactory_Win32() = default;
    ~QVSystemFactory_Win32() override = default;

    std::unique_ptr<IQVSystemEvent> createSystemEvent(bool manualReset, int32_t defaultTimeout,
                                                      const TQVString& name) override;
    std::unique_ptr<IQVThread> createThread(BQVRunnable* runnable, bool ownsRunnable, bool selfDeleting) override;
    std::unique_ptr<IQVServerSocket> createServerSocket(int32_t port) override;
    std::unique_ptr<IQVSocket> createSocket(const TQVString& host, int32_t port) override;
    std::unique_ptr<IQVMultiSocket> createMultiSocket() override;
    std::unique_ptr<IQVCriticalSection> createCriticalSection() override;
    std::unique_ptr<IQVNamedPipe> createNamedPipe(const TQVString& host, const TQVString& pipeName) override;
    std::unique_ptr<IQVProcess> createProcess(const TQVString& program, bool noWindow, const TQVString& arguments,
                                              uint16_t startOptions, const TQVString& workingFolder) override;
    std::unique_ptr<IQVSemaphore> createSemaphore(const TQVString& name, int32_t count) override;
    std::unique_ptr<IServiceInstaller> createServiceInstaller() override;
    std::unique_ptr<IService> createService(IServiceApplication* application) override;
    std::unique_ptr<IServiceRunner> createServiceRunner(IService* service) override;
};

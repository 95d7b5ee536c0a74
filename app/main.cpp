// Entry of the Devodir workstation. The process entry with its single-instance
// hand-over comes with the application shell; until then the program opens its
// log with a lock from the system factory and says what it is.
#include "QVLog.h"
#include "QVSystemFactory_Win32.h"

#include <loki/Singleton.h>

#include <cstdio>

int main()
{
    if (IsLogEnabled())
        OpenLog(Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createCriticalSection());
    QV_LOG(QV_LOG_INFO, "Devodir started");
    std::puts("Devodir: the workstation's windows are not built yet; see README.md.");
    return 0;
}

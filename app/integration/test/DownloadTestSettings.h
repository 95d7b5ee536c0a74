#pragma once
// The download thread's settings of the tests: the download library of the
// build, zuvor.ini's defaults, no proxy from anywhere.

#include "SettingsGlobals.h"
#include "TDcmDownLoadThread.h"

namespace downloadtest {

inline void UseBuildLibraryWithoutProxy(int32_t retries)
{
    TDcmDownLoadThread::LibraryFile = [] { return TQVString(QV_DOWNLOAD_LIBRARY); };
    UseIEProxy = false;
    UseProxyServer.clear();
    UseProxyPort = 0;
    UseProxyUser.clear();
    UseProxyPass.clear();
    ConnectionTimeout = 4000;
    RetryCount = retries;
}

} // namespace downloadtest

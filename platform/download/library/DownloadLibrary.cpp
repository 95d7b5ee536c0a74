// The ten entry points of libqv_download.so, the download library the
// program loads by full path and resolves by name.

#include "DownloadTransfer.h"
#include "QvDownload.h"

#include <string>

namespace {

std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void initializeQT(int, char**)
{
    qvdownload::initializeTransfers();
}

__attribute__((visibility("default"))) void SetStatusCallBack(DownloadStatusFunc callback)
{
    qvdownload::setStatusCallback(callback);
}

__attribute__((visibility("default"))) void SetProcCallBack(DownloadProgressFunc callback)
{
    qvdownload::setProgressCallback(callback);
}

// The first argument names the kind of proxy; only an HTTP proxy (0) exists.
__attribute__((visibility("default"))) void SetProxy(int, const char* host, int port, const char* user,
                                                     const char* password)
{
    qvdownload::setProxy(text(host), port, text(user), text(password));
}

__attribute__((visibility("default"))) void SetConnectionTimeout(int milliseconds)
{
    qvdownload::setConnectionTimeout(milliseconds);
}

__attribute__((visibility("default"))) void SetRetryCount(int count)
{
    qvdownload::setRetryCount(count);
}

__attribute__((visibility("default"))) void DownloadFile(const char* url, const char* path, int flag)
{
    qvdownload::downloadFile(text(url), text(path), flag);
}

// The third text is unused: every caller passes it empty.
__attribute__((visibility("default"))) void SetAuthentication(const char* user, const char* password, const char*)
{
    qvdownload::setAuthentication(text(user), text(password));
}

__attribute__((visibility("default"))) void SetFileSizeLimit(long long bytes)
{
    qvdownload::setFileSizeLimit(bytes);
}

__attribute__((visibility("default"))) void SetAbortFlag(const int* flag)
{
    qvdownload::setAbortFlag(flag);
}
}

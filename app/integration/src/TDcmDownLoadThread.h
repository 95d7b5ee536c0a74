#pragma once
// The download thread of the web portal and the cloud library, over the
// download library libqv_download.so that lies beside the program: synchronous
// call, index and single-file downloads, the proxy from the Internet settings,
// and the library's status and progress as posted command texts.

#include "QvDownload.h"
#include "TQVString.h"

#include <functional>
#include <mutex>

class TDcmDownLoadThread
{
public:
    // Loads the download library; with createSuspended the thread waits for
    // Start.
    explicit TDcmDownLoadThread(bool createSuspended);
    virtual ~TDcmDownLoadThread() = default;

    TDcmDownLoadThread(const TDcmDownLoadThread&) = delete;
    TDcmDownLoadThread& operator=(const TDcmDownLoadThread&) = delete;

    // Decides the proxy (in memory only), passes proxy, time-out and retries
    // to the library and keeps the base folder.
    void Configure(const TQVString& baseFolder);

    // The credentials of later transfers.
    void SetAuthentication(const TQVString& user, const TQVString& password, const TQVString& third);
    // Downloads the address into the file (an existing file is replaced);
    // true when the file exists afterwards.
    bool DownloadFile(const TQVString& address, const TQVString& file);
    // Downloads a call file or study index and reports it with "WEBF:"; asks
    // the portal to delete its copy when DeleteServerWebFile is set.
    void DownloadIndexFile(const TQVString& address, const TQVString& file, const TQVString& baseFolder);

    // The proxy of the Internet settings of the current user.
    static bool IsIEProxyEnabled();
    // 1 host, 2 port text, 3 user, 4 password; read anew on every call.
    static TQVString ReadIEProxySetting(int selector);
    static void SplitProxyServer(const TQVString& value, TQVString& host, TQVString& port);
    static void FindSchemeProxy(const TQVString& value, const TQVString& scheme, TQVString& host, TQVString& port);

    static TQVString UrlFileName(const TQVString& url);
    // The URL up to and including the separator before the portal's "files"
    // or "zuvor" folder, looked for behind the host; empty when there is none.
    static TQVString PortalBaseOfUrl(const TQVString& url);

    // Posts "zuvor:\\" + text to the controller form.
    static void PostCommandText(const TQVString& text);

    // Whether the library and its DownloadFile entry were found.
    static bool LibraryLoaded();

    // The library file the constructor loads: libqv_download.so in the
    // program's folder. Tests point it elsewhere.
    static inline std::function<TQVString()> LibraryFile;

protected:
    bool m_createSuspended = true;

private:
    TQVString m_baseFolder;
    std::mutex m_folderLock;
    std::mutex m_settingsLock;
    std::mutex m_downloadLock;
};

// The library's callbacks.
void DownloadStatusCallback(const char* text);
void DownloadProgressCallback(const DownloadProgressRecord* record);

#pragma once
// The download thread of the web portal and the cloud library, over the
// download library libqv_download.so that lies beside the program: synchronous
// call, index and single-file downloads, the study downloads of queued index
// files on the thread itself, the proxy from the Internet settings, and the
// library's status and progress as posted command texts.
//
// Locks: queue, folder, settings, cancel and download; no operation holds two.
// A wait of the GUI thread for the download lock serves Synchronize, so a
// synchronous download there never deadlocks with the progress report.

#include "QvDownload.h"
#include "TQVString.h"
#include "TThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class WinEvent;

class TDcmDownLoadThread : public TThread
{
public:
    // Loads the download library; with createSuspended the thread waits for
    // Start. `fileLimit` bounds a downloaded file whose answer names no length
    // (tests make it small).
    explicit TDcmDownLoadThread(bool createSuspended, long long fileLimit = DownloadFileLimit);
    // Asks the loop to end and waits for it (a thread never started ends
    // unrun).
    ~TDcmDownLoadThread() override;

    TDcmDownLoadThread(const TDcmDownLoadThread&) = delete;
    TDcmDownLoadThread& operator=(const TDcmDownLoadThread&) = delete;

    // Decides the proxy (in memory only), passes proxy, time-out, retries and
    // the file size limit to the library and keeps the base folder.
    void Configure(const TQVString& baseFolder);

    // The credentials of later transfers.
    void SetAuthentication(const TQVString& user, const TQVString& password, const TQVString& third);
    // Downloads the address into the file (an existing file is replaced);
    // true when the file exists afterwards.
    bool DownloadFile(const TQVString& address, const TQVString& file);
    // Downloads a call file or study index and reports it with "WEBF:"; asks
    // the portal to delete its copy when DeleteServerWebFile is set.
    void DownloadIndexFile(const TQVString& address, const TQVString& file, const TQVString& baseFolder);
    // The same on the thread, before the next study: the window goes on
    // answering however slowly the portal sends, the download panel shows
    // the library's progress, and Cancel ends the transfer under way.
    void QueueIndexDownload(const TQVString& address, const TQVString& file, const TQVString& baseFolder);

    // Resumes the thread when it is suspended.
    void Start();
    // Queues a study index file (one URL a line); the idle thread wakes.
    void QueueStudyIndex(const TQVString& path);
    // Stops the running study before its next file, and a queued index
    // download (QueueIndexDownload) at once.
    void Cancel();

    // The study folder name of a tick count: base 32 ("0"-"9", "a"-"v"),
    // most significant digit first, at most 8 characters.
    static TQVString NewStudyFolderName(uint32_t ticks);
    // The remaining-time text of an estimate in seconds ("59,50 sec",
    // "1,00 min", "2,00 hour" in a German locale); "??? sec" when it is not
    // above 0.
    static TQVString RemainingTimeText(float seconds);
    // hh:mm:ss of a duration; the hours grow beyond two digits.
    static TQVString DurationText(int64_t milliseconds);
    // The decimal sign of the progress texts' numbers ("###,##0.00" in the
    // locale the first instance captured), for their readers.
    static TQVString ProgressDecimalPoint();

    // The proxy of the Internet settings of the current user.
    static bool IsIEProxyEnabled();
    // 1 host, 2 port text, 3 user, 4 password; read anew on every call.
    static TQVString ReadIEProxySetting(int selector);
    static void SplitProxyServer(const TQVString& value, TQVString& host, TQVString& port);
    static void FindSchemeProxy(const TQVString& value, const TQVString& scheme, TQVString& host, TQVString& port);

    // The lines of a study index (Windows-1252, valid UTF-8 accepted; ended
    // by CR LF, LF or CR); false, with no lines, when it cannot be read.
    static bool ReadIndexLines(const TQVString& path, std::vector<TQVString>& lines);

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
    // Works off the index queue until termination is asked for.
    void Execute() override;

    bool m_createSuspended = true;

private:
    // A lock whose wait on the GUI thread keeps serving sent work.
    class DownloadLock
    {
    public:
        DownloadLock();
        ~DownloadLock();
        void lock();
        void unlock();

    private:
        std::unique_ptr<WinEvent> m_free;
    };

    // Downloads the file list into a new study folder; false when a file
    // failed. A stop ends it early with true.
    bool DownloadStudyFiles(TQVString& studyFolder);
    // Makes a new study folder below the base folder; empty when it cannot.
    TQVString MakeStudyFolder();
    // Reads the index file into the file list; false when it cannot be read.
    bool LoadStudyIndex(const TQVString& path);
    // A queued index download, which Cancel may end.
    struct IndexDownload
    {
        TQVString address;
        TQVString file;
        TQVString baseFolder;
    };
    void RunIndexDownload(const IndexDownload& call);
    // On the GUI thread: the progress texts of the snapshot.
    void ReportProgress();

    TQVString m_baseFolder;
    long long m_fileLimit = DownloadFileLimit;
    std::mutex m_folderLock;
    std::mutex m_settingsLock;
    DownloadLock m_downloadLock;

    std::mutex m_queueLock;
    std::condition_variable m_queueWake;
    std::deque<TQVString> m_indexQueue;
    std::deque<IndexDownload> m_indexDownloads;
    int32_t m_snapshotFile = 0;
    int32_t m_snapshotTotal = 0;
    int32_t m_snapshotQueued = 0;

    std::mutex m_cancelLock;
    bool m_cancel = false;
    // An index download is under way; Cancel then sets the library's abort
    // flag, which it reads on the thread (atomically: std::atomic_ref).
    bool m_indexTransfer = false;
    alignas(std::atomic_ref<int>::required_alignment) int m_abortTransfer = 0;

    // Download thread only.
    std::vector<TQVString> m_fileList;
    float m_lastFileTime = -1.0f;
    bool m_windowShown = false;
    bool m_failed = false;
};

// The process's instance for the portal and the self-update; null until
// StartPortalDownloadThread made it. Never freed.
extern TDcmDownLoadThread* PortalDownloadThread;
// Makes, configures with BaseDir and starts PortalDownloadThread when it is
// null; returns it.
TDcmDownLoadThread* StartPortalDownloadThread();

// The library's callbacks.
void DownloadStatusCallback(const char* text);
void DownloadProgressCallback(const DownloadProgressRecord* record);

#pragma once
// The cloud upload's thread object: it keeps the cloud library libOndrel.so
// up to date in the work folder from the download server, loads it, sets up
// the account and mapping of an e-mail address and uploads a queue of files
// on its own thread.
//
// One lock guards the queue, the uploaded list, total, progress, the stop
// flag and the e-mail address; it is never held across a call into the
// library's upload or a Synchronize. The thread suspends itself when its
// queue is done or stopped; StartUpload wakes it, also when it comes between
// the thread's look at the queue and its pause.

#include "CloudCalls.h"
#include "QvOndrel.h"
#include "TQVString.h"
#include "TThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class OndrelApi : public TThread
{
public:
    // Made suspended; updates and loads the library and sets ready and
    // CloudReady to the outcome. The callbacks reach the newest object.
    OndrelApi();
    // Ends the thread (a running upload is waited for).
    ~OndrelApi() override;

    OndrelApi(const OndrelApi&) = delete;
    OndrelApi& operator=(const OndrelApi&) = delete;

    // Library update and load, each once by the constructor.
    // True when the work folder holds a library the manifests agree on: the
    // server's manifest fetched, every changed file fetched with the
    // checksum the manifest gives it, and the manifest taken over.
    bool UpdateLibrary();
    // Copies libOndrel.so from the program folder when the work folder lacks
    // it (never overwriting); failures are ignored.
    void CopyLibraryFiles();
    // Opens the library (work folder, else program folder), resolves the
    // eleven entry points and sets up the service; true when it is ready.
    bool LoadLibrary();
    bool IsReady() const { return m_ready; }

    // The built-in password for "c01" to "c20" exactly; empty otherwise.
    static TQVString PasswordForCode(const TQVString& code);

    // GUI thread: account and mapping of the address; true when both are set.
    bool SetupAccount(const TQVString& email);
    TQVString GetEmail();
    TQVString GetPuk() const { return m_puk; }
    // True when the library says the account is activated, or the last
    // set-up found an existing account (no PUK).
    bool IsActivated(const TQVString& email);

    void AddToQueue(const TQVString& file);
    void AddUploaded(const TQVString& file);
    // total = queued + uploaded, stop flag cleared, the thread woken.
    void StartUpload();
    // Stop flag set, queue and uploaded list emptied; a running upload ends
    // on its own.
    void Stop();
    bool IsStopped();
    // Not started yet, or paused by itself.
    bool Suspended();

    int32_t GetTotalCount();
    int32_t GetQueueCount();
    // Upload thread: stores the percentage and shows it on the GUI thread.
    void SetProgress(int32_t percent);
    // Upload thread: true when the library stored the file.
    bool UploadFile(const TQVString& file);

    // The library's callbacks (given to setCallback): the progress of the
    // current file and a failure's text.
    void HandleProgress(int32_t percent);
    void HandleError(const char* text);
    // The last failure's text, cut before its details.
    TQVString LastError();

    // The window's operations; tests replace them.
    std::function<void(int32_t)> ShowProgressCall = ShowOndrelProgressValue;
    std::function<void(bool, bool)> ShowFinishedCall = ShowOndrelFinished;
    std::function<void(const TQVString&)> ShowErrorCall = ShowOndrelError;
    std::function<void(const TQVString&, const TQVString&)> SaveAccountCall = SaveOndrelAccount;
    std::function<void(const TQVString&, const TQVString&)> MarkUploadedCall = MarkOndrelUploaded;
    // Runs on the upload thread between its look at an empty queue and its
    // pause; tests use it. Empty: nothing.
    std::function<void()> BeforePauseCall;

    // The program folder (with its trailing "/"); tests point it elsewhere.
    // Empty: GetExeDir().
    static inline std::function<TQVString()> ProgramFolderCall;

protected:
    void Execute() override;

private:
    void Reset();
    // Waits until a StartUpload has come since `starts` was read, or the
    // object ends.
    void Pause(uint64_t starts);
    void SyncShowProgress();
    void SyncShowFinished();
    void SyncShowError();
    void SyncSaveAccount();
    TQVString programFolder() const;

    // Set on the GUI thread, read by the upload.
    std::atomic<int64_t> m_account{0};
    std::atomic<int64_t> m_mapping{0};
    TQVString m_puk;
    bool m_ready = false;

    std::mutex m_lock;
    std::condition_variable m_wake;
    TQVString m_email;
    std::vector<TQVString> m_uploaded;
    std::deque<TQVString> m_queue;
    int32_t m_total = 0;
    int32_t m_progress = 0;
    bool m_stop = false;
    TQVString m_lastError;
    // Counts StartUpload calls; the thread pauses until it changes.
    uint64_t m_starts = 0;
    bool m_paused = false;
    bool m_ending = false;

    // The process's argument vector for initializeQT.
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;

    OndrelEntries m_entries;
};

// The cloud library's work folder: TEMP + "/Devodir/Ondrel/", private to
// this user.
TQVString GetOndrelWorkDir();

// The library's callbacks: they reach the newest OndrelApi.
extern "C" void OnOndrelProgress(int percent);
extern "C" void OnOndrelError(const char* text);

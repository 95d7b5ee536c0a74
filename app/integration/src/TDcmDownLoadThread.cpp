/*
 * Fetches portal studies on a worker thread, through a download library opened at run time. Study
 * indexes and single index downloads come in through two queues; Execute() takes them out, runs
 * the transfers and reports their course as prefixed command texts. Separate locks cover the
 * queues with the progress snapshot, the stop flags, the base folder, the settings and the
 * transfers. The object must be built first, then configured and then started, as
 * StartPortalDownloadThread() does, so that proxy, timeout and limits are in place before the
 * first transfer.
 */
#include "TDcmDownLoadThread.h"

#include "Cp1252.h"
#include "FormatFloat.h"
#include "HubMessages.h"
#include "PortalAddress.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "QVStopWatch.h"
#include "SettingsGlobals.h"
#include "TRegistry.h"
#include "WinEvent.h"
#include "WinTime.h"

#include <QLocale>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace {

// The library's entry points, shared by every instance; each constructor
// writes the same values again. The library is never unloaded.
struct DownloadLibraryEntries
{
    DownloadFileEntry DownloadFile = nullptr;
    SetStatusCallBackEntry SetStatusCallBack = nullptr;
    SetProcCallBackEntry SetProcCallBack = nullptr;
    SetProxyEntry SetProxy = nullptr;
    SetConnectionTimeoutEntry SetConnectionTimeout = nullptr;
    SetRetryCountEntry SetRetryCount = nullptr;
    InitializeQTEntry initializeQT = nullptr;
    SetAuthenticationEntry SetAuthentication = nullptr;
    SetFileSizeLimitEntry SetFileSizeLimit = nullptr;
    SetAbortFlagEntry SetAbortFlag = nullptr;
};

DownloadLibraryEntries g_downloadEntries;

// The number format of the progress texts, taken when the first instance is
// built: the callbacks run on the transferring thread.
std::optional<QLocale>& downloadLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}

std::mutex& downloadLocaleLock()
{
    static std::mutex lock;
    return lock;
}

// Gives two decimals and grouped thousands: 1234.5 reads 1,234.50 under an English locale. The
// lock is held while the shared locale is in use. Before the first instance exists, the overload
// without a locale answers.
TQVString formatDownloadNumber(double value)
{
    std::lock_guard lock(downloadLocaleLock());
    if (downloadLocale())
        return FormatFloat("###,##0.00", value, *downloadLocale());
    return FormatFloat("###,##0.00", value);
}

const char* const InternetSettingsKey = "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INTERNET SETTINGS";

// The size is not looked at, so an empty file counts too. The download methods take this test, and
// not an answer of the library, as the sign that a transfer worked.
bool downloadedFileExists(const TQVString& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

void deleteFileIfExists(const TQVString& path)
{
    if (downloadedFileExists(path))
        ::unlink(path.c_str());
}

// Where the Internet settings have no key, the proxy variable of the
// environment answers.
TQVString environmentProxy()
{
    // The lower-case name wins; set but empty, it counts as unset and the upper-case name is
    // asked.
    const char* value = std::getenv("http_proxy");
    if (value == nullptr || *value == '\0')
        value = std::getenv("HTTP_PROXY");
    return value ? TQVString(value) : TQVString();
}

TQVString percentDecoded(const std::string& text)
{
    TQVString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be there: "%40" becomes "@", while "%zz" or a cut-off "%4" at the
        // end is copied as it stands. This also keeps std::stoi from throwing. The casts are
        // needed because isxdigit is undefined for negative char values.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The proxy variable's parts: 1 host, 2 port, 3 user, 4 password.
TQVString environmentProxyPart(int selector)
{
    std::string value = environmentProxy();
    const std::size_t scheme = value.find("://");
    if (scheme != std::string::npos)
        value = value.substr(scheme + 3);
    // Without a slash find() gives npos and substr() keeps the whole text; the cuts at a missing
    // colon below rely on the same.
    value = value.substr(0, value.find('/'));
    std::string user, password;
    const std::size_t at = value.rfind('@');
    if (at != std::string::npos) {
        const std::string info = value.substr(0, at);
        value = value.substr(at + 1);
        const std::size_t colon = info.find(':');
        user = info.substr(0, colon);
        if (colon != std::string::npos)
            password = info.substr(colon + 1);
    }
    const std::size_t colon = value.rfind(':');
    switch (selector) {
    case 1:
        return TQVString(value.substr(0, colon));
    case 2:
        return colon == std::string::npos ? TQVString() : TQVString(value.substr(colon + 1));
    case 3:
        // User and password are decoded only after the splitting, so an encoded ":" or "@" in them
        // is not taken for a separator.
        return percentDecoded(user);
    case 4:
        return percentDecoded(password);
    default:
        return TQVString();
    }
}

// An exception counts as no key, which sends the callers to the environment's proxy variable.
bool internetSettingsKeyExists()
{
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        return registry.KeyExists(InternetSettingsKey);
    } catch (...) {
        return false;
    }
}

// Tells a list by scheme, such as "http=a:80;ftp=b:21", from a plain "host:port"; case does not
// matter.
bool containsSchemeWord(const TQVString& value)
{
    TQVString lower;
    for (char c : value)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"ftp", "gop", "htt", "soc"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace

TDcmDownLoadThread* PortalDownloadThread = nullptr;

TDcmDownLoadThread* StartPortalDownloadThread()
{
    // The thread is made suspended so that Configure() can act before Execute() runs. Later calls
    // return the same object and do not configure it again.
    if (PortalDownloadThread == nullptr) {
        // Lives until the process ends: the loop never asks to stop.
        PortalDownloadThread = new TDcmDownLoadThread(true);
        PortalDownloadThread->Configure(BaseDir);
        PortalDownloadThread->Start();
    }
    return PortalDownloadThread;
}

TDcmDownLoadThread::DownloadLock::DownloadLock() : m_free(WinEvent::create(false))
{
    // Marks the lock as free, so that the first lock() goes through.
    m_free->set();
}

TDcmDownLoadThread::DownloadLock::~DownloadLock() = default;

// The names lock() and unlock() are what std::lock_guard needs. The lock is not recursive: a
// second lock() on the thread that holds it would wait without end.
void TDcmDownLoadThread::DownloadLock::lock()
{
    // An auto-reset event lets one waiter through; on the GUI thread the wait
    // serves sent work (Synchronize) meanwhile.
    m_free->wait(INFINITE);
}

void TDcmDownLoadThread::DownloadLock::unlock()
{
    m_free->set();
}

// Terminate() must come before m_cancelLock is taken. Then either this destructor finds an index
// transfer running and aborts it, or RunIndexDownload() takes the lock later and sees Terminated()
// itself. A study file under way is not aborted.
TDcmDownLoadThread::~TDcmDownLoadThread()
{
    Terminate();
    {
        // An index that trickles in would hold the end up for as long.
        std::lock_guard lock(m_cancelLock);
        if (m_indexTransfer)
            std::atomic_ref<int>(m_abortTransfer).store(1, std::memory_order_release);
    }
    {
        std::lock_guard lock(m_queueLock);
        // Notifying under the queue lock keeps the wake-up from falling between the worker's test
        // of Terminated() and its sleep.
        m_queueWake.notify_all();
    }
    EndThread();
}

TDcmDownLoadThread::TDcmDownLoadThread(bool createSuspended, long long fileLimit)
    : m_createSuspended(createSuspended), m_fileLimit(fileLimit)
{
    if (!createSuspended)
        Resume();
    {
        // Only the first instance stores the locale, so the number format stays the same for the
        // rest of the process.
        std::lock_guard lock(downloadLocaleLock());
        if (!downloadLocale())
            downloadLocale() = QLocale();
    }
    // LibraryFile, when set, names the library; otherwise it is expected in the program folder.
    const std::string file = LibraryFile ? std::string(LibraryFile()) : ProgramFolder() + "/libqv_download.so";
    DownloadLibraryEntries& e = g_downloadEntries;
    // RTLD_NOW resolves the library's functions here, so a missing one shows as a failed load and
    // not in the middle of a transfer.
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Cleared entries make LibraryLoaded() false and turn later library calls into no-ops,
        // since the callers test the pointer first.
        e = DownloadLibraryEntries();
        return;
    }
    // dlsym() gives null for a name the library lacks, so one entry can be missing while the
    // others work.
    e.DownloadFile = reinterpret_cast<DownloadFileEntry>(::dlsym(library, "DownloadFile"));
    e.SetStatusCallBack = reinterpret_cast<SetStatusCallBackEntry>(::dlsym(library, "SetStatusCallBack"));
    e.SetProcCallBack = reinterpret_cast<SetProcCallBackEntry>(::dlsym(library, "SetProcCallBack"));
    e.SetProxy = reinterpret_cast<SetProxyEntry>(::dlsym(library, "SetProxy"));
    e.SetConnectionTimeout = reinterpret_cast<SetConnectionTimeoutEntry>(::dlsym(library, "SetConnectionTimeout"));
    e.SetRetryCount = reinterpret_cast<SetRetryCountEntry>(::dlsym(library, "SetRetryCount"));
    e.initializeQT = reinterpret_cast<InitializeQTEntry>(::dlsym(library, "initializeQT"));
    e.SetAuthentication = reinterpret_cast<SetAuthenticationEntry>(::dlsym(library, "SetAuthentication"));
    e.SetFileSizeLimit = reinterpret_cast<SetFileSizeLimitEntry>(::dlsym(library, "SetFileSizeLimit"));
    e.SetAbortFlag = reinterpret_cast<SetAbortFlagEntry>(::dlsym(library, "SetAbortFlag"));
    if (e.initializeQT)
        e.initializeQT(0, nullptr);
    if (e.SetStatusCallBack)
        e.SetStatusCallBack(DownloadStatusCallback);
    if (e.SetProcCallBack)
        e.SetProcCallBack(DownloadProgressCallback);
}

void TDcmDownLoadThread::Start()
{
    // Only a suspended thread is resumed, so a repeated call changes nothing.
    if (Suspended())
        Resume();
}

// Only the path is queued. The worker reads the file later and then deletes it, so the caller must
// leave it in place until then.
void TDcmDownLoadThread::QueueStudyIndex(const TQVString& path)
{
    std::lock_guard lock(m_queueLock);
    m_indexQueue.push_back(path);
    m_queueWake.notify_all();
}

// These calls go ahead of queued studies, but one that arrives during a study waits until that
// study has ended.
void TDcmDownLoadThread::QueueIndexDownload(const TQVString& address, const TQVString& file,
                                            const TQVString& baseFolder)
{
    std::lock_guard lock(m_queueLock);
    m_indexDownloads.push_back(IndexDownload{address, file, baseFolder});
    m_queueWake.notify_all();
}

// The stop reaches the two kinds of work differently. An index transfer is broken off through the
// abort flag that the library reads; a study ends through m_cancel before its next file, so the
// file under way still runs to its end.
void TDcmDownLoadThread::Cancel()
{
    std::lock_guard lock(m_cancelLock);
    m_cancel = true;
    if (m_indexTransfer)
        std::atomic_ref<int>(m_abortTransfer).store(1, std::memory_order_release);
}

void TDcmDownLoadThread::RunIndexDownload(const IndexDownload& call)
{
    {
        std::lock_guard lock(m_cancelLock);
        // Drops a stop left over from earlier work. Both marks and the abort flag change under one
        // lock, so a Cancel() falls either wholly before this transfer or wholly into it.
        m_cancel = false;
        m_indexTransfer = true;
        std::atomic_ref<int>(m_abortTransfer).store(Terminated() ? 1 : 0, std::memory_order_release);
    }
    DownloadIndexFile(call.address, call.file, call.baseFolder);
    bool cancelled = false;
    {
        std::lock_guard lock(m_cancelLock);
        cancelled = m_cancel;
        m_cancel = false;
        m_indexTransfer = false;
        // Without the reset the same flag would also break off the transfers that follow on this
        // thread.
        std::atomic_ref<int>(m_abortTransfer).store(0, std::memory_order_release);
    }
    // A stop that came after the file arrived stopped nothing.
    if (cancelled && !downloadedFileExists(call.file)) {
        QV_LOG(QV_LOG_INFO, "Index download stopped: " << call.address);
        PostCommandText("DSTA:Download wurde abgebrochen");
    }
}

// Writes the tick count in base 32, putting each new digit in front: 1000 gives 8, then 31, so the
// name is "v8". The do loop makes 0 yield "0" instead of an empty name.
TQVString TDcmDownLoadThread::NewStudyFolderName(uint32_t ticks)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    TQVString name;
    do {
        name.insert(name.begin(), digits[ticks % 32]);
        ticks /= 32;
    } while (ticks != 0);
    // 32 bits are at most seven base-32 digits, well within the limit of 8.
    return TQVString(name.substr(0, 8));
}

// Uses the same captured locale as the numbers in the command texts, so that a reader can find
// their decimal point.
TQVString TDcmDownLoadThread::ProgressDecimalPoint()
{
    std::lock_guard lock(downloadLocaleLock());
    const QLocale locale = downloadLocale() ? *downloadLocale() : QLocale();
    return locale.decimalPoint().toStdString();
}

TQVString TDcmDownLoadThread::RemainingTimeText(float seconds)
{
    // The negated comparison also catches NaN, besides zero and negative values.
    if (!(seconds > 0.0f))
        return "??? sec";
    if (seconds < 60.0f)
        return formatDownloadNumber(seconds) + " sec";
    // 90 seconds read 1.50 min and 5400 seconds 1.50 hour, with the decimal sign of the locale.
    if (seconds < 3600.0f)
        return formatDownloadNumber(seconds * (1.0f / 60.0f)) + " min";
    return formatDownloadNumber(seconds * (1.0f / 3600.0f)) + " hour";
}

TQVString TDcmDownLoadThread::DurationText(int64_t milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    // 3725000 ms give 1 hour; the remainder 125000 gives 2 minutes and the remainder 5000 gives 5
    // seconds, so the text is "01:02:05". Hours do not wrap at 24.
    const int64_t hours = milliseconds / 3600000;
    const int64_t minutes = milliseconds % 3600000 / 60000;
    const int64_t seconds = milliseconds % 3600000 % 60000 / 1000;
    auto twoDigits = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return TQVString(twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds));
}

bool TDcmDownLoadThread::ReadIndexLines(const TQVString& path, std::vector<TQVString>& lines)
{
    // Emptied before the file is opened, so a failure leaves no entries of the previous study
    // behind.
    lines.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    // With an empty file this sets the fail bit of bytes and not of in, so an empty index reads as
    // a success without lines.
    bytes << in.rdbuf();
    if (in.bad())
        return false;
    // Windows-1252 lines (UTF-8 accepted), ended by CR LF, LF or CR.
    const TQVString text = Cp1252ToUtf8(bytes.str(), true);
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR with an LF after it counts as one line end. "a", CR LF, CR LF, "b" gives three
        // entries, the middle one empty.
        if (c == '\r' || c == '\n') {
            lines.emplace_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // Keeps a last line that has no line end; a text closed by a line break gains no extra entry.
    if (!line.empty())
        lines.emplace_back(line);
    return true;
}

bool TDcmDownLoadThread::LoadStudyIndex(const TQVString& path)
{
    return ReadIndexLines(path, m_fileList);
}

// Each pass of the loop does one thing: an index download, a study or an idle wait. After an index
// download the loop starts over, so the waiting ones are finished before a study is taken.
void TDcmDownLoadThread::Execute()
{
    // The library reads the flag on this thread's transfers.
    if (g_downloadEntries.SetAbortFlag)
        g_downloadEntries.SetAbortFlag(&m_abortTransfer);
    while (!Terminated()) {
        // A call or index the user waits for goes before the next study.
        std::optional<IndexDownload> call;
        {
            std::lock_guard lock(m_queueLock);
            if (!m_indexDownloads.empty()) {
                call = m_indexDownloads.front();
                m_indexDownloads.pop_front();
            }
        }
        if (call) {
            RunIndexDownload(*call);
            continue;
        }
        TQVString index;
        {
            std::lock_guard lock(m_queueLock);
            // The path is only copied here; the entry stays in the queue until its file has been
            // read and deleted.
            if (!m_indexQueue.empty())
                index = m_indexQueue.front();
        }
        if (index.empty()) {
            if (m_failed) {
                // Any failed study of the batch is reported, not only the last.
                PostCommandText("DSTA:Es konnten nicht alle Dateien runtergeladen werden !!!");
                PostCommandText("MESS:Es konnten nicht alle Dateien runtergeladen werden !!!");
                // No DOWN_HIDE is posted on this path. Clearing m_windowShown also keeps the next
                // idle pass from posting it, so the failure message can stay in view.
                m_failed = false;
                m_windowShown = false;
            } else if (m_windowShown) {
                PostCommandText("DOWN_HIDE");
                m_windowShown = false;
            }
            {
                std::unique_lock lock(m_queueLock);
                // The predicate is tested before sleeping, so work queued since the checks above
                // is not missed. The wait ends after 500 ms at the latest, and the loop then looks
                // at Terminated() again.
                m_queueWake.wait_for(lock, std::chrono::milliseconds(500), [this] {
                    return !m_indexQueue.empty() || !m_indexDownloads.empty() || Terminated();
                });
            }
            // A stop pressed while nothing ran would otherwise stop the next
            // study the user asks for.
            std::lock_guard lock(m_cancelLock);
            m_cancel = false;
            continue;
        }
        PostCommandText("DOWN_SHOW");
        m_windowShown = true;
        const bool readable = LoadStudyIndex(index);
        ::unlink(index.c_str());
        {
            std::lock_guard lock(m_queueLock);
            // Removed before the download starts, so the queue size in the progress reports leaves
            // out the current study.
            m_indexQueue.pop_front();
        }
        if (!readable) {
            QV_LOG(QV_LOG_ERROR, "Study index cannot be read: " << index);
            continue;
        }
        QVStopWatch watch;
        watch.start();
        const std::size_t count = m_fileList.size();
        // One file reads "1 Datei", three read "3 Dateien".
        PostCommandText("DSTA:Neue Untersuchung - " + std::to_string(count) + " Datei" + (count != 1 ? "en" : ""));
        TQVString studyFolder;
        if (!DownloadStudyFiles(studyFolder))
            m_failed = true;
        // measure() counts in microseconds, while DurationText() takes milliseconds.
        const int64_t milliseconds = watch.measure() / 1000;
        PostCommandText("DSTA:Download der Untersuchung beendet (Dauer: " + DurationText(milliseconds) + ") ");
        // Also posted after a stop or failed files, since the folder may hold the files that did
        // arrive.
        PostCommandText("PATH:" + studyFolder);
    }
}

TQVString TDcmDownLoadThread::MakeStudyFolder()
{
    std::lock_guard lock(m_folderLock);
    std::error_code error;
    // An error is not acted on here; mkdir() below then fails and the reason is logged there.
    std::filesystem::create_directories(std::string(m_baseFolder), error);
    // A name that is taken takes the next tick value: two studies started in
    // one millisecond must not mix their files.
    uint32_t ticks = static_cast<uint32_t>(GetTickCount());
    for (int attempt = 0; attempt < 1000; ++attempt, ++ticks) {
        const TQVString folder = m_baseFolder + "/" + NewStudyFolderName(ticks);
        // mkdir() tests and creates in one step, so two threads or processes cannot both get the
        // same name. Mode 0700 gives access to the owner alone.
        if (::mkdir(folder.c_str(), 0700) == 0)
            return folder;
        // Errors other than a taken name, such as a missing permission, would not go away with the
        // next name, so the search ends.
        if (errno != EEXIST) {
            QV_LOG(QV_LOG_ERROR, "Study folder cannot be made: " << folder << ": " << std::strerror(errno));
            return folder;
        }
    }
    return m_baseFolder + "/" + NewStudyFolderName(ticks);
}

namespace {

// The first name of the folder not used yet: the file name itself, else the
// name with "_2", "_3" ... before its extension.
TQVString FreeStudyFileName(const TQVString& folder, const TQVString& name, std::set<TQVString>& used)
{
    // A URL without a file name of its own (".." included) must not write
    // outside the study folder.
    const bool usable = !name.empty() && name != "." && name != "..";
    const std::filesystem::path plain(std::string(usable ? name : TQVString("download")));
    TQVString candidate = plain.string();
    // With "scan.dcm" taken, "scan_2.dcm" and then "scan_3.dcm" are tried. Both tests are needed:
    // used also knows names whose download failed and left no file on the disk.
    for (int n = 2; used.count(candidate) != 0 || downloadedFileExists(folder + "/" + candidate); ++n)
        candidate = plain.stem().string() + "_" + std::to_string(n) + plain.extension().string();
    used.insert(candidate);
    return candidate;
}

} // namespace

// Works through m_fileList in order and carries on after a failed file; the result is false when
// at least one did not arrive. A stop returns true, so that it is not reported as a failure.
bool TDcmDownLoadThread::DownloadStudyFiles(TQVString& studyFolder)
{
    bool success = true;
    studyFolder = MakeStudyFolder();
    m_lastFileTime = -1.0f;
    const int32_t total = static_cast<int32_t>(m_fileList.size());
    std::set<TQVString> used;
    for (int32_t i = 1; i <= total; ++i) {
        {
            std::lock_guard lock(m_queueLock);
            // The index counts from 1 and names the file about to start. The lock must be released
            // before Synchronize(), because ReportProgress() takes it too and would otherwise
            // never get it.
            m_snapshotFile = i;
            m_snapshotTotal = total;
            m_snapshotQueued = static_cast<int32_t>(m_indexQueue.size());
        }
        Synchronize([this] { ReportProgress(); });
        {
            std::lock_guard lock(m_cancelLock);
            if (m_cancel) {
                PostCommandText("DSTA:Download wurde abgebrochen");
                // Uses the stop up, so that it does not end the next study as well.
                m_cancel = false;
                return true;
            }
        }
        const uint32_t started = static_cast<uint32_t>(GetTickCount());
        const TQVString& url = m_fileList[static_cast<std::size_t>(i - 1)];
        // Two URLs of one study with the same file name keep both files.
        const TQVString file = studyFolder + "/" + FreeStudyFileName(studyFolder, UrlFileName(url), used);
        try {
            // Held for one file and not for the whole study, so another transfer can get its turn
            // in between. It is released before the handler pauses.
            std::lock_guard lock(m_downloadLock);
            if (g_downloadEntries.DownloadFile)
                g_downloadEntries.DownloadFile(url.c_str(), file.c_str(), 0);
        } catch (...) {
            success = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // Also catches failures that throw nothing, such as a library that is not loaded.
        if (!downloadedFileExists(file)) {
            // The library's status line said why (a file without end is cut
            // at the limit and named there).
            QV_LOG(QV_LOG_WARN, "Study file not downloaded: " << url);
            success = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 512 ms, so 0.512 seconds.
        m_lastFileTime = static_cast<float>(static_cast<uint32_t>(GetTickCount()) - started) * 0.001f;
    }
    {
        std::lock_guard lock(m_queueLock);
        // One past the last file, which ReportProgress() turns into 100 percent for a study with
        // files, while the file number shown is capped at the total.
        m_snapshotFile = total + 1;
        m_snapshotTotal = total;
        m_snapshotQueued = static_cast<int32_t>(m_indexQueue.size());
    }
    Synchronize([this] { ReportProgress(); });
    return success;
}

void TDcmDownLoadThread::ReportProgress()
{
    // The values are copied under the lock, so that the texts are posted without holding it.
    int32_t current = 0, total = 0, queued = 0;
    {
        std::lock_guard lock(m_queueLock);
        current = m_snapshotFile;
        total = m_snapshotTotal;
        queued = m_snapshotQueued;
    }
    const float estimate = static_cast<float>(total - current) * m_lastFileTime;
    PostCommandText("QUEU:" + std::to_string(queued));
    PostCommandText("TREM:" + (m_lastFileTime != -1.0f ? RemainingTimeText(estimate) : TQVString("??? sec")));
    // At file 3 of 4 two files are done, which gives 50 percent. Testing total first keeps an
    // empty index from dividing by zero.
    const double percent = total > 0 && current - 1 > 0 ? static_cast<double>(current - 1) / total * 100.0 : 0.0;
    PostCommandText("PREM:" + formatDownloadNumber(percent));
    const int32_t shown = current > total ? total : current;
    PostCommandText("F1o2:" + std::to_string(shown) + " von " + std::to_string(total));
}

bool TDcmDownLoadThread::LibraryLoaded()
{
    // Goes by this entry alone; the optional settings entries may still be missing.
    return g_downloadEntries.DownloadFile != nullptr;
}

void TDcmDownLoadThread::Configure(const TQVString& baseFolder)
{
    {
        std::lock_guard lock(m_settingsLock);
        // With UseIEProxy on, the system's settings overwrite the UseProxy values, and a disabled
        // proxy clears them. With it off, the values are passed on as they stand.
        if (UseIEProxy) {
            if (IsIEProxyEnabled()) {
                UseProxyServer = ReadIEProxySetting(1);
                const TQVString port = ReadIEProxySetting(2);
                char* end = nullptr;
                const long number = std::strtol(port.c_str(), &end, 10);
                // The port counts only if strtol() used up the whole text: "8080" gives 8080,
                // "80a" and an empty text give 0.
                UseProxyPort = (!port.empty() && end && *end == '\0') ? static_cast<int32_t>(number) : 0;
                UseProxyUser = ReadIEProxySetting(3);
                UseProxyPass = ReadIEProxySetting(4);
            } else {
                UseProxyServer.clear();
                UseProxyPort = 0;
                UseProxyUser.clear();
                UseProxyPass.clear();
            }
        }
        const DownloadLibraryEntries& e = g_downloadEntries;
        if (e.SetProxy) {
            // An empty server is passed on as well, so that a proxy set by an earlier call does
            // not stay in force.
            if (!UseProxyServer.empty())
                e.SetProxy(0, UseProxyServer.c_str(), UseProxyPort, UseProxyUser.c_str(), UseProxyPass.c_str());
            else
                e.SetProxy(0, "", 0, "", "");
        }
        if (e.SetConnectionTimeout)
            e.SetConnectionTimeout(ConnectionTimeout);
        if (e.SetRetryCount)
            e.SetRetryCount(RetryCount);
        if (e.SetFileSizeLimit)
            e.SetFileSizeLimit(m_fileLimit);
    }
    // A study already under way keeps its folder; the new base counts from the next
    // MakeStudyFolder().
    std::lock_guard lock(m_folderLock);
    m_baseFolder = baseFolder;
}

// Where the settings key exists, it alone decides. Only without it is the environment asked, and
// there a non-empty proxy variable means enabled. A registry error means no proxy.
bool TDcmDownLoadThread::IsIEProxyEnabled()
{
    if (!internetSettingsKeyExists())
        return !environmentProxy().empty();
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(InternetSettingsKey))
            return false;
        return registry.ReadInteger("PROXYENABLE") != 0;
    } catch (...) {
        return false;
    }
}

// The selectors are those of environmentProxyPart(): 1 host, 2 port, 3 user, 4 password. Other
// numbers and registry errors give an empty text.
TQVString TDcmDownLoadThread::ReadIEProxySetting(int selector)
{
    if (!internetSettingsKeyExists())
        return environmentProxyPart(selector);
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(InternetSettingsKey))
            return TQVString();
        const TQVString value = registry.ReadString("PROXYSERVER");
        if (value.empty())
            return TQVString();
        TQVString host, port;
        SplitProxyServer(value, host, port);
        const TQVString password = registry.ReadString("PROXYPASS");
        const TQVString user = registry.ReadString("PROXYUSER");
        registry.CloseKey();
        switch (selector) {
        case 1:
            return host;
        case 2:
            return port;
        case 3:
            return user;
        case 4:
            return password;
        default:
            return TQVString();
        }
    } catch (...) {
        return TQVString();
    }
}

// Host and port stay untouched when nothing fits, so callers pass them in empty. "proxy:8080" is
// cut at its first colon; a list by scheme goes through FindSchemeProxy().
void TDcmDownLoadThread::SplitProxyServer(const TQVString& value, TQVString& host, TQVString& port)
{
    if (containsSchemeWord(value)) {
        const TQVString list = value + ";";
        // The first scheme with both a host and a port wins, in this order and not in that of the
        // list.
        for (const char* scheme : {"http", "https", "socks"}) {
            TQVString h, p;
            FindSchemeProxy(list, scheme, h, p);
            if (!h.empty() && !p.empty()) {
                host = h;
                port = p;
                return;
            }
        }
        return;
    }
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos)
        return;
    host = TQVString(value.substr(0, colon));
    port = TQVString(value.substr(colon + 1));
}

void TDcmDownLoadThread::FindSchemeProxy(const TQVString& value, const TQVString& scheme, TQVString& host,
                                         TQVString& port)
{
    // Lower-casing byte by byte keeps the length, so positions found in lower also hold in value,
    // from which the host is cut in its own spelling.
    TQVString lower;
    for (char c : value)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The "=" belongs to the search text, so "http" does not match an "https=" entry.
    const std::string wanted = scheme + "=";
    const std::size_t start = lower.find(wanted);
    if (start == std::string::npos)
        return;
    const std::size_t colon = value.find(':', start);
    if (colon == std::string::npos)
        return;
    std::size_t end = value.find(';', colon);
    if (end == std::string::npos)
        end = value.size();
    // In "ftp=a:21;http=b:80;" the search finds "http=" at 9, the colon at 15 and the semicolon at
    // 18, so the host is "b" and the port "80".
    const std::size_t hostStart = start + wanted.size();
    host = TQVString(value.substr(hostStart, colon > hostStart ? colon - hostStart : 0));
    port = TQVString(value.substr(colon + 1, end - colon - 1));
}

// ".../a/1.dcm" gives "1.dcm". One closing separator is dropped first, so ".../a/" gives "a"; a
// text without a separator gives an empty name.
TQVString TDcmDownLoadThread::UrlFileName(const TQVString& url)
{
    TQVString text = url;
    if (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    const std::size_t at = text.find_last_of("\\/");
    if (at == std::string::npos)
        return TQVString();
    return TQVString(text.substr(at + 1));
}

// Both slash directions are listed because an address may be written with either.
TQVString TDcmDownLoadThread::PortalBaseOfUrl(const TQVString& url)
{
    return PortalBaseBefore(url, {"\\files", "/files", "\\zuvor", "/zuvor"}, false);
}

// Puts the common prefix in front and hands the text to the free function of the same name;
// without the leading :: the method would call itself.
void TDcmDownLoadThread::PostCommandText(const TQVString& text)
{
    ::PostCommandText("zuvor:\\\\" + text);
}

void TDcmDownLoadThread::SetAuthentication(const TQVString& user, const TQVString& password, const TQVString& third)
{
    if (g_downloadEntries.SetAuthentication)
        g_downloadEntries.SetAuthentication(user.c_str(), password.c_str(), third.c_str());
}

// The old file goes first, so that a file found afterwards can only come from after this point.
// Without the library the result is false and the old file is gone all the same.
bool TDcmDownLoadThread::DownloadFile(const TQVString& address, const TQVString& file)
{
    deleteFileIfExists(file);
    {
        std::lock_guard lock(m_downloadLock);
        if (g_downloadEntries.DownloadFile)
            g_downloadEntries.DownloadFile(address.c_str(), file.c_str(), 0);
    }
    return downloadedFileExists(file);
}

void TDcmDownLoadThread::DownloadIndexFile(const TQVString& address, const TQVString& file,
                                           const TQVString& baseFolder)
{
    deleteFileIfExists(file);
    {
        std::lock_guard lock(m_downloadLock);
        // A text that never ends fails at the limit instead of filling the
        // web folder's file system.
        if (g_downloadEntries.DownloadFile)
            g_downloadEntries.DownloadFile(address.c_str(), file.c_str(), DownloadSmallText);
    }
    if (!downloadedFileExists(file))
        return;
    // Posted before the delete request and after the lock is released, so the news of the file
    // does not wait for the server's answer.
    PostCommandText("WEBF:" + file);
    if (!DeleteServerWebFile)
        return;
    // The delete request runs as a download too, so its reply needs a file, which is removed again
    // at the end.
    const TQVString scratch = baseFolder + "/001.tmp";
    {
        std::lock_guard lock(m_downloadLock);
        if (g_downloadEntries.DownloadFile) {
            const TQVString request = PortalBaseOfUrl(address) + "inc/delList.asp?textfile=" + UrlFileName(address);
            g_downloadEntries.DownloadFile(request.c_str(), scratch.c_str(), DownloadDeleteRequest);
        }
    }
    deleteFileIfExists(scratch);
}

// A null text is posted as an empty status line. A line that starts with "http", in either case,
// is followed by an empty one; the size test keeps shorter lines from being read past their end.
void DownloadStatusCallback(const char* text)
{
    const TQVString line = text ? TQVString(text) : TQVString();
    TDcmDownLoadThread::PostCommandText("DSTA:" + line);
    if (line.size() >= 4 && std::tolower(static_cast<unsigned char>(line[0])) == 'h'
        && std::tolower(static_cast<unsigned char>(line[1])) == 't'
        && std::tolower(static_cast<unsigned char>(line[2])) == 't'
        && std::tolower(static_cast<unsigned char>(line[3])) == 'p')
        TDcmDownLoadThread::PostCommandText("DSTA:");
}

// Zero values are not posted, so a record with only a speed or only a percentage sends just that
// one text.
void DownloadProgressCallback(const DownloadProgressRecord* record)
{
    if (record == nullptr)
        return;
    if (record->speedKbs != 0.0f)
        TDcmDownLoadThread::PostCommandText("CSPE:" + formatDownloadNumber(record->speedKbs) + " KB/s");
    if (record->percent != 0.0f)
        TDcmDownLoadThread::PostCommandText("FDON:" + formatDownloadNumber(record->percent));
}

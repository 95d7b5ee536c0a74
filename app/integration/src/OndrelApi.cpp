// The cloud thread object: the library's update and load, the account
// set-up and the upload thread with the library's callbacks.

#include "OndrelApi.h"

#include "CloudCipher.h"
#include "OndrelSettings.h"
#include "OutputDebugString.h"
#include "PrivateFolder.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "ReleaseManifest.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"

#include <dlfcn.h>

#include <array>
#include <cctype>
#include <atomic>
#include <cmath>
#include <filesystem>

namespace {

const char* const OndrelLibraryName = "libOndrel.so";
// The server publishes its manifest under this name too; UpdateLibrary saves it locally as
// OndrelServerManifest, so the manifest of the installed state survives until the two have been
// compared.
const char* const OndrelLocalManifest = "OndrelLib.xml";
const char* const OndrelServerManifest = "OndrelLibServer.xml";
const char* const OndrelProductName = "Devodir";
const char* const OndrelDetailsMarker = "Complete error: ";
// The summary before the details stays alone only when it is this long.
const size_t OndrelShortestSummary = 40;

// The object the library's callbacks reach: the newest one alive.
std::atomic<OndrelApi*> OndrelCallbackTarget{nullptr};

// The service passwords chosen by "c01" to "c20", enciphered (CloudCipher.h).
const std::array<std::array<uint8_t, 16>, 20> OndrelBuiltInPasswords = {{
    {0xD6, 0xEB, 0xB4, 0x34, 0x14, 0x15, 0x25, 0xD7, 0xE8, 0xF2, 0x97, 0x98, 0x5D, 0x11, 0x14, 0x35},
    {0xC5, 0xF5, 0xC6, 0x46, 0x10, 0x08, 0x2F, 0xD1, 0xA8, 0x86, 0xFE, 0x96, 0x74, 0x4A, 0x09, 0x22},
    {0xC3, 0xB1, 0xAC, 0x33, 0x6F, 0x35, 0x30, 0xF7, 0xDE, 0xF8, 0xB2, 0x95, 0x6F, 0x79, 0x0C, 0x1F},
    {0xED, 0xAB, 0xB5, 0x7D, 0x75, 0x32, 0x2F, 0xC2, 0xC5, 0xCD, 0x9B, 0xA6, 0x73, 0x5D, 0x0C, 0x49},
    {0xEC, 0xA4, 0xC6, 0x51, 0x67, 0x0F, 0x17, 0xAB, 0xC7, 0xFA, 0xB3, 0xDF, 0x2E, 0x74, 0x36, 0x34},
    {0xC2, 0x9C, 0xA2, 0x5E, 0x47, 0x11, 0x00, 0xED, 0xD2, 0x88, 0x90, 0xB7, 0x29, 0x59, 0x3A, 0x49},
    {0xEF, 0xB6, 0xCE, 0x55, 0x79, 0x09, 0x55, 0xB7, 0xC8, 0xD8, 0xAB, 0xB3, 0x74, 0x7E, 0x69, 0x48},
    {0x8C, 0xED, 0xB7, 0x51, 0x75, 0x09, 0x2C, 0xD1, 0xEB, 0xFD, 0xAF, 0x96, 0x5E, 0x59, 0x10, 0x36},
    {0xEB, 0xAD, 0xB5, 0x5C, 0x74, 0x0A, 0x2F, 0xA3, 0xD9, 0x8C, 0xF6, 0x96, 0x42, 0x51, 0x11, 0x09},
    {0xDE, 0x82, 0x92, 0x33, 0x71, 0x7B, 0x50, 0xCC, 0xB2, 0xDF, 0x9A, 0xB7, 0x61, 0x0D, 0x15, 0x00},
    {0xC5, 0x8A, 0x8F, 0x49, 0x65, 0x7B, 0x18, 0xB3, 0xFD, 0xD6, 0x87, 0x9B, 0x56, 0x7E, 0x08, 0x33},
    {0xD4, 0x85, 0xCE, 0x47, 0x7C, 0x27, 0x24, 0xD0, 0xD7, 0xE8, 0x87, 0xB5, 0x55, 0x62, 0x3B, 0x0D},
    {0x84, 0x8E, 0xD4, 0x60, 0x12, 0x2B, 0x07, 0xE4, 0xC0, 0xEC, 0xEC, 0x8F, 0x7D, 0x4F, 0x18, 0x11},
    {0xD6, 0xA4, 0xD0, 0x47, 0x6F, 0x14, 0x00, 0xCD, 0xF3, 0xF6, 0x8D, 0x89, 0x6C, 0x40, 0x3D, 0x34},
    {0xCE, 0xB0, 0xC6, 0x61, 0x7B, 0x14, 0x14, 0xF8, 0xFD, 0xC8, 0x89, 0xDF, 0x77, 0x5C, 0x20, 0x2A},
    {0xCD, 0x96, 0xA1, 0x41, 0x4A, 0x1D, 0x2F, 0xE2, 0xEF, 0xD5, 0x8C, 0xAF, 0x2B, 0x48, 0x31, 0x48},
    {0xDF, 0x82, 0xD6, 0x75, 0x73, 0x21, 0x0A, 0xD2, 0xD0, 0xE4, 0x99, 0xA8, 0x29, 0x57, 0x1B, 0x2C},
    {0xD0, 0x96, 0xBD, 0x6B, 0x61, 0x74, 0x38, 0xE4, 0xED, 0xD5, 0xB1, 0x9F, 0x5E, 0x48, 0x6B, 0x3A},
    {0xE3, 0x8E, 0xA4, 0x57, 0x66, 0x16, 0x37, 0xC9, 0xD7, 0xDB, 0x8A, 0xC9, 0x5E, 0x74, 0x03, 0x3A},
    {0xFE, 0xA7, 0x96, 0x29, 0x4E, 0x0C, 0x36, 0xF0, 0xF6, 0xC8, 0xED, 0xDF, 0x2E, 0x0B, 0x6B, 0x08},
}};

// The error_code overload does not throw: a missing path, a folder or an unreadable parent all
// give false.
bool ondrelFileThere(const TQVString& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::string(path), error);
}

// Cuts every trailing slash but stops at one character, so "/tmp//" becomes "/tmp" while "/" stays
// "/" and an empty path stays empty.
TQVString ondrelFolderWithoutSlash(TQVString folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

TQVString GetOndrelWorkDir()
{
    // Ends in "/" because callers append file names directly.
    return GetTempDir() + "/Devodir/Ondrel/";
}

extern "C" void OnOndrelProgress(int percent)
{
    // Without a live object the percentage is dropped.
    if (OndrelApi* api = OndrelCallbackTarget.load())
        api->HandleProgress(percent);
}

extern "C" void OnOndrelError(const char* text)
{
    if (OndrelApi* api = OndrelCallbackTarget.load())
        api->HandleError(text);
    else if (text != nullptr)
        OutputDebugStringA(text);
}

// The object registers itself before the library is loaded, because LoadLibrary hands over the
// callbacks and then makes further library calls that may already report through them. A failed
// update skips LoadLibrary altogether, even when an older copy lies on disk.
OndrelApi::OndrelApi()
{
    OndrelCallbackTarget.store(this);
    m_ready = UpdateLibrary() && LoadLibrary();
    CloudReady = m_ready;
}

OndrelApi::~OndrelApi()
{
    {
        // Set under the lock, so that Pause either sees m_ending before it waits or is already
        // waiting when the notification comes. This has to precede EndThread: a paused thread
        // would otherwise not wake to finish.
        std::lock_guard hold(m_lock);
        m_ending = true;
        m_stop = true;
    }
    m_wake.notify_all();
    Terminate();
    EndThread();
    // The exchange clears the target only if it is still this object; a newer one that has
    // registered since keeps its callbacks. The copy is needed because a failed exchange writes
    // the current target into its first argument.
    OndrelApi* self = this;
    OndrelCallbackTarget.compare_exchange_strong(self, nullptr);
}

TQVString OndrelApi::programFolder() const
{
    return ProgramFolderCall ? ProgramFolderCall() : GetExeDir();
}

// Accepts exactly "c" and two digits and turns them into a table index: "c07" gives 7 and so entry
// 6. "c00", "c21", "C07" and "c7" all give an empty string.
TQVString OndrelApi::PasswordForCode(const TQVString& code)
{
    if (code.size() != 3 || code[0] != 'c' || !std::isdigit(static_cast<unsigned char>(code[1]))
        || !std::isdigit(static_cast<unsigned char>(code[2])))
        return TQVString();
    const int number = (code[1] - '0') * 10 + (code[2] - '0');
    if (number < 1 || number > static_cast<int>(OndrelBuiltInPasswords.size()))
        return TQVString();
    const auto& entry = OndrelBuiltInPasswords[static_cast<size_t>(number - 1)];
    return DecipherCloudText(entry.data(), entry.size());
}

// Brings the work folder up to the server's manifest in an order that survives interruption: fetch
// the server's manifest beside the local one, compare, fetch the changed files, and replace the
// local manifest last. If a file fails, the old manifest still stands and the next start compares
// again.
bool OndrelApi::UpdateLibrary()
{
    // The library is code this process runs: its folder must be ours alone.
    const TQVString work = GetOndrelWorkDir();
    std::string error;
    if (!MakePrivateFolder(GetTempDir() + "/Devodir", error) || !MakePrivateFolder(ondrelFolderWithoutSlash(work), error)) {
        QV_LOG(QV_LOG_ERROR, "Cloud library folder: " << error);
        return false;
    }
    const TQVString address = CloudBaseAddress + "/" + CloudFolderName + "/DLL/";
    TDcmDownLoadThread download(true);
    download.SetAuthentication(CloudUser, CloudPassword, "");
    const TQVString serverManifest = work + OndrelServerManifest;
    if (!download.DownloadFile(address + OndrelLocalManifest, serverManifest))
        return false;
    TQVString localManifest = work + OndrelLocalManifest;
    // A work folder without a manifest is measured against the one in the program folder, which
    // lies beside the library that CopyLibraryFiles starts from.
    if (!ondrelFileThere(localManifest)) {
        localManifest = programFolder() + OndrelLocalManifest;
        if (!ondrelFileThere(localManifest))
            return false;
    }
    const auto list = ChangedManifestFiles(localManifest, serverManifest, OndrelLocalManifest, work);
    // With nothing to fetch the work folder stays as it is, possibly without a library;
    // LoadLibrary then takes the one in the program folder.
    if (!list || list->empty())
        return true;
    // Must come before the fetches: it only fills a gap, so a library fetched afterwards replaces
    // this copy, and one the list does not name is still present in the work folder.
    CopyLibraryFiles();
    for (const UpdateFileEntry& file : *list)
        if (!FetchManifestFile(download, address, work, file))
            return false;
    // The copy below refuses an existing target, so the old manifest has to go first. A failed
    // removal needs no check of its own, since it makes the copy fail and the update return false.
    std::error_code ignored;
    std::filesystem::remove(std::string(work + OndrelLocalManifest), ignored);
    std::error_code copyError;
    std::filesystem::copy_file(std::string(serverManifest), std::string(work + OndrelLocalManifest),
                               std::filesystem::copy_options::none, copyError);
    return !copyError;
}

void OndrelApi::CopyLibraryFiles()
{
    const TQVString target = GetOndrelWorkDir() + OndrelLibraryName;
    if (ondrelFileThere(target))
        return;
    std::error_code ignored;
    std::filesystem::copy_file(std::string(programFolder() + OndrelLibraryName), std::string(target),
                               std::filesystem::copy_options::none, ignored);
}

// Each step needs the one before it: entry points, the library's Qt, the callbacks, the service
// log-in, then the creator account. The first failure ends the set-up with false, and m_ready
// stays false.
bool OndrelApi::LoadLibrary()
{
    TQVString file = GetOndrelWorkDir() + OndrelLibraryName;
    if (!ondrelFileThere(file)) {
        file = programFolder() + OndrelLibraryName;
        if (!ondrelFileThere(file))
            return false;
    }
    // By full path, so nothing else of that name is found; never closed.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes unresolved functions fail here and not in the middle of an upload. The
    // entries are emptied on failure so that no partly filled set remains; UploadFile and
    // IsActivated test their pointers for null.
    if (handle == nullptr || !ResolveOndrelEntries(handle, m_entries)) {
        m_entries = OndrelEntries();
        return false;
    }
    const TOndrelSettings& s = OndrelSettings;
    // A password in the settings wins; the code is looked up only when there is none.
    const TQVString password = s.Pass.empty() ? PasswordForCode(s.Code) : s.Pass;

    m_arguments.clear();
    // One more than ParamCount because index 0 is passed as well. Without an Application the count
    // is 0 and the vector holds just the closing null pointer.
    const int count = Application != nullptr ? Application->ParamCount() + 1 : 0;
    for (int i = 0; i < count; ++i)
        m_arguments.push_back(Application->ParamStr(i));
    m_argv.clear();
    // Pointers are taken only after the last string has been added, since growing m_arguments
    // could move the strings and leave earlier pointers dangling. Both vectors are members so that
    // the arguments outlive this call; Qt expects argv to stay valid.
    for (std::string& argument : m_arguments)
        m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);

    if (m_entries.initializeQT(count, m_argv.data()) != 0)
        return false;
    // Set before the service is initialized, so that a failure there can reach HandleError.
    if (m_entries.setCallback(OnOndrelProgress, OnOndrelError) != 0)
        return false;
    if (m_entries.initializeOndrel(s.Url.c_str(), s.User.c_str(), password.c_str(), OndrelProductName,
                                   s.MultipleStudies ? 1 : 0, s.UploadDICOM ? 1 : 0, s.JpegQuality, s.ImageSize)
        != 0)
        return false;
    const int64_t creator = m_entries.findOndrelAccount(s.Creator.c_str());
    if (creator < 0)
        return false;
    return m_entries.setCreatorAccount(creator) == 0;
}

// Clears the previous address's state but leaves m_starts alone: a paused thread compares that
// counter with the value it read, and a changed one would look like a new StartUpload.
void OndrelApi::Reset()
{
    std::lock_guard hold(m_lock);
    m_lastError.clear();
    m_account = 0;
    m_mapping = 0;
    m_puk.clear();
    m_email.clear();
    m_total = 0;
    m_progress = 0;
    m_stop = false;
    m_queue.clear();
    m_uploaded.clear();
}

// Finds or creates the account, then finds or creates its mapping. Reset has released the lock by
// the time the address is stored; the mutex is not recursive, so the two must not be nested.
bool OndrelApi::SetupAccount(const TQVString& email)
{
    Reset();
    {
        std::lock_guard hold(m_lock);
        m_email = email;
    }
    if (!m_ready)
        return false;
    int64_t account = m_entries.findOndrelAccount(email.c_str());
    if (account < 0)
        return false;
    // Here 0 means that no account exists and a negative value is a failure. Only a new account
    // gets a PUK; for an existing one m_puk stays empty, which IsActivated takes as activated.
    if (account == 0) {
        // Room for the 8 characters asked for and a terminator; the last byte is set to zero again
        // after the call, so the text ends inside the buffer whatever was written.
        char buffer[10] = {};
        if (m_entries.generatePuk(8, buffer) != 0)
            return false;
        buffer[sizeof buffer - 1] = '\0';
        OutputDebugStringA(("Puk: " + std::string(buffer)).c_str());
        m_puk = buffer;
        account = m_entries.createAnonymousPatientAccount(email.c_str(), m_puk.c_str());
        if (account <= 0)
            return false;
    }
    m_account = account;
    // Saved before the mapping is tried, so a new account's PUK is handed on even if the mapping
    // then fails. Called directly, without Synchronize, because this method runs on the GUI
    // thread.
    SyncSaveAccount();
    // The account number makes the key distinct for each account: a Mapping setting of "M" and
    // account 17 give "M17".
    const TQVString key = OndrelSettings.Mapping + std::to_string(account);
    int64_t mapping = m_entries.getMappingID(key.c_str());
    if (mapping <= 0) {
        mapping = m_entries.createMapping(key.c_str(), account);
        if (mapping <= 0)
            return false;
    }
    m_mapping = mapping;
    return true;
}

TQVString OndrelApi::GetEmail()
{
    std::lock_guard hold(m_lock);
    return m_email;
}

bool OndrelApi::IsActivated(const TQVString& email)
{
    if (m_puk.empty())
        return true;
    return m_entries.accountActivated != nullptr && m_entries.accountActivated(email.c_str()) == 1;
}

// Neither wakes the thread nor changes the total; both wait for StartUpload.
void OndrelApi::AddToQueue(const TQVString& file)
{
    std::lock_guard hold(m_lock);
    m_queue.push_back(file);
}

// Uploaded files count only towards the total, so progress begins above zero when part of the set
// was sent earlier.
void OndrelApi::AddUploaded(const TQVString& file)
{
    std::lock_guard hold(m_lock);
    m_uploaded.push_back(file);
}

void OndrelApi::StartUpload()
{
    {
        std::lock_guard hold(m_lock);
        m_total = static_cast<int32_t>(m_queue.size() + m_uploaded.size());
        m_stop = false;
        // The counter, not the notification, is what Pause relies on: a start that comes before
        // the thread waits is still seen as a changed number.
        ++m_starts;
    }
    m_wake.notify_all();
    // The first start runs the thread; later ones wake its pause.
    if (TThread::Suspended())
        Resume();
}

// No wake-up is needed: a paused thread has nothing to do, and a running one sees the flag on its
// next turn. Progress still arriving from the current file is ignored by HandleProgress.
void OndrelApi::Stop()
{
    std::lock_guard hold(m_lock);
    m_stop = true;
    m_queue.clear();
    m_uploaded.clear();
}

bool OndrelApi::IsStopped()
{
    std::lock_guard hold(m_lock);
    return m_stop;
}

// Two kinds of rest count: the wait inside Pause, where the thread itself is running, and the
// suspended state it was created in.
bool OndrelApi::Suspended()
{
    {
        std::lock_guard hold(m_lock);
        if (m_paused)
            return true;
    }
    return TThread::Suspended();
}

int32_t OndrelApi::GetTotalCount()
{
    std::lock_guard hold(m_lock);
    return m_total;
}

int32_t OndrelApi::GetQueueCount()
{
    std::lock_guard hold(m_lock);
    return static_cast<int32_t>(m_queue.size());
}

void OndrelApi::Pause(uint64_t starts)
{
    std::unique_lock hold(m_lock);
    m_paused = true;
    // The wait gives up the lock, so StartUpload and the destructor can get in. The condition is
    // tested before waiting and after each wake-up: if the thread read 3 and a start has made it
    // 4, this returns at once.
    m_wake.wait(hold, [&] { return m_starts != starts || m_ending; });
    m_paused = false;
}

void OndrelApi::SetProgress(int32_t percent)
{
    {
        std::lock_guard hold(m_lock);
        m_progress = percent;
    }
    // Outside the lock, because SyncShowProgress takes the same lock on the GUI thread while this
    // thread waits for it.
    Synchronize([this] { SyncShowProgress(); });
}

bool OndrelApi::UploadFile(const TQVString& file)
{
    return m_entries.processFile != nullptr && m_entries.processFile(file.c_str(), m_account, m_mapping) == 0;
}

// Spreads 100 percent evenly over the files, whatever their size. The file being sent is still in
// the queue, so total minus queued is what came before it. With 4 files, 3 queued and the current
// one at 50: step 25, done 25, value 37.5, shown as 38.
void OndrelApi::HandleProgress(int32_t percent)
{
    int32_t total = 0;
    int32_t queued = 0;
    {
        std::lock_guard hold(m_lock);
        // Drops late reports after a Stop and keeps the division below from meeting a zero total.
        if (m_stop || m_total == 0)
            return;
        total = m_total;
        queued = static_cast<int32_t>(m_queue.size());
    }
    const float step = 100.0f / static_cast<float>(total);
    const float done = step * static_cast<float>(total - queued);
    const float value = done + static_cast<float>(percent) * 0.01f * step;
    SetProgress(static_cast<int32_t>(std::ceil(value)));
}

void OndrelApi::HandleError(const char* text)
{
    const TQVString whole = text != nullptr ? text : "";
    OutputDebugStringA(whole.c_str());
    // 1-based position above 40: the summary alone.
    const size_t at = whole.find(OndrelDetailsMarker);
    std::lock_guard hold(m_lock);
    m_lastError = at != std::string::npos && at + 1 > OndrelShortestSummary ? TQVString(whole.substr(0, at)) : whole;
}

TQVString OndrelApi::LastError()
{
    std::lock_guard hold(m_lock);
    return m_lastError;
}

void OndrelApi::SyncShowProgress()
{
    int32_t progress = 0;
    {
        std::lock_guard hold(m_lock);
        progress = m_progress;
    }
    if (ShowProgressCall)
        ShowProgressCall(progress);
}

void OndrelApi::SyncShowFinished()
{
    if (ShowFinishedCall)
        ShowFinishedCall(true, IsActivated(GetEmail()));
}

void OndrelApi::SyncShowError()
{
    if (ShowErrorCall)
        ShowErrorCall(LastError());
}

void OndrelApi::SyncSaveAccount()
{
    if (SaveAccountCall)
        SaveAccountCall(GetEmail(), m_puk);
}

// Each turn copies what it needs under the lock and then acts without it: it either pauses or
// sends the head of the queue. The file stays in the queue while it is sent, which HandleProgress
// counts on.
void OndrelApi::Execute()
{
    while (!Terminated()) {
        uint64_t starts = 0;
        bool stop = false;
        bool empty = true;
        TQVString head;
        TQVString email;
        {
            std::lock_guard hold(m_lock);
            if (m_ending)
                return;
            // Read in the same locked step as the queue. Read later, it could already include a
            // StartUpload whose files this turn did not see, and Pause would sleep through them.
            starts = m_starts;
            stop = m_stop;
            empty = m_queue.empty();
            if (!stop && !empty) {
                head = m_queue.front();
                email = m_email;
            }
        }
        if (stop || empty) {
            // Only a queue that ran empty is reported as finished; after Stop or a failed file the
            // thread pauses without that report.
            if (!stop)
                Synchronize([this] { SyncShowFinished(); });
            if (BeforePauseCall)
                BeforePauseCall();
            Pause(starts);
            continue;
        }

        OutputDebugStringA("upload file ...");
        // Called without the lock, since the library's callbacks take it and Stop must be able to
        // get through during a long upload.
        if (UploadFile(head)) {
            // Marked under the address it was taken with, even after a Stop.
            if (MarkUploadedCall)
                MarkUploadedCall(head, email);
            std::lock_guard hold(m_lock);
            // A Stop and a new queue may have come meanwhile: only the file
            // taken leaves the queue.
            if (!m_queue.empty() && m_queue.front() == head)
                m_queue.pop_front();
        } else {
            {
                // The failed file stays at the head of the queue. The flag sends the next turn
                // into Pause, and a later StartUpload clears it and tries the same file again,
                // unless Stop or Reset has emptied the queue.
                std::lock_guard hold(m_lock);
                m_stop = true;
            }
            Synchronize([this] { SyncShowError(); });
        }
    }
}

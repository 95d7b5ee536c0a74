#include "QVLog.h"
#include "QVHostLog.h"

#include "IQVCriticalSection.h"
#include "QVEnvironment.h"
#include "TQVGuard.h"
#include "QVTextHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::atomic<std::ofstream*> LogStream{nullptr};
std::atomic<int32_t> LogLevelThreshold{0};
std::atomic<IQVCriticalSection*> LogLock{nullptr};

namespace {

constexpr size_t kKeptLogFiles = 19;

bool g_logEnabled = false;
std::unique_ptr<std::ofstream> g_stream;
std::unique_ptr<IQVCriticalSection> g_lock;
TQVString g_filePath;
// The log that cannot be written (a full disk) is told on the terminal once
// a run: otherwise the whole log would be lost without a word.
bool g_toldUnwritable = false;

// The library's own lock for a log opened without one: re-entrant, so an
// exception made while its thread writes a line does not block.
class RecursiveCriticalSection : public IQVCriticalSection
{
public:
    void enter() override { m_mutex.lock(); }
    void leave() override { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

bool isTrueSwitch(const TQVString& value)
{
    return value == "1" || value == "true";
}

TQVString twoDigits(int value)
{
    return PadTwoDigits(TQVString(value));
}

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

bool lessCaseInsensitive(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) < static_cast<unsigned char>(AsciiLower(y));
    });
}

// "*.log" as a Windows search matches it: the name ends in ".log", any case.
bool isLogName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && AsciiLower(tail[1]) == 'l' && AsciiLower(tail[2]) == 'o'
           && AsciiLower(tail[3]) == 'g';
}

// Creates the folder and its missing parents (new ones 0700); failures are
// left to the checks that follow.
void createFolders(const std::string& folder)
{
    std::string path;
    size_t pos = 0;
    while (pos <= folder.size()) {
        const size_t slash = folder.find('/', pos);
        const size_t end = slash == std::string::npos ? folder.size() : slash;
        path = folder.substr(0, end);
        if (!path.empty())
            ::mkdir(path.c_str(), 0700);
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
}

// A log folder in a shared temporary folder must be a real folder of this
// user, else another user could read the log or have us prune their files.
bool isPrivateFolder(const std::string& folder, std::string& reason)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        reason = "cannot be created";
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        reason = "is a symbolic link";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = "is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        reason = "belongs to another user";
        return false;
    }
    return true;
}

bool existingFolderIsSafe(const std::string& folder, std::string& reason)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return true; // made by us below
    return isPrivateFolder(folder, reason);
}

// After a write to the log: a failed stream is told once on the terminal and
// made usable again, so the lines after room comes back are kept. Under the
// log lock.
void noteWriteResult(std::ofstream& stream, int error)
{
    if (!stream.fail())
        return;
    stream.clear();
    if (g_toldUnwritable)
        return;
    g_toldUnwritable = true;
    std::cerr << "Devodir: the log " << g_filePath << " cannot be written ("
              << std::strerror(error != 0 ? error : EIO) << "); its lines are lost until it can" << std::endl;
}

void openLog(const TQVString& folder, const std::vector<TQVString>& privateFolders, const std::tm& startTime,
             std::unique_ptr<IQVCriticalSection> lock)
{
    if (LogStream != nullptr || !IsLogEnabled())
        return;
    std::string reason;
    for (const TQVString& f : privateFolders) {
        if (!existingFolderIsSafe(f, reason)) {
            std::cerr << "Devodir: no log: the folder " << f << " " << reason << std::endl;
            return;
        }
    }
    PruneLogFiles(folder);
    LogLevelThreshold = LogLevelFromName(LogLevelName());
    createFolders(folder);
    for (const TQVString& f : privateFolders) {
        if (!isPrivateFolder(f, reason)) {
            std::cerr << "Devodir: no log: the folder " << f << " " << reason << std::endl;
            return;
        }
    }
    g_lock = lock ? std::move(lock) : std::make_unique<RecursiveCriticalSection>();
    LogLock = g_lock.get();
    g_filePath = folder + "/" + LogFileName(startTime);
    // A file that cannot be opened leaves a failed stream: writes then do
    // nothing, and the terminal says so.
    errno = 0;
    g_stream = std::make_unique<std::ofstream>(g_filePath, std::ios::out | std::ios::app);
    if (!g_stream->is_open()) {
        std::cerr << "Devodir: no log: the file " << g_filePath << " cannot be opened ("
                  << std::strerror(errno != 0 ? errno : EIO) << ")" << std::endl;
        g_toldUnwritable = true;
    }
    errno = 0;
    *g_stream << std::endl << std::string(137, '-') << std::endl;
    noteWriteResult(*g_stream, errno);
    LogStream = g_stream.get();
}

} // namespace

bool IsLogEnabled()
{
    TQVString value = GetEnvVariable("KV_LOGENABLED");
    if (value.empty())
        value = "1";
    g_logEnabled = isTrueSwitch(value);
    return g_logEnabled;
}

TQVString LogLevelName()
{
    if (!g_logEnabled)
        return TQVString("FATAL");
    const TQVString level = GetEnvVariable("KV_LOGLEVEL");
    return level.empty() ? TQVString("INFO") : level;
}

bool IsDatasetLogEnabled()
{
    if (!g_logEnabled)
        return false;
    TQVString value = GetEnvVariable("KV_LOGDATASET");
    if (value.empty())
        value = "0";
    const TQVString level = LogLevelName();
    return isTrueSwitch(value) && (level == "TRACE" || level == "DEBUG");
}

TQVString LogTimestamp(const std::tm& time)
{
    return twoDigits(time.tm_mday) + "." + twoDigits(time.tm_mon + 1) + "." + TQVString(time.tm_year + 1900)
           + " " + twoDigits(time.tm_hour) + ":" + twoDigits(time.tm_min) + ":" + twoDigits(time.tm_sec);
}

TQVString LogTimestamp()
{
    return LogTimestamp(localNow());
}

TQVString LogLevelTag(int32_t level)
{
    switch (level) {
    case QV_LOG_TRACE: return TQVString("[TRACE]");
    case QV_LOG_DEBUG: return TQVString("[DEBUG]");
    case QV_LOG_INFO: return TQVString("[INFO ]");
    case QV_LOG_WARN: return TQVString("[WARN ]");
    case QV_LOG_ERROR: return TQVString("[ERROR]");
    case QV_LOG_FATAL: return TQVString("[FATAL]");
    default: return TQVString("[?????]");
    }
}

TQVString LogThreadTag(int64_t threadId)
{
    TQVString id(static_cast<long long>(threadId));
    if (id.size() < 5)
        id.insert(0, 5 - id.size(), ' ');
    return "[" + id + "]";
}

TQVString LogThreadTag()
{
    return LogThreadTag(static_cast<int64_t>(::gettid()));
}

TQVString PadTwoDigits(const TQVString& text)
{
    return text.size() == 1 ? "0" + text : text;
}

TQVString LogFolder()
{
    return GetTempDir() + "/Devodir/Log";
}

TQVString LogFileName(const std::tm& t)
{
    return "Devodir_" + TQVString(t.tm_year + 1900) + twoDigits(t.tm_mon + 1) + twoDigits(t.tm_mday) + "_"
           + twoDigits(t.tm_hour) + twoDigits(t.tm_min) + twoDigits(t.tm_sec) + ".log";
}

TQVString LogFilePath()
{
    return g_filePath;
}

void PruneLogFiles(const TQVString& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || !isLogName(name))
                continue;
            struct stat st {};
            if (::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            names.push_back(name);
        }
        ::closedir(dir);
    }
    if (names.size() <= kKeptLogFiles)
        return;
    // Newest stamps first; everything after the first 19 goes.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return lessCaseInsensitive(b, a);
    });
    for (size_t i = kKeptLogFiles; i < names.size(); ++i)
        ::unlink((folder + "/" + names[i]).c_str()); // a failing delete is ignored
}

void PruneLogFiles()
{
    PruneLogFiles(LogFolder());
}

void OpenLogIn(const TQVString& folder, const std::tm& startTime, std::unique_ptr<IQVCriticalSection> lock)
{
    openLog(folder, {folder}, startTime, std::move(lock));
}

void OpenLog(std::unique_ptr<IQVCriticalSection> lock)
{
    const TQVString temp = GetTempDir();
    openLog(LogFolder(), {temp + "/Devodir", LogFolder()}, localNow(), std::move(lock));
}

void OpenLog()
{
    OpenLog(nullptr);
}

void ResetLogForTests()
{
    LogStream = nullptr;
    LogLock = nullptr;
    LogLevelThreshold = 0;
    g_stream.reset();
    g_lock.reset();
    g_filePath.clear();
    g_logEnabled = false;
    g_toldUnwritable = false;
}

void WriteLogLine(int32_t level, const std::string& message, const char* file, int line)
{
    if (LogStream == nullptr || LogLevelThreshold > level)
        return;
    // Logging sits between failing calls and the exceptions that read their
    // error, so it must leave errno alone.
    const int savedErrno = errno;
    std::string path = file != nullptr ? file : "";
    const size_t cut = path.find_last_of("/\\");
    const std::string tail = cut == std::string::npos ? path : path.substr(cut + 1);
    {
        QVGuard guard(LogLock, false, true);
        std::string text = LogTimestamp();
        text += '\t';
        text += LogLevelTag(level);
        text += '\t';
        text += LogThreadTag();
        text += '\t';
        text += message;
        text += "\t\t\t\t[ FILE:";
        text += tail;
        text += "  LINE:";
        text += TQVString(line);
        text += " ]\n";
        // The stream may have been taken away since the test above; read it
        // again under the lock that guards its replacement.
        if (std::ofstream* stream = LogStream) {
            errno = 0;
            stream->write(text.data(), static_cast<std::streamsize>(text.size()));
            stream->flush();
            if (stream->is_open())
                noteWriteResult(*stream, errno);
        }
    }
    errno = savedErrno;
}

extern "C" __attribute__((visibility("default"))) void DevodirLogLine(int32_t level, const char* message,
                                                                    const char* file, int32_t line)
{
    if (message != nullptr)
        WriteLogLine(level, message, file, line);
}

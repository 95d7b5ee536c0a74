#pragma once
// The run's log: one file per run, whole lines under one lock, flushed after
// each line. QV_LOG builds its message only when the line will be written.

#include "IQVCriticalSection.h"
#include "QVLogLevel.h"
#include "TQVString.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

enum : int32_t {
    QV_LOG_TRACE = 0,
    QV_LOG_DEBUG = 10000,
    QV_LOG_INFO = 20000,
    QV_LOG_WARN = 30000,
    QV_LOG_ERROR = 40000,
    QV_LOG_FATAL = 50000,
};

// Process-wide log state: set by the GUI thread when the log opens (and by
// tests that capture or reset the log while threads of earlier tests may still
// log), read by every thread without a lock, hence atomic.
extern std::atomic<std::ofstream*> LogStream;
extern std::atomic<int32_t> LogLevelThreshold;
extern std::atomic<IQVCriticalSection*> LogLock;

bool IsLogEnabled();
TQVString LogLevelName();
bool IsDatasetLogEnabled();
TQVString LogTimestamp();
TQVString LogLevelTag(int32_t level);
TQVString LogThreadTag();
TQVString PadTwoDigits(const TQVString& text);
void PruneLogFiles();

// The log takes its lock from whoever opens it (the system factory), so this
// library needs nothing above it. Opens the log when IsLogEnabled().
void OpenLog(std::unique_ptr<IQVCriticalSection> lock);
// Opens with a lock of the library's own; the process entry uses the factory's.
void OpenLog();

// Opens the log in `folder` (created with its missing parents), named after
// `startTime`, when IsLogEnabled(): prunes the folder, sets the threshold,
// writes the header. A null lock gives the library's own recursive lock.
// OpenLog() is this with the TEMP log folder and the local time; tests use it
// with a folder and time of their own. Once a log is open, further opens do
// nothing.
void OpenLogIn(const TQVString& folder, const std::tm& startTime,
               std::unique_ptr<IQVCriticalSection> lock = nullptr);

// TEMP + "/Devodir/Log".
TQVString LogFolder();
// "Devodir_yyyymmdd_hhmmss.log" of a start time.
TQVString LogFileName(const std::tm& startTime);
// The path of the open log file; empty when none is open.
TQVString LogFilePath();
// The log timestamp of a given time ("dd.MM.yyyy hh:mm:ss").
TQVString LogTimestamp(const std::tm& time);
// The thread tag of a given thread id.
TQVString LogThreadTag(int64_t threadId);
// Keeps the 19 largest "*.log" names (case-insensitive order) of a folder.
void PruneLogFiles(const TQVString& folder);

// For tests only: closes the log and forgets the process-wide state (stream,
// lock, threshold, cached enabled flag) so that the next test can open it
// again. Must not run while another thread may log.
void ResetLogForTests();

// Writes one line; callers go through QV_LOG, which tests the threshold first.
void WriteLogLine(int32_t level, const std::string& message, const char* file, int line);

#define QV_LOG(level, msg)                                                      \
    do {                                                                        \
        if (::LogStream != nullptr && ::LogLevelThreshold <= (level)) {         \
            std::ostringstream qvLogMessage_;                                   \
            qvLogMessage_ << msg;                                               \
            ::WriteLogLine((level), qvLogMessage_.str(), __FILE__, __LINE__);   \
        }                                                                       \
    } while (0)

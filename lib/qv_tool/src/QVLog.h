#pragma once
// The run's log: one file per run, whole lines under one lock, flushed after
// each line. QV_LOG builds its message only when the line will be written.

#include "TQVString.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

class IQVCriticalSection;

enum : int32_t {
    QV_LOG_TRACE = 0,
    QV_LOG_DEBUG = 10000,
    QV_LOG_INFO = 20000,
    QV_LOG_WARN = 30000,
    QV_LOG_ERROR = 40000,
    QV_LOG_FATAL = 50000,
};

// Process-wide log state: written once by the GUI thread before any other
// thread exists, read without a lock afterwards.
extern std::ofstream* LogStream;
extern int32_t LogLevelThreshold;
extern IQVCriticalSection* LogLock;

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

#pragma once
// Helpers of the thread and lock tests: a temporary folder, an environment
// variable for one test, the log opened in a temporary folder with the
// factory's lock, and a capture of the debugger output.

#include "OutputDebugString.h"
#include "QVLog.h"
#include "QVSystemFactory_Win32.h"

#include <gtest/gtest.h>
#include <loki/Singleton.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace systemtest {

inline QVSystemFactory_Win32& factory()
{
    return Loki::SingletonHolder<QVSystemFactory_Win32>::Instance();
}

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "devodir-system-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Sets (or with nullopt unsets) a variable and restores it afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = std::string(old);
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// One parsed log line: level tag and message.
struct LogLine
{
    std::string level;
    std::string message;
};

// The run's log in a temporary folder at TRACE, locked by a lock of the
// system factory, as the process entry opens it.
class OpenedLog
{
public:
    OpenedLog() : m_enabled("KV_LOGENABLED", std::string("1")), m_level("KV_LOGLEVEL", std::string("TRACE"))
    {
        ResetLogForTests();
        std::tm start{};
        start.tm_year = 2020 - 1900;
        start.tm_mon = 2;
        start.tm_mday = 3;
        OpenLogIn(m_folder.path(), start, factory().createCriticalSection());
    }
    ~OpenedLog() { ResetLogForTests(); }
    OpenedLog(const OpenedLog&) = delete;
    OpenedLog& operator=(const OpenedLog&) = delete;

    // Every line after the header, split into level tag and message.
    std::vector<LogLine> lines() const
    {
        std::ifstream in(LogFilePath());
        std::vector<LogLine> result;
        std::string line;
        while (std::getline(in, line)) {
            // timestamp \t level \t thread \t message \t\t\t\t [ FILE: ... ]
            const size_t t1 = line.find('\t');
            const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
            const size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
            const size_t tail = t3 == std::string::npos ? t3 : line.rfind("\t\t\t\t[ FILE:");
            if (tail == std::string::npos || tail < t3)
                continue;
            result.push_back({line.substr(t1 + 1, t2 - t1 - 1), line.substr(t3 + 1, tail - t3 - 1)});
        }
        return result;
    }

    // The messages of one level ("[ERROR]" ...).
    std::vector<std::string> messages(const std::string& level) const
    {
        std::vector<std::string> result;
        for (const LogLine& line : lines()) {
            if (line.level == level)
                result.push_back(line.message);
        }
        return result;
    }

    size_t count(const std::string& level, const std::string& message) const
    {
        const std::vector<std::string> all = messages(level);
        return static_cast<size_t>(std::count(all.begin(), all.end(), message));
    }

    size_t countStartingWith(const std::string& level, const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& message : messages(level)) {
            if (message.rfind(prefix, 0) == 0)
                ++n;
        }
        return n;
    }

private:
    TempFolder m_folder;
    ScopedEnv m_enabled;
    ScopedEnv m_level;
};

// Collects the debugger output for the extent of a test.
class DebugCapture
{
public:
    DebugCapture()
    {
        m_previous = SetDebugOutputSink([this](const std::string& text) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_texts.push_back(text);
        });
    }
    ~DebugCapture() { SetDebugOutputSink(std::move(m_previous)); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> texts()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_texts;
    }

    size_t count(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return static_cast<size_t>(std::count(m_texts.begin(), m_texts.end(), text));
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
    DebugOutputSink m_previous;
};

} // namespace systemtest

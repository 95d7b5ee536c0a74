#pragma once
// Helpers of the thread and lock tests: the shared ones, the log opened in a
// temporary folder with the factory's lock, and a capture of the debugger
// output.

#include "DevodirTestSupport.h"
#include "OutputDebugString.h"
#include "QVSystemFactory_Win32.h"

#include <gtest/gtest.h>
#include <loki/Singleton.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace systemtest {

using devodirtest::ScopedEnv;
using devodirtest::TempFolder;

inline QVSystemFactory_Win32& factory()
{
    return Loki::SingletonHolder<QVSystemFactory_Win32>::Instance();
}

// The run's log in a temporary folder at TRACE, locked by a lock of the
// system factory, as the process entry opens it.
class OpenedLog : public devodirtest::OpenedLog
{
public:
    OpenedLog() : devodirtest::OpenedLog("TRACE", factory().createCriticalSection()) {}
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

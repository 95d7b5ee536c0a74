#pragma once
// What the tests of the server table, the connection supervisor and the
// message windows share: the application on the offscreen platform, a
// stand-in for the controller form's window (it becomes DataFormHandle and
// counts the connection-lost notices and collects the status lines), an empty
// server table, a configuration folder of the test's own and the debugger
// output captured.

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "HubMessages.h"
#include "LayerHooks.h"
#include "OutputDebugString.h"
#include "QVDataDictionary.h"
#include "QVDicomDataset.h"
#include "QVIODServer.h"
#include "RisUser.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TQVGuard.h"
#include "WinGuiThread.h"
#include "WinWindows.h"

#include <QObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace suptest {

inline void PrepareApplication()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_server_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv); // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
}

// Runs the GUI thread's events until the condition holds; false after
// devodirtest::WaitBound.
inline bool pumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + devodirtest::WaitBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The controller form's window as the server code sees it.
class ControllerStandIn
{
public:
    ControllerStandIn()
    {
        m_window = RegisterWindow(&m_receiver, "TServerTestController", [this](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
            if (message == WM_KV_CONNECTION_LOST) {
                ++lost;
                if (onLost)
                    onLost();
            } else if (message == WM_CLOSE) {
                ++closes;
            } else if (message == WM_COPYDATA) {
                const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                if (record != nullptr && record->dwData == COPYDATA_STATUS_LINE && record->lpData != nullptr)
                    lines.push_back(static_cast<const char*>(record->lpData));
            }
            return 0;
        });
        m_previous = DataFormHandle;
        DataFormHandle = m_window;
    }
    ~ControllerStandIn()
    {
        DataFormHandle = m_previous;
        DestroyWindow(m_window);
    }
    ControllerStandIn(const ControllerStandIn&) = delete;
    ControllerStandIn& operator=(const ControllerStandIn&) = delete;

    HWND window() const { return m_window; }
    // Runs what was posted; the number of notices since the last call.
    int takeLost()
    {
        for (int i = 0; i < 5; ++i)
            Application->ProcessMessages();
        const int count = lost;
        lost = 0;
        return count;
    }
    // The status lines without their date and time.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            const size_t blanks = line.find("  ");
            found.push_back(blanks == std::string::npos ? line : line.substr(blanks + 2));
        }
        return found;
    }
    size_t count(const std::string& text) const
    {
        const auto found = texts();
        return size_t(std::count(found.begin(), found.end(), text));
    }

    int lost = 0;
    int closes = 0;
    std::function<void()> onLost;
    std::vector<std::string> lines;

private:
    QObject m_receiver;
    HWND m_window = nullptr;
    HWND m_previous = nullptr;
};

// The debugger output of a test.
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
    ~DebugCapture() { SetDebugOutputSink(m_previous); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    size_t count(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return size_t(std::count(m_texts.begin(), m_texts.end(), text));
    }
    std::vector<std::string> texts()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
    DebugOutputSink m_previous;
};

// The application exists before anything that registers a window.
struct PreparedApplication
{
    PreparedApplication() { PrepareApplication(); }
};

// An empty server table, the process-wide server state as at start, a
// configuration folder of the test's own.
class ServerFixture : private PreparedApplication, public ::testing::Test
{
protected:
    ServerFixture()
    {
        // The windows reach the user's identity and the cached settings as
        // the program wires them.
        SetLayerHooks();
        clearTable();
        CreateServerGlobals();
        QuerySlotEvent->reset();
        QuerySlotEvent->set();
        ResultEvent->reset();
        QVGuard guard(ServerDataLock.get(), false, true);
        ServerMessageList.clear();
        ServerVersionList.clear();
        VersionsReceived = false;
    }
    ~ServerFixture() override
    {
        clearTable();
        // As the program's table does, the records stay reachable until the
        // process ends: a query's collector that still drops the rest of an
        // answer may look at its record after the test.
        static std::vector<std::unique_ptr<QVIODServer>> removed;
        for (auto& record : records)
            removed.push_back(std::move(record));
        CurrentDataServerName = "Default";
        NoDatabase = m_noDatabase;
        UseDatabase = m_useDatabase;
        CurrentRisUserID = m_user;
        StopFlag = false;
    }

    static void clearTable()
    {
        for (QVIODServer* server : ListIODServers())
            RemoveIODServer(server->name);
    }
    // A record of the test in the table; it outlives the table's entry.
    QVIODServer* addRecord(const std::string& name)
    {
        records.push_back(std::make_unique<QVIODServer>());
        records.back()->name = name;
        AddIODServer(records.back().get());
        return records.back().get();
    }
    // RAZUzoruv.ini of the test's configuration folder.
    void writeServerIni(const std::string& text) const
    {
        devodirtest::writeFile(config.file("RAZUzoruv.ini"), text);
    }

    std::vector<std::unique_ptr<QVIODServer>> records;
    devodirtest::TempFolder config{"devodir-servers"};
    devodirtest::ScopedEnv configEnv{"KV_CFG_PATH", config.path()};
    ControllerStandIn controller;
    DebugCapture debug;

private:
    bool m_noDatabase = NoDatabase;
    bool m_useDatabase = UseDatabase;
    int32_t m_user = CurrentRisUserID;
};

} // namespace suptest

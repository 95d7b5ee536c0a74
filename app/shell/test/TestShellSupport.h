#pragma once
// What the shell's tests share: the application object of the test process
// (offscreen), temporary folders and environment, the event loop run until
// something happened, a capture of the log, and a controller form whose calls
// into other subsystems are recorded.

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "DownloadPanel.h"
#include "QVLog.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"
#include "WinWindows.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shelltest {

// The test process's application object, made on first use and kept until
// the process ends (the window table outlives the tests).
inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_shell_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);
        AttachGuiThread();
    }
    return *Application;
}

// The shared helpers under the names the shell's tests use. LogCapture
// writes into a temporary folder of its own.
using devodirtest::LogCapture;
using devodirtest::readFile;
using devodirtest::ScopedEnv;
using devodirtest::TempFolder;
using devodirtest::writeFile;

// Events and the messages sent to the GUI thread, until both are done.
inline void settleWithSentMessages()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        ServeSentMessages();
    }
}

// The program on the X server of a new xvfb-run (width x height), with the
// case `childFilter` of this test program run beside it to watch the screen;
// the program is ended once the watcher is done. The program gets `config`
// as its configuration folder and folders of its own below `work` (tmp,
// run), where the script and the X server's log lie too; `extra` adds
// "NAME=value" entries to both. The watcher's exit status and the log.
struct WatchedRun {
    int status = -1;
    std::string log;
};

inline WatchedRun RunWatchedUnderXvfb(const std::string& program, const std::string& childFilter,
                                      const std::string& config, const std::string& work, int width, int height,
                                      const std::vector<std::string>& extra)
{
    const std::string tmp = work + "/tmp";
    const std::string run = work + "/run";
    std::filesystem::create_directories(tmp);
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    const std::string script = work + "/watch.sh";
    devodirtest::writeFile(script, "\"$DEVODIR_PROGRAM\" &\n"
                                   "pid=$!\n"
                                   "\"$DEVODIR_TESTS\" --gtest_filter=" +
                                       childFilter + " " + devodirtest::kRunChildCases +
                                       "\n"
                                       "status=$?\n"
                                       "kill $pid 2>/dev/null\n"
                                       "wait $pid\n"
                                       "exit $status\n");
    // This process's environment without what the program and the X server
    // get of their own.
    std::vector<std::string> added = {"QT_QPA_PLATFORM=xcb", "KV_CFG_PATH=" + config, "TMPDIR=" + tmp,
                                      "XDG_RUNTIME_DIR=" + run, "DEVODIR_PROGRAM=" + program,
                                      "DEVODIR_TESTS=" + std::filesystem::canonical("/proc/self/exe").string()};
    added.insert(added.end(), extra.begin(), extra.end());
    const std::vector<std::string> environment = devodirtest::EnvironmentReplacing(
        {"QT_QPA_PLATFORM", "KV_CFG_PATH", "TMPDIR", "XDG_RUNTIME_DIR", "DISPLAY"}, added);
    const std::string log = work + "/xvfb.log";
    WatchedRun result;
    result.status = devodirtest::SpawnAndWait(
        {"xvfb-run", "-a", "-s", "-screen 0 " + std::to_string(width) + "x" + std::to_string(height) + "x24 -br",
         "sh", script},
        environment, log);
    result.log = devodirtest::readFile(log);
    return result;
}

// Where a window stands in the window table's stacking order, 0 at the top.
inline size_t windowPlace(HWND window)
{
    std::vector<HWND> order;
    EnumWindows([&](HWND w) {
        order.push_back(w);
        return true;
    });
    return static_cast<size_t>(std::find(order.begin(), order.end(), window) - order.begin());
}

// Runs the event loop (and the sent queue) until `done` holds. The bound only
// keeps a broken test from hanging the suite; it measures nothing.
inline bool pumpUntil(const std::function<bool()>& done, int seconds = int(devodirtest::WaitBound.count()))
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ServeSentMessages();
        ::usleep(1000);
    }
    return true;
}

using devodirtest::IsolatedEnvironment;

inline const char* labelName(DownloadPanelLabel label)
{
    switch (label) {
    case DownloadPanelLabel::DOWNLOAD_QUEUE:
        return "DOWNLOAD_QUEUE";
    case DownloadPanelLabel::DOWNLOAD_OF:
        return "DOWNLOAD_OF";
    case DownloadPanelLabel::DOWNLOAD_REMAIN:
        return "DOWNLOAD_REMAIN";
    case DownloadPanelLabel::DOWN_SPEED:
        return "DOWN_SPEED";
    case DownloadPanelLabel::DOWNLOAD_STATUS:
        return "DOWNLOAD_STATUS";
    }
    return "?";
}

inline const char* gaugeName(DownloadPanelGauge gauge)
{
    return gauge == DownloadPanelGauge::GAU_FILE ? "GAU_FILE" : "GAU_COMPL";
}

// The process-wide state the controller form and the hub read, reset to the
// state of a fresh process.
inline void resetShellState()
{
    PathCommandQueue.clear();
    TextCommandQueue.clear();
    StopFlag = false;
    TextQueueReady = false;
}

// A controller form whose calls into other subsystems are written to `calls`
// as "Name(arguments)". The download panel and the status window exist and
// are hidden; there is no active viewer window.
class RecordingController
{
public:
    RecordingController()
    {
        application();
        resetShellState();
        form = std::make_unique<TNEWDATAFORM>();
        form->EndProcess = [this](int code) { calls.push_back("EndProcess(" + std::to_string(code) + ")"); };
        ControllerCalls& c = form->Calls;
        auto record = [this](const std::string& call) { calls.push_back(call); };
        c.BringToFront = [record] { record("BringToFront"); };
        c.NotifyOtherInstances = [record] { record("NotifyOtherInstances"); };
        c.CheckLinkOwnership = [record] { record("CheckLinkOwnership"); };
        c.DragOverViewports = [record](int32_t x, int32_t y, int32_t code) {
            record("DragOverViewports(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(code) + ")");
        };
        c.GetActiveViewport = [this]() { return activeViewport; };
        c.ViewerWindowShown = [this](TFORM_MAIN*) { return viewportShown; };
        c.DrawLoadingPie = [record](TFORM_MAIN*) { record("DrawLoadingPie"); };
        c.ViewerMonitor = [this](TFORM_MAIN*) { return viewportMonitor; };
        c.ConnectionStatusExists = [this] { return statusWindowExists; };
        c.ConnectionStatusVisible = [this] { return statusWindowVisible; };
        c.CheckConnection = [record] { record("CheckConnection"); };
        c.ShouldReconnect = [record] {
            record("ShouldReconnect");
            return true;
        };
        c.ShowConnectionStatus = [record] { record("ShowConnectionStatus"); };
        c.AddConnectionStatusLine = [record](const TQVString& line) { record("AddConnectionStatusLine(" + line + ")"); };
        c.ShowServerMessage = [record](int32_t monitor, int32_t kind, const TQVString& text, const TQVString& details) {
            record("ShowServerMessage(" + std::to_string(monitor) + "," + std::to_string(kind) + "," + text + ","
                   + details + ")");
            return true;
        };
        c.UpdateMoveMonitorRow = [record](const TQVString& text) { record("UpdateMoveMonitorRow(" + text + ")"); };
        c.DispatchServerEvent = [record] { record("DispatchServerEvent"); };
        c.ReceiveEvent = [record](uint16_t key, const TQVString& text) {
            record("ReceiveEvent(" + std::to_string(key) + "," + text + ")");
            return true;
        };
        c.AddNewDirectory = [this, record](const TQVString& folder) {
            record("AddNewDirectory(" + folder + ")");
            if (onAddNewDirectory)
                onAddNewDirectory(folder);
        };
        c.DownloadStudyIndex = [record](const TQVString& call) { record("DownloadStudyIndex(" + call + ")"); };
        c.GetPortalBaseAddress = [this, record](const TQVString& call) {
            record("GetPortalBaseAddress(" + call + ")");
            return portalBaseAddress;
        };
        c.AddBrowserTab = [record](const TQVString& caption, const TQVString& address) {
            record("AddBrowserTab(" + caption + "," + address + ")");
        };
        c.ReadStudyIndex = [record](const TQVString& file) { record("ReadStudyIndex(" + file + ")"); };
        c.ReadCallStudyId = [this](const TQVString&) { return callStudyId; };
        c.ReadCallListName = [](const TQVString&) { return TQVString(); };
        c.IsOfflineCall = [](const TQVString& name) { return name.rfind("Offline_", 0) == 0; };
        c.ProcessCallFile = [record](const TQVString& name) { record("ProcessCallFile(" + name + ")"); };
        c.ExtractLastPathPart = [](const TQVString& path) {
            const size_t slash = path.find_last_of("/\\");
            return slash == std::string::npos ? TQVString() : TQVString(path.substr(slash + 1));
        };
        c.DownloadPanelExists = [this] { return panelExists; };
        c.DownloadPanelVisible = [this] { return panelVisible; };
        c.SetDownloadLabel = [record](DownloadPanelLabel label, const TQVString& text) {
            record(std::string("SetDownloadLabel(") + labelName(label) + "," + text + ")");
        };
        c.SetDownloadGauge = [record](DownloadPanelGauge gauge, int32_t progress, const TQVString& caption) {
            record(std::string("SetDownloadGauge(") + gaugeName(gauge) + "," + std::to_string(progress) + "," + caption
                   + ")");
        };
        c.AddDownloadLine = [record](const TQVString& line) { record("AddDownloadLine(" + line + ")"); };
        c.CentreDownloadPanel = [record] { record("CentreDownloadPanel"); };
        c.ShowDownloadPanel = [record] { record("ShowDownloadPanel"); };
        c.HideDownloadPanel = [record] { record("HideDownloadPanel"); };
        c.StoreDownloadProgress = [record](const TQVString& text) { record("StoreDownloadProgress(" + text + ")"); };
        c.ShowDownloadsPage = [record] { record("ShowDownloadsPage"); };
        c.KeyboardFormExists = [this] { return keyboardExists; };
        c.HandleShortCut = [record](uint16_t shortCut) {
            record("HandleShortCut(" + std::to_string(shortCut) + ")");
            return 1;
        };
        c.ZOrderToolWindows = [] { return std::vector<HWND>(); };
    }

    ~RecordingController()
    {
        form.reset();
        resetShellState();
    }

    // Sends a copy-data record to the form's window, as another process does.
    LRESULT sendCopyData(uint32_t kind, const std::string& bytes)
    {
        COPYDATASTRUCT record;
        record.dwData = kind;
        record.cbData = static_cast<uint32_t>(bytes.size());
        record.lpData = bytes.data();
        return form->WndProc(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    }

    // A command text as a second start sends it (with its NUL).
    LRESULT sendCommand(const std::string& text) { return sendCopyData(0, text + std::string(1, '\0')); }

    std::unique_ptr<TNEWDATAFORM> form;
    std::vector<std::string> calls;
    std::function<void(const TQVString&)> onAddNewDirectory;
    bool panelExists = true;
    bool panelVisible = false;
    bool statusWindowExists = true;
    bool statusWindowVisible = false;
    bool keyboardExists = false;
    TFORM_MAIN* activeViewport = nullptr;
    bool viewportShown = true;
    int32_t viewportMonitor = 0;
    TQVString portalBaseAddress;
    TQVString callStudyId;
};

} // namespace shelltest

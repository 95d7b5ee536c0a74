// The controller form's window procedure: the one place where threads, units
// and other instances hand work to the GUI thread. It decodes the program's
// own messages, the kinds of WM_COPYDATA and the command texts that two of
// them carry ("zuvor://" + four-letter command + ":" + argument).

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "Cp1252.h"
#include "DownloadPanel.h"
#include "GuardedCall.h"
#include "HubMessages.h"
#include "OutputDebugString.h"
#include "ProgramClock.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVNumberText.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TIniFile.h"
#include "VclException.h"
#include "WinEvent.h"
#include "WinWindows.h"

#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

bool isHubMessage(UINT message)
{
    switch (message) {
    case WM_KV_COMMAND_TEXT:
    case WM_KV_DRAG_MOVE:
    case WM_KV_DRAG_DROP:
    case WM_KV_VIEWPORT_DRAG_MOVE:
    case WM_KV_VIEWPORT_DRAG_DROP:
    case WM_KV_REFRESH_ACTIVE_VIEWPORT:
    case WM_KV_EVENT_PENDING:
    case WM_KV_CONNECTION_LOST:
    case WM_KV_MAGNIFIER_MOVE:
    case WM_KV_INSTANCE_CLOSING:
    case WM_KV_INSTANCE_FRONT:
    case WM_COPYDATA:
        return true;
    default:
        return false;
    }
}

TQVString asciiLower(TQVString text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The class library's StrToFloat on a progress value: the whole text (blanks
// around it aside) must be a number. The download thread writes it with the
// decimal sign of the locale it captured ("57,90" under German settings);
// "." is read as well, as in every number the program exchanges.
double progressValue(const TQVString& text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && qvnum::isCSpace(text[start]))
        ++start;
    while (end > start && qvnum::isCSpace(text[end - 1]))
        --end;
    std::string number = text.substr(start, end - start);
    const TQVString decimal = TDcmDownLoadThread::ProgressDecimalPoint();
    if (!decimal.empty() && decimal != "." && number.find('.') == std::string::npos) {
        const size_t at = number.find(decimal);
        if (at != std::string::npos)
            number.replace(at, decimal.size(), ".");
    }
    bool rangeError = false;
    size_t consumed = 0;
    const double value = number.empty() ? 0.0 : qvnum::strtodC(number.c_str(), rangeError, &consumed);
    if (number.empty() || consumed != number.size() || rangeError || !std::isfinite(value))
        throw Exception("'" + text + "' is not a valid floating point value");
    return value;
}

// How often a study call held while the servers are being connected asks
// again whether the check has ended.
constexpr std::chrono::milliseconds HeldCallRetry{100};

// Waits about 100 ms while serving what other threads send to the GUI thread.
void pauseServingMessages()
{
    static std::unique_ptr<WinEvent> never = WinEvent::create(true);
    never->wait(100);
}

void processMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

// Resets a busy flag however the loop ends.
class BusyScope
{
public:
    explicit BusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyScope() { m_flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

LRESULT TNEWDATAFORM::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATEAPP)
        m_anotherProgramActive = wParam == 0;
    if (message == WM_ACTIVATEAPP || (message == WM_SIZE && wParam == SIZE_MINIMIZED)) {
        Calls.NotifyOtherInstances();
        Calls.CheckLinkOwnership();
    }
    if (QueryCancelAutoPlayMessage != 0 && message == QueryCancelAutoPlayMessage)
        return 1;
    if (message == WM_QUERYENDSESSION) {
        Close();
        return 0;
    }
    if (!isHubMessage(message)) {
        if (message == WM_CLOSE)
            Close();
        return 0;
    }

    TQVString commandText;
    bool haveCommand = false;
    switch (message) {
    case WM_KV_COMMAND_TEXT:
        haveCommand = TakePostedCommandText(lParam, commandText);
        if (!haveCommand)
            QV_LOG(QV_LOG_WARN, "Command text message without a posted text ignored");
        break;
    case WM_KV_DRAG_MOVE:
    case WM_KV_DRAG_DROP:
    case WM_KV_VIEWPORT_DRAG_MOVE:
    case WM_KV_VIEWPORT_DRAG_DROP:
    case WM_KV_MAGNIFIER_MOVE: {
        const auto x = static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFFu);
        const auto y = static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFFu);
        Calls.DragOverViewports(x, y, static_cast<int32_t>(message - WM_USER));
        break;
    }
    case WM_KV_REFRESH_ACTIVE_VIEWPORT:
        handleRefreshActiveViewport();
        return 0;
    case WM_KV_EVENT_PENDING:
        Calls.DispatchServerEvent();
        break;
    case WM_KV_CONNECTION_LOST:
        handleConnectionLost();
        break;
    case WM_KV_INSTANCE_CLOSING:
        DevodirInstanceCheck->SetEnabled(true);
        break;
    case WM_KV_INSTANCE_FRONT:
        Calls.CheckLinkOwnership();
        break;
    case WM_COPYDATA:
        if (const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam)) {
            // An event from outside answers 1 when it was taken.
            const bool taken = handleCopyData(*record, commandText);
            haveCommand = record->dwData == COPYDATA_COMMAND_TEXT;
            if (!haveCommand && taken)
                return 1;
            // The text is copied: a second start (and the RIS or script that
            // started it) goes on now instead of waiting for a box the
            // command may show a person.
            if (haveCommand && ReplyMessage(0))
                QV_LOG(QV_LOG_DEBUG, "Command text taken from another instance: " << commandText);
        }
        break;
    default:
        break;
    }
    if (haveCommand)
        runCommandText(commandText);
    return 0;
}

bool TNEWDATAFORM::handleCopyData(const COPYDATASTRUCT& record, TQVString& commandText)
{
    // The sender's bytes are exactly cbData long: a text ends at its first NUL
    // or at the end of the bytes, never beyond.
    std::string bytes;
    if (record.lpData != nullptr && record.cbData > 0)
        bytes.assign(static_cast<const char*>(record.lpData), record.cbData);
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    const TQVString text = Cp1252ToUtf8(bytes, true);

    switch (record.dwData) {
    case COPYDATA_STATUS_LINE:
        if (Calls.ConnectionStatusExists())
            Calls.AddConnectionStatusLine(text);
        break;
    case COPYDATA_MESSAGE_BOX:
        if (Application != nullptr)
            Application->MessageBox(text, "", MB_OK);
        break;
    case COPYDATA_TRANSFER_STATUS:
        Calls.UpdateMoveMonitorRow(text);
        break;
    case COPYDATA_COMMAND_TEXT:
        Calls.BringToFront();
        commandText = text;
        // A second start's command line asks for a study like a call: what
        // showing it takes counts from now. Without parameters the second
        // start only brings this one to the front.
        if (text.find_first_not_of(' ') != TQVString::npos) {
            MarkStudyCall();
            QV_LOG(QV_LOG_INFO, "Call handed over by a second start: " << text);
        }
        break;
    default:
        // An event's text goes on as the bytes sent: its sized fields count
        // bytes, and the event's reader decodes its own texts.
        return Calls.ReceiveEvent(static_cast<uint16_t>(record.dwData & 0xFFFFu), TQVString(bytes));
    }
    return false;
}

void TNEWDATAFORM::runCommandText(const TQVString& commandText)
{
    // Characters 1-8 are a prefix ("zuvor://" or "zuvor:\\") that is not
    // examined, 9-12 the command, 13 a separator, 14 on the argument.
    if (commandText.size() >= 17) {
        const TQVString longCommand = asciiLower(commandText.substr(8, 9));
        if (longCommand == "down_show") {
            if (Calls.DownloadPanelExists() && !Calls.DownloadPanelVisible()) {
                Calls.CentreDownloadPanel();
                if (!UseDatabase)
                    Calls.ShowDownloadPanel();
            }
            return;
        }
        if (longCommand == "down_hide") {
            if (Calls.DownloadPanelExists()) {
                Calls.AddDownloadLine("");
                Calls.HideDownloadPanel();
            }
            return;
        }
    }
    // A second start hands over its own command line: its "PATH:<folder>"
    // switch asks for that folder as the first start's does, shown to the
    // user even over a study the viewers already show.
    if (asciiLower(commandText.substr(0, 5)) == "path:") {
        runHandedOverFolder(commandText.substr(5));
        return;
    }
    if (commandText.size() < 12)
        return;
    const TQVString command = asciiLower(commandText.substr(8, 4));
    const TQVString argument = commandText.size() > 13 ? commandText.substr(13) : TQVString();

    auto label = [&](DownloadPanelLabel which) {
        if (Calls.DownloadPanelExists())
            Calls.SetDownloadLabel(which, argument);
    };
    if (command == "path") {
        runPathCommand(argument);
    } else if (command == "queu") {
        label(DownloadPanelLabel::DOWNLOAD_QUEUE);
    } else if (command == "f1o2") {
        label(DownloadPanelLabel::DOWNLOAD_OF);
    } else if (command == "trem") {
        label(DownloadPanelLabel::DOWNLOAD_REMAIN);
    } else if (command == "cspe") {
        label(DownloadPanelLabel::DOWN_SPEED);
    } else if (command == "dsta") {
        if (Calls.DownloadPanelExists())
            Calls.AddDownloadLine(argument);
    } else if (command == "fdon") {
        runProgressCommand(argument, DownloadPanelGauge::GAU_FILE);
        Calls.StoreDownloadProgress(argument);
    } else if (command == "prem") {
        runProgressCommand(argument, DownloadPanelGauge::GAU_COMPL);
    } else if (command == "text") {
        runTextCommand(argument);
    } else if (command == "mess") {
        runMessageCommand(argument);
    } else if (command == "webf") {
        runCallFileCommand(argument);
    }
}

void TNEWDATAFORM::runPathCommand(const TQVString& argument)
{
    PathCommandQueue.push_back(argument);
    // A command that arrives while the loop runs (it lets messages through)
    // only queues its folder.
    if (m_pathLoopRunning)
        return;
    BusyScope busy(m_pathLoopRunning);
    static const GuardTexts texts{"AddNewDirectory exception: ", "AddNewDirectory exception: ",
                                  "AddNewDirectory exception"};
    while (!PathCommandQueue.empty() && !StopFlag) {
        processMessages();
        if (StopFlag || PathCommandQueue.empty())
            break;
        // Taken off the queue before it is worked on: a folder that fails is
        // logged and dropped, and the folders behind it still get their turn.
        const TQVString folder = PathCommandQueue.front();
        PathCommandQueue.pop_front();
        GuardedCall(texts, [&] { Calls.AddNewDirectory(folder); });
    }
}

void TNEWDATAFORM::runHandedOverFolder(const TQVString& folder)
{
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(std::string(folder), error)) {
        QV_LOG(QV_LOG_WARN, "Handed-over folder not found: " << folder);
        if (Application != nullptr)
            Application->MessageBox("Verzeichnis nicht gefunden:  " + folder, "Devodir - Fehler", MB_OK | MB_ICONERROR);
        return;
    }
    QV_LOG(QV_LOG_INFO, "Folder handed over by a second start: " << folder);
    HandedOverFolders.push_back(folder);
    runPathCommand(folder);
}

void TNEWDATAFORM::runProgressCommand(const TQVString& argument, DownloadPanelGauge gauge)
{
    if (!Calls.DownloadPanelExists())
        return;
    static const GuardTexts texts{"Down Progress Update exception: ", "Down Progress Update exception: ",
                                  "Down Progress Update exception"};
    GuardedCall(texts, [&] {
        const double value = progressValue(argument);
        if (value >= 2147483648.0 || value <= -2147483649.0)
            throw Exception("'" + argument + "' is out of range");
        Calls.SetDownloadGauge(gauge, static_cast<int32_t>(value), argument + "%%");
    });
}

void TNEWDATAFORM::runTextCommand(const TQVString& argument)
{
    Calls.BringToFront();
    if (UseDatabase) {
        if (!awaitCallServer()) {
            // Handed over inside the connection check's own wait: waiting
            // here for the connection would keep the check below from ever
            // making it. The call is held until the check has ended.
            TextCommandQueue.push_back(argument);
            QV_LOG(QV_LOG_INFO, "Study call held until the image server is connected: " << argument);
            resumeHeldTextCommands();
            return;
        }
    } else if (UpServer.empty()) {
        const TQVString base = Calls.GetPortalBaseAddress(argument);
        if (!base.empty()) {
            UpServer = base;
            static const GuardTexts tabTexts{"Add browser page exception: ", "Add browser page exception: ",
                                             "Add browser page exception"};
            GuardedCall(tabTexts, [&] { Calls.AddBrowserTab("Webportal", base); });
            GuardedCall("Webportal UpServer", [&] {
                TIniFile ini(GetConfigDir() + "zuvor.ini");
                ini.WriteString("Webportal", "UpServer", base);
            });
        }
    }

    TextCommandQueue.push_back(argument);
    workTextCommands();
}

bool TNEWDATAFORM::awaitCallServer()
{
    // The study call needs the "DEFAULT" server with both connections up.
    while (!StopFlag) {
        // Everything runs on this thread: a check under way is below this
        // message, and a call taken inside it would run its queries there.
        if (Calls.ConnectionCheckBusy && Calls.ConnectionCheckBusy())
            return false;
        QVIODServer* server = Calls.GetIODServer("DEFAULT", "");
        if (server != nullptr && server->bothConnected())
            return true;
        processMessages();
        pauseServingMessages();
    }
    return true;
}

void TNEWDATAFORM::resumeHeldTextCommands()
{
    if (m_textCommandsHeld)
        return;
    m_textCommandsHeld = true;
    QTimer::singleShot(HeldCallRetry, this, [this] {
        m_textCommandsHeld = false;
        if (StopFlag || TextCommandQueue.empty())
            return;
        // Still inside the check (this timer fires in its wait too): later.
        if (UseDatabase && !awaitCallServer()) {
            resumeHeldTextCommands();
            return;
        }
        workTextCommands();
    });
}

void TNEWDATAFORM::workTextCommands()
{
    if (m_textLoopRunning)
        return;
    BusyScope busy(m_textLoopRunning);
    static const GuardTexts texts{"Startup download exception: ", "Startup download exception: ",
                                  "Startup download exception"};
    while (!TextCommandQueue.empty() && !StopFlag) {
        // Before the start-up sequence has finished, it works the calls off.
        if (!TextQueueReady)
            break;
        processMessages();
        if (StopFlag || TextCommandQueue.empty() || !TextQueueReady)
            break;
        const TQVString call = TextCommandQueue.front();
        TextCommandQueue.pop_front();
        GuardedCall(texts, [&] { Calls.DownloadStudyIndex(call); });
    }
}

void TNEWDATAFORM::runMessageCommand(const TQVString& argument)
{
    TFORM_MAIN* viewer = Calls.GetActiveViewport();
    const int32_t monitor = viewer != nullptr ? Calls.ViewerMonitor(viewer) : 0;
    const bool centre = monitor >= 0 && monitor < MonitorCount && monitor < static_cast<int32_t>(MonitorSlots);
    Calls.ShowServerMessage(centre ? monitor : -1, 3, argument, "Keine weiteren Informationen");
}

void TNEWDATAFORM::runCallFileCommand(const TQVString& argument)
{
    // The call-file readers get the whole argument, the other steps the call
    // file's name (its last path component).
    if (!UseDatabase) {
        Calls.ReadStudyIndex(argument);
        return;
    }
    const TQVString name = Calls.ExtractLastPathPart(argument);
    bool direct = !Calls.ReadCallStudyId(argument).empty() || !Calls.ReadCallListName(argument).empty();
    if (Calls.IsOfflineCall(name))
        direct = false;
    if (!direct) {
        Calls.ReadStudyIndex(argument);
        Calls.ShowDownloadsPage();
        if (Calls.DownloadPanelExists()) {
            if (!Calls.DownloadPanelVisible())
                Calls.CentreDownloadPanel();
            Calls.ShowDownloadPanel();
        }
        return;
    }
    Calls.ProcessCallFile(name);
    // Only a plain file name is removed from the web portal folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        QV_LOG(QV_LOG_WARN, "Call file not removed: unusable name \"" << name << "\"");
        return;
    }
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(std::string(BaseDir)) / std::string(name), error);
}

void TNEWDATAFORM::handleConnectionLost()
{
    OutputDebugStringA(" ------------------------------------------------------------------------------ 3391 received");
    if (!Calls.ConnectionStatusExists() || DiscMode || !UseDatabase)
        return;
    if (Calls.ConnectionStatusVisible()) {
        OutputDebugStringA("frmConnectionStatus->CheckConnection() called");
        Calls.CheckConnection();
        return;
    }
    OutputDebugStringA("shouldReconnect called");
    if (Calls.ShouldReconnect())
        Calls.ShowConnectionStatus();
}

void TNEWDATAFORM::handleRefreshActiveViewport()
{
    TFORM_MAIN* viewer = Calls.GetActiveViewport();
    if (viewer == nullptr || !Calls.ViewerWindowShown(viewer))
        return;
    Calls.DrawLoadingPie(viewer);
}

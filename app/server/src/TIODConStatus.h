#pragma once
// The connection supervisor: the window "Dorudi Ze Zuzavi - Verbindungsstatus"
// with two LEDs per server (control line, data line) and the connections'
// status lines, and the check that connects every server of the table that
// needs it. A check replaces a lost server's pair: the old objects are asked
// to stop and waited for, new ones are made, the control connection is
// started and awaited, its client id goes to the data connection, which is
// started and awaited. A server that does not answer is tried again after a
// pause of one second until it does, the user goes offline or ends the
// program. Everything runs on the GUI thread; the waits process the window
// messages, so a new request meanwhile finds the check busy.
//
// The pointer is frmConnectionStatus (ConnectionStatus.h); the start-up
// sequence makes the one instance, hidden.

#include "TForm.h"
#include "TQVString.h"
#include "WinMessages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class IQVDataset;
class QLabel;
class QObject;
class QVControlConnection;
class TElMemo;
class TPanel;
class TTimer;
class TVistaOptik;
class TzColorBtn;
class TzLed;
struct QVIODServer;

// What the connection status window asks of the rest of the program; each
// window has its own (tests replace them): the settings files fetched, the
// image store's requested marks reset, the user name sent to the servers, a
// connection log line, the user switch, and whether an outside event waits
// for the GUI thread (PendingEvent). Going offline: the viewports emptied, a
// cached favourite tool or window preset handed on, RAZUzoruv.ini read again,
// and the navigation window brought up on its downloads page.
struct ConnectionStatusWindowCalls
{
    std::function<void()> FetchServerSettings;
    std::function<void()> ResetRequestedFlags;
    std::function<void(const TQVString& userName)> SendUsername;
    std::function<void(const TQVString& text)> AddConnectionLog;
    std::function<void(int32_t userId)> SetCurrentUser;
    std::function<bool()> EventPending;
    std::function<void()> ClearAllViewports;
    std::function<void(IQVDataset* row)> AddFavouriteToolRow;
    std::function<void(IQVDataset* row)> AddCWPresetRow;
    std::function<void()> ReadClientSettings;
    std::function<void()> ShowDownloadsTab;
    std::function<void()> OpenDownloadsPage;
};

// The program's calls behind every window's own: the program's shell sets
// them when it makes its controller form, and a window's call reaches the one
// of the same name as it stands when called. One not set does nothing and
// answers false, -1 or an empty name.
struct ConnectionStatusProgramCalls : ConnectionStatusWindowCalls
{
    // The user's RIS id (-1 while there is none) and name.
    std::function<int32_t()> CurrentRisUserId;
    std::function<TQVString()> CurrentUserName;
    // Whether this run has asked the server for the user's favourite tools
    // and window presets; going offline then reads no cached copies.
    std::function<bool()> FavouriteToolsAsked;
    std::function<bool()> CWPresetsAsked;
};
extern ConnectionStatusProgramCalls ConnectionStatusCalls;

class TIODConStatus : public TForm, public ConnectionStatusWindowCalls
{
public:
    explicit TIODConStatus(QWidget* owner);
    ~TIODConStatus() override;

    TIODConStatus(const TIODConStatus&) = delete;
    TIODConStatus& operator=(const TIODConStatus&) = delete;

    // One run of the check 300 ms from now (none while an outside event
    // waits for the GUI thread: the timer then runs an idle handler).
    void CheckConnection();
    bool shouldReconnect() { return true; }
    // The check itself; `fromTimer` when the check timer runs it.
    void onCheckConnection(bool fromTimer);
    void CheckConnectionTimerIdle() {}
    // Stops and frees the record's connections and threads when it waits for
    // reconnection; an object still running after its wait stays. False when
    // the program went offline during a wait.
    bool TerminateIfNessassary(QVIODServer* server);
    // A panel of two LEDs for a further server, below the others.
    void AddServerPanel(const TQVString& name);

    void FormShow();
    void FormClose(TCloseAction& action);
    // "Offline arbeiten": the program works without the server for the rest
    // of the run, with the cached tools and presets, one unconnected
    // "Default" server and the downloads page.
    void zColorBtn1Click();
    // "Beenden": the controller form ends the program.
    void zColorBtn2Click();
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    HWND Handle() const { return m_handle; }

    // The LED of a server's line (`line` "Ctrl" or "Data"), found by name;
    // null when the window has none.
    TzLed* FindLed(const TQVString& serverName, const char* line) const;

    TPanel* DefaultBack = nullptr;
    TzLed* DefaultCtrlLED = nullptr;
    TzLed* DefaultDataLED = nullptr;
    QLabel* DefaultField1 = nullptr;
    QLabel* DefaultName = nullptr;
    QLabel* DefaultCtrlLabel = nullptr;
    QLabel* DefaultDataLabel = nullptr;
    TPanel* DefaultSplitter = nullptr;
    QLabel* Label5 = nullptr;
    TElMemo* ElMemo1 = nullptr;
    TzColorBtn* zColorBtn1 = nullptr;
    TzColorBtn* zColorBtn2 = nullptr;
    // The window owns it.
    TVistaOptik* Skin = nullptr;

    // Made on the first CheckConnection.
    std::unique_ptr<TTimer> ConnectionCheckTimer;
    bool ConnectionCheckBusy = false;
    int32_t ServerPanelCount = 0;

    // Waits that long by the tick count, sleeping 20 ms and processing the
    // window messages in turn (tests wait without real seconds).
    std::function<void(uint32_t milliseconds)> WaitProcessingMessages;
    // The messages processed once and the application restored (tests
    // replace them); the rest of its calls are ConnectionStatusWindowCalls.
    std::function<void()> ProcessMessages;
    std::function<void()> RestoreApplication;

private:
    // The steps of a check.
    void connectWithoutDatabase();
    void markServers();
    // False when the check has to end where it is (offline, or a panel
    // that cannot be made).
    enum class WalkEnd
    {
        Done,
        Offline,
        NoPanel
    };
    WalkEnd connectServers();
    WalkEnd connectServer(QVIODServer* server);
    // After a failed attempt: LEDs off-red, a pause, the supervisor asked
    // again. False when the program went offline in the pause.
    bool failedAttempt(TzLed* control, TzLed* data);
    // The log says once that a server cannot be reached, again when the
    // reason changes, and once when it is connected again: not once per
    // attempt, which comes every second while the server is down.
    void logUnreachable(const QVIODServer& server, const TQVString& reason);
    void logReachedAgain(const QVIODServer& server);
    void afterConnect(QVIODServer* server);
    void stopPanelLeds(TzLed* control, TzLed* data);
    bool needsConnecting(const QVIODServer& server) const;

    HWND m_handle = nullptr;
    // The stopped control connection of a record until its successor has
    // taken over what it had not sent.
    std::map<QVIODServer*, std::shared_ptr<QVControlConnection>> m_stoppedControls;
    // The reason last logged for each record that cannot be reached.
    std::map<const QVIODServer*, TQVString> m_unreachable;
};

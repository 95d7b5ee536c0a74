/*
 * Runs the connection status window: showing it starts a timer, whose check walks the server
 * records, takes down what is left of a lost connection pair and builds a new one, control line
 * first and data line second. The walk stays on the GUI thread and processes messages while it
 * waits, so a button click can run in the middle of it. Working offline sets NoDatabase, which the
 * walk looks at after its waits so that it ends without touching records the click has replaced.
 * ConnectionCheckBusy keeps a second check from starting inside the first.
 */
#include "TIODConStatus.h"

#include "ControllerGlobals.h"
#include "IQVThread.h"
#include "OutputDebugString.h"
#include "QVDicomDataset.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVSystemFactory_Win32.h"
#include "QVTextHelpers.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElMemo.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzLed.h"
#include "ToolFormWindow.h"
#include "WinTime.h"
#include "WinWindows.h"

#include <loki/Singleton.h>

#include <QLabel>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

// Must outlive the windows, because their wrappers refer to its members rather than copying them.
ConnectionStatusProgramCalls ConnectionStatusCalls;

namespace {

// How long a stopping connection or thread is waited for.
constexpr int64_t StopWait = 5000;
// Polls of a connection that is not connected yet, 100 ms each.
constexpr int ConnectPolls = 299;
// The RIS user id while no user is known.
constexpr int32_t NoRisUser = -1;

// A window's call that reaches the program's call of the same name as it
// stands when called; it does nothing (answers false) while the program has
// not set it.
template <class R, class... Args>
std::function<R(Args...)> ProgramCall(const std::function<R(Args...)>& call)
{
    // The capture is by reference, so a call that the program sets after the window was made is
    // still reached. The function returned here is itself never empty: a test such as `if
    // (SendUsername)` passes even while the program's call is unset, and the inner test decides.
    return [&call](Args... args) -> R {
        if (call)
            return call(std::forward<Args>(args)...);
        return R();
    };
}

// The program's answer, `none` while the program has not set the call.
template <class R>
R ProgramAnswer(const std::function<R()>& call, R none)
{
    return call ? call() : none;
}

void debugOut(const TQVString& text)
{
    OutputDebugStringA(text.c_str());
}

// The LED states of the check.
void offRed(TzLed* led)
{
    // FindLed answers null when the window has no such LED, so this helper and the next three
    // accept null.
    if (led == nullptr)
        return;
    led->SetBlinking(false);
    led->SetLit(false);
    led->SetLedColor(TLedColor::Red);
}

void offYellow(TzLed* led)
{
    if (led == nullptr)
        return;
    led->SetBlinking(false);
    led->SetLit(false);
    led->SetLedColor(TLedColor::Yellow);
}

// Blinking green stands for an attempt under way. The other three states switch the blinking off
// first, since this may be the state they replace.
void connecting(TzLed* led)
{
    if (led == nullptr)
        return;
    led->SetLit(false);
    led->SetLedColor(TLedColor::Green);
    led->SetBlinking(true);
}

void ledOn(TzLed* led)
{
    if (led == nullptr)
        return;
    led->SetBlinking(false);
    led->SetLit(true);
    led->SetLedColor(TLedColor::Green);
}

QLabel* statusLabel(QWidget* parent, const char* name, int x, int y, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet("color: white; background: transparent;");
    label->setAttribute(Qt::WA_TranslucentBackground);
    // Comes after the font is set: `move` gave only a position, and the size is computed from the
    // text in its font.
    label->adjustSize();
    return label;
}

TzLed* statusLed(QWidget* parent, const QString& name, const QRect& place)
{
    auto* led = new TzLed(parent);
    led->setObjectName(name);
    led->setGeometry(place);
    led->SetSquare(true);
    led->SetLedColor(TLedColor::Red);
    return led;
}

TzColorBtn* statusButton(QWidget* parent, const char* name, int x, int y, const char* caption)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(name);
    button->setGeometry(x, y, 153, 36);
    button->SetCaption(caption);
    button->SetHighlightColor(Qt::lightGray);
    button->SetShadowColor(Qt::black);
    return button;
}

// The constructor's own controls follow the same pattern: "Default" and "Ctrl" give "DefaultCtrl",
// to which FindLed adds "LED". A record named "Default" therefore finds the built-in panel. Object
// names compare with case, unlike the names in the server table.
QString controlName(const TQVString& serverName, const char* part)
{
    return QString::fromStdString(serverName + part);
}

// Asks a running object to stop and waits up to StopWait with the messages
// processed; true when it no longer runs.
bool stopAndWait(IQVThread& object, const char* runningText, const std::function<void()>& processMessages)
{
    if (!object.isRunning())
        return true;
    debugOut(runningText);
    object.requestStop();
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
    // present value of 0x10 give 32 ms.
    while (object.isRunning() && GetTickCount() - start < StopWait) {
        object.wait(20);
        if (processMessages)
            processMessages();
    }
    // Asked once more, because the object may have ended just as the time ran out.
    return !object.isRunning();
}

// Whether the name matches "*.dcm" (ASCII case ignored).
bool IsDcmName(const std::string& name)
{
    // The length test keeps substr in range. The bare name ".dcm" matches too, as the star may
    // stand for nothing.
    return name.size() >= 4 && AnsiLowerCase(name.substr(name.size() - 4)) == ".dcm";
}

// Names in natural order: runs of digits compare by their value, so
// "tool_2" comes before "tool_10".
bool NaturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // The casts are needed because isdigit is undefined for negative values, which a plain
        // char can hold for bytes above 127.
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            std::string na = a.substr(i, ei - i);
            std::string nb = b.substr(j, ej - j);
            // Without leading zeros the longer run is the larger number, so runs too long for an
            // integer type compare correctly: for "2" and "10" the lengths 1 and 2 decide. In a
            // run of zeros alone the search finds nothing, min turns that into the run's length,
            // and the run becomes empty, which sorts below every other number.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            // Equal values such as "007" and "7" count as the same, and the comparison goes on
            // behind both runs; from here i and j may differ.
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name is used up here, and the one with less left comes first: "tool" sorts before
    // "tool_2". Equal rests give false, as std::sort requires for equivalent names.
    return a.size() - i < b.size() - j;
}

// Hands every cached "*.dcm" dataset of the folder, in natural name order,
// to `use`; the first that cannot be read is logged and ends the folder.
void ReadCachedDatasets(const TQVString& folder, const char* failureText,
                        const std::function<void(IQVDataset*)>& use)
{
    std::error_code error;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty range, so a missing cache
    // yields no rows and no log line.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(folder), error)) {
        const std::string name = entry.path().filename().string();
        if (IsDcmName(name) && entry.is_regular_file(error))
            names.push_back(name);
    }
    // The directory iterator promises no order, so the rows would otherwise come in an arbitrary
    // one.
    std::sort(names.begin(), names.end(), NaturalLess);
    for (const std::string& name : names) {
        try {
            // The dataset lives for one round, so the pointer given to `use` is good only during
            // that call. An exception out of `use` reaches the same handlers as a failed read and
            // ends the folder as well.
            QVDicomDataset dataset;
            dataset.loadFile(folder + "/" + name);
            if (use)
                use(&dataset);
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_ERROR, failureText << e.what());
            return;
        } catch (...) {
            QV_LOG(QV_LOG_ERROR, failureText << "unknown exception");
            return;
        }
    }
}

} // namespace

// Builds the window with the one panel of the server "Default". That panel is also the model for
// further servers: AddServerPanel reads its geometry, colours, fonts and texts, so a change here
// shows in the panels added later.
TIODConStatus::TIODConStatus(QWidget*) : TForm(nullptr)
{
    setWindowFlag(Qt::FramelessWindowHint);
    resize(516, 338);
    SetCaption("Dorudi Ze Zuzavi - Verbindungsstatus");

    DefaultBack = new TPanel(this);
    DefaultBack->setObjectName("DefaultBack");
    DefaultBack->setGeometry(20, 34, 483, 93);
    DefaultField1 = statusLabel(DefaultBack, "DefaultField1", 12, 10, "ZAZ Server:");
    DefaultName = statusLabel(DefaultBack, "DefaultName", 110, 10, "Default Server");
    DefaultCtrlLED = statusLed(DefaultBack, "DefaultCtrlLED", QRect(12, 36, 17, 17));
    DefaultCtrlLabel = statusLabel(DefaultBack, "DefaultCtrlLabel", 38, 37, "ZAZ Steuerleitung");
    DefaultDataLED = statusLed(DefaultBack, "DefaultDataLED", QRect(12, 62, 17, 17));
    DefaultDataLabel = statusLabel(DefaultBack, "DefaultDataLabel", 38, 63, "ZAZ Datenleitung");
    DefaultSplitter = new TPanel(DefaultBack);
    DefaultSplitter->setObjectName("DefaultSplitter");
    // Lies along the panel's lower edge: the top at 90 plus the height of 3 gives the panel's
    // height of 93.
    DefaultSplitter->setGeometry(0, 90, 483, 3);
    DefaultSplitter->SetColor(QColor(200, 200, 200));
    Label5 = statusLabel(this, "Label5", 20, 134, "Verbindung:");
    ElMemo1 = new TElMemo(this);
    ElMemo1->setObjectName("ElMemo1");
    ElMemo1->setGeometry(20, 152, 483, 130);
    ElMemo1->setReadOnly(true);
    ElMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    zColorBtn1 = statusButton(this, "zColorBtn1", 20, 292, "Offline arbeiten");
    zColorBtn2 = statusButton(this, "zColorBtn2", 350, 292, "Beenden");

    zColorBtn1->OnClick = [this] { zColorBtn1Click(); };
    zColorBtn2->OnClick = [this] { zColorBtn2Click(); };
    OnShow = [this] { FormShow(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };

    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    Skin->ThemeColorButton(zColorBtn1);
    Skin->ThemeColorButton(zColorBtn2);
    Skin->ThemePanel(DefaultBack);
    Skin->ThemeMemo(ElMemo1, 0);
    // The status lines: white bold text.
    QFont memoFont = ElMemo1->font();
    memoFont.setBold(true);
    ElMemo1->setFont(memoFont);
    ElMemo1->SetFontColor(Qt::white);
    Skin->SetCaption("Dorudi Ze Zuzavi - Verbindungsstatus");

    ProcessMessages = [] {
        if (Application != nullptr)
            Application->ProcessMessages();
    };
    // Waits in steps of about 20 ms and processes messages after each, so 100 ms take around five
    // rounds. Handlers run inside this call and may set NoDatabase or ask for another check, so a
    // caller has to look at its state again afterwards.
    WaitProcessingMessages = [this](uint32_t milliseconds) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (ProcessMessages)
                ProcessMessages();
        }
    };
    RestoreApplication = [] {
        if (Application != nullptr)
            Application->Restore();
    };
    FetchServerSettings = ProgramCall(ConnectionStatusCalls.FetchServerSettings);
    ResetRequestedFlags = ProgramCall(ConnectionStatusCalls.ResetRequestedFlags);
    SendUsername = ProgramCall(ConnectionStatusCalls.SendUsername);
    AddConnectionLog = ProgramCall(ConnectionStatusCalls.AddConnectionLog);
    SetCurrentUser = ProgramCall(ConnectionStatusCalls.SetCurrentUser);
    EventPending = ProgramCall(ConnectionStatusCalls.EventPending);
    ClearAllViewports = ProgramCall(ConnectionStatusCalls.ClearAllViewports);
    AddFavouriteToolRow = ProgramCall(ConnectionStatusCalls.AddFavouriteToolRow);
    AddCWPresetRow = ProgramCall(ConnectionStatusCalls.AddCWPresetRow);
    ReadClientSettings = ProgramCall(ConnectionStatusCalls.ReadClientSettings);
    ShowDownloadsTab = ProgramCall(ConnectionStatusCalls.ShowDownloadsTab);
    OpenDownloadsPage = ProgramCall(ConnectionStatusCalls.OpenDownloadsPage);

    m_handle = RegisterToolFormWindow(this, "TIODConStatus", [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return WndProc(message, wParam, lParam);
    });
}

TIODConStatus::~TIODConStatus()
{
    // The registered function holds `this`, so the registration has to go before the window does.
    ForgetToolFormWindow(this);
}

// Arranges a tick in 300 ms instead of checking at once, so the caller returns first. Which
// handler the tick reaches is settled now, by whether an event is pending, and not when the timer
// fires. The timer is made once and reused by later calls.
void TIODConStatus::CheckConnection()
{
    debugOut("New Timer created");
    if (ConnectionCheckTimer == nullptr)
        ConnectionCheckTimer = std::make_unique<TTimer>(this);
    ConnectionCheckTimer->SetEnabled(false);
    ConnectionCheckTimer->SetInterval(300);
    if (EventPending && EventPending())
        ConnectionCheckTimer->OnTimer = [this] { CheckConnectionTimerIdle(); };
    else
        ConnectionCheckTimer->OnTimer = [this] { onCheckConnection(true); };
    ConnectionCheckTimer->SetEnabled(true);
}

// Runs one whole check: panels and LEDs of the servers first, then their connections one after
// another. It can be called again while it runs, since its waits process messages; the busy flag
// sends such a call away.
void TIODConStatus::onCheckConnection(bool fromTimer)
{
    debugOut("onCheckConnection called\n");
    // Stopped before the walk, which can last for minutes, so that the same timer does not keep
    // ticking into it.
    if (fromTimer && ConnectionCheckTimer != nullptr)
        ConnectionCheckTimer->SetEnabled(false);
    if (ConnectionCheckBusy) {
        debugOut(" --------------------------------------- already in");
        return;
    }
    ConnectionCheckBusy = true;
    debugOut(" ------------------------------------------------------------------------------ NOW  in");
    try {
        if (NoDatabase) {
            // ConnectionCheckBusy stays set: later runs end at once.
            connectWithoutDatabase();
            return;
        }
        markServers();
        const WalkEnd end = connectServers();
        if (end == WalkEnd::Offline) {
            // Going offline replaced the table under the check; it ends here
            // and, as every run without the database, keeps the check busy.
            return;
        }
        // A walk that ended for want of LEDs skips only these debug lines; it otherwise finishes
        // as a complete one does.
        if (end == WalkEnd::Done) {
            debugOut(" ------------------------------------------------------------------------------ NOW  out");
            debugOut("FERTIG\n\n");
        }
        ConnectionCheckBusy = false;
        if (RestoreApplication)
            RestoreApplication();
        Hide();
    } catch (...) {
        // A check that failed half-way must not keep every later one out.
        if (!NoDatabase)
            ConnectionCheckBusy = false;
    }
}

// Gives the first record of the table, the one with the lowest lower-cased name, a pair of
// connection objects without threads. Whoever follows the record's pointers finds objects there,
// but nothing dials. An empty table is left as it is.
void TIODConStatus::connectWithoutDatabase()
{
    const std::vector<QVIODServer*> servers = ListIODServers();
    if (!servers.empty()) {
        QVIODServer* first = servers.front();
        auto control = std::make_shared<QVControlConnection>(first->host, first->controlPort, &first->reconnect);
        auto data =
            std::make_shared<QVDataConnection>(first->host, first->dataPort, &first->reconnect, control);
        SetIODServerConnections(first, control, data);
        // With the flag still set, GetIODServer would answer null for this record as the current
        // data server and post another request to reconnect.
        first->reconnect = false;
    }
    if (FetchServerSettings)
        FetchServerSettings();
    if (RestoreApplication)
        RestoreApplication();
    Hide();
}

// `line` is "Ctrl" or "Data". The search goes through the whole tree below the window, so it
// reaches LEDs inside their server's panel; null when there is none of that name.
TzLed* TIODConStatus::FindLed(const TQVString& serverName, const char* line) const
{
    return findChild<TzLed*>(controlName(serverName, line) + "LED");
}

// markServers goes by this test alone, while connectServer also connects records that are marked
// as configured. A configured server that is neither the default nor the current one therefore
// starts out yellow and turns red when its own attempt begins.
bool TIODConStatus::needsConnecting(const QVIODServer& server) const
{
    const TQVString key = AnsiLowerCase(server.name);
    return key == "default" || key == AnsiLowerCase(CurrentDataServerName);
}

// Done for the whole table before the first attempt, because the walk may stay at one server for a
// long time and the LEDs of those behind it would show an outdated state until then.
void TIODConStatus::markServers()
{
    debugOut("iterating IODServers [set LED] ");
    for (QVIODServer* server : ListIODServers()) {
        debugOut("onCheck:   " + server->name);
        if (findChild<QWidget*>(controlName(server->name, "Back")) == nullptr) {
            debugOut("IODServer not in UI: " + server->name);
            AddServerPanel(server->name);
        }
        if (!server->reconnect)
            continue;
        debugOut("IODServer no connection, find LEDs: " + server->name);
        TzLed* control = FindLed(server->name, "Ctrl");
        TzLed* data = FindLed(server->name, "Data");
        if (!needsConnecting(*server)) {
            debugOut("No need to establish connection: " + server->name);
            offYellow(control);
            offYellow(data);
        } else {
            offRed(control);
            offRed(data);
        }
    }
}

TIODConStatus::WalkEnd TIODConStatus::connectServers()
{
    debugOut("iterating IODServers [check offline] ");
    // The list is a copy of the pointers. Going offline replaces the table during the walk, but
    // the records stay allocated, and the early return keeps the loop from going on to the next
    // old one.
    for (QVIODServer* server : ListIODServers()) {
        const WalkEnd end = connectServer(server);
        if (end != WalkEnd::Done)
            return end;
    }
    return WalkEnd::Done;
}

// Writes a reason only when it differs from the last one noted for this record, so the retries do
// not fill the log: the reasons A, A, B, A give three lines. A record without an entry starts with
// an empty text, so an empty reason would not be logged; callers put in a text of their own for
// that case.
void TIODConStatus::logUnreachable(const QVIODServer& server, const TQVString& reason)
{
    TQVString& logged = m_unreachable[&server];
    if (logged == reason)
        return;
    logged = reason;
    QV_LOG(QV_LOG_WARN, "Image server "
                            << server.name << " cannot be reached: " << reason
                            << "; trying again every second until it answers or the user works offline");
}

// Does nothing for a record without a logged failure, so a connection that works at the first
// attempt leaves no line here. Erasing the entry lets the next outage be logged even if its reason
// is the same.
void TIODConStatus::logReachedAgain(const QVIODServer& server)
{
    const auto logged = m_unreachable.find(&server);
    if (logged == m_unreachable.end())
        return;
    m_unreachable.erase(logged);
    QV_LOG(QV_LOG_INFO, "Image server " << server.name << " connected again at " << server.host
                                        << " Port: " << server.controlPort << "/" << server.dataPort);
}

// Answers whether another attempt is to follow. The pause processes messages, so the user can
// choose offline work during it; the answer is then false and no loss is reported.
bool TIODConStatus::failedAttempt(TzLed* control, TzLed* data)
{
    offRed(control);
    offRed(data);
    if (WaitProcessingMessages)
        WaitProcessingMessages(1000);
    if (NoDatabase)
        return false;
    PostConnectionLost();
    return true;
}

// Stays with one server until it is connected, needs no connection, has no LEDs or the user goes
// offline. Each `continue` starts a complete new attempt, which first takes down the objects of
// the previous one. The number of attempts has no limit, so the servers behind this one in the
// list wait for it.
TIODConStatus::WalkEnd TIODConStatus::connectServer(QVIODServer* server)
{
    while (true) {
        debugOut("IODServer in ui, find LEDs: " + server->name);
        TzLed* controlLed = FindLed(server->name, "Ctrl");
        TzLed* dataLed = FindLed(server->name, "Data");
        if (controlLed == nullptr || dataLed == nullptr) {
            debugOut("add controls new\n");
            AddServerPanel(server->name);
            debugOut("find controls new\n");
            controlLed = FindLed(server->name, "Ctrl");
            dataLed = FindLed(server->name, "Data");
            // Ends here instead of trying again, since another round would add yet another panel.
            if (controlLed == nullptr || dataLed == nullptr)
                return WalkEnd::NoPanel;
        }
        // A server that is neither default, current nor configured is not dialled; its LEDs only
        // show yellow while its flag is set.
        if (!needsConnecting(*server) && !server->configured) {
            if (server->reconnect) {
                debugOut("IODServer in ui, check LEDs: " + server->name);
                offYellow(controlLed);
                offYellow(dataLed);
            }
            return WalkEnd::Done;
        }
        // In this walk the flag is cleared only after both lines are up, so a failed attempt
        // passes this test again in the next round.
        if (!server->reconnect)
            return WalkEnd::Done;

        debugOut("TerminateIfNessassary called:");
        // False means that the user went offline during one of the waits inside.
        if (!TerminateIfNessassary(server))
            return WalkEnd::Offline;
        if (QuerySlotEvent != nullptr)
            QuerySlotEvent->set();
        // An object that did not stop in time is never overwritten: it is
        // asked to stop again.
        if (server->controlConnection != nullptr || server->dataConnection != nullptr ||
            server->controlThread != nullptr || server->dataThread != nullptr)
            continue;

        debugOut("Make LEDS \n");
        offRed(controlLed);
        offRed(dataLed);
        if (ProcessMessages)
            ProcessMessages();
        if (WaitProcessingMessages)
            WaitProcessingMessages(100);
        if (NoDatabase)
            return WalkEnd::Offline;
        connecting(controlLed);

        debugOut("Create new CC \n");
        QV_LOG(QV_LOG_TRACE, "Create new QVControlConnection");
        // Both connections get the address of the record's own flag, so a loss on either line
        // marks this record. The address stays good because records are not freed.
        auto control = std::make_shared<QVControlConnection>(server->host, server->controlPort, &server->reconnect);
        // TerminateIfNessassary put the old control connection aside. If this attempt fails too,
        // the object made here is put aside in turn with the queues it took over, so unsent
        // requests pass through any number of failed attempts. They move before the new thread
        // starts, while nothing else works on the new object.
        if (auto stopped = m_stoppedControls.find(server); stopped != m_stoppedControls.end()) {
            // What the lost connection had not sent goes out on the new one.
            control->takeOverQueues(*stopped->second);
            m_stoppedControls.erase(stopped);
        }
        auto& factory = Loki::SingletonHolder<QVSystemFactory_Win32>::Instance();
        std::unique_ptr<IQVThread> controlThread = factory.createThread(control.get(), false, false);

        debugOut("Create new DC \n");
        QV_LOG(QV_LOG_TRACE, "Create new QVDataConnection");
        auto data = std::make_shared<QVDataConnection>(server->host, server->dataPort, &server->reconnect, control);
        std::unique_ptr<IQVThread> dataThread = factory.createThread(data.get(), false, false);
        // Other threads may copy the pair at any moment, hence the setter with its lock; the two
        // thread objects belong to the GUI thread alone and are assigned directly.
        SetIODServerConnections(server, control, data);
        server->controlThread = std::move(controlThread);
        server->dataThread = std::move(dataThread);

        debugOut("get result Data \n");
        // Both lines share the data connection's store. It is handed over before the start, so the
        // control thread does not run without it.
        control->setResultData(data->getResultData());
        debugOut("tread start \n");
        server->controlThread->start();

        debugOut("before loop ctrl \n");
        // At most 299 polls of 100 ms, so about 30 seconds; a success or a reported failure ends
        // the wait early.
        for (int poll = 1; poll < ConnectPolls + 1; ++poll) {
            if (control->hasFailed() || control->isConnected())
                break;
            if (WaitProcessingMessages)
                WaitProcessingMessages(100);
            if (NoDatabase)
                return WalkEnd::Offline;
        }
        debugOut("before check connection  \n");
        // The loop ends in the same way for a success, a failure and a timeout, so the state is
        // asked again. A timeout leaves no reason in the connection, and the text about the wait
        // takes its place.
        if (!control->isConnected()) {
            const TQVString reason = control->connectFailure();
            logUnreachable(*server, reason.empty() ? "no answer at " + server->host + " Port: " +
                                                         TQVString(server->controlPort) + " within the wait"
                                                   : reason);
            if (!failedAttempt(controlLed, dataLed))
                return WalkEnd::Offline;
            continue;
        }

        ledOn(controlLed);
        debugOut("Data set client id \n");
        // The client id is there only once the control line is connected, which is why the data
        // thread starts second and not alongside the first.
        data->setClientId(control->clientId());
        debugOut("before start data  \n");
        server->dataThread->start();
        connecting(dataLed);

        debugOut("loop data  \n");
        for (int poll = 1; poll < ConnectPolls + 1; ++poll) {
            if (data->hasFailed() || data->isConnected())
                break;
            if (WaitProcessingMessages)
                WaitProcessingMessages(100);
            if (NoDatabase)
                return WalkEnd::Offline;
        }
        debugOut("loop data done \n");
        if (!data->isConnected()) {
            const TQVString reason = data->connectFailure();
            logUnreachable(*server, reason.empty() ? "no answer at " + server->host + " Port: " +
                                                         TQVString(server->dataPort) + " within the wait"
                                                   : reason);
            // The control line that did connect is given up as well: the record's flag is still
            // set, so the next round stops both lines and begins again with the control line.
            if (!failedAttempt(controlLed, dataLed))
                return WalkEnd::Offline;
            continue;
        }

        ledOn(dataLed);
        // Cleared before afterConnect, so that a "DATA" lookup made from the program's calls gets
        // this record and not null.
        server->reconnect = false;
        logReachedAgain(*server);
        afterConnect(server);
        // The program's calls may have processed messages, so an offline click is looked for once
        // more.
        return NoDatabase ? WalkEnd::Offline : WalkEnd::Done;
    }
}

// Each step has a handler of its own, so a failure in one does not keep the next from running. It
// also does not reach onCheckConnection, whose handler would skip hiding the window although the
// server is connected.
void TIODConStatus::afterConnect(QVIODServer* server)
{
    try {
        debugOut("reactivate ");
        if (ResetRequestedFlags)
            ResetRequestedFlags();
        debugOut("reactivate DONE");
    } catch (...) {
        debugOut("reactivate EXCEPTION");
    }
    try {
        debugOut("sendUsernameToAllIODServers ");
        if (SendUsername)
            SendUsername(ProgramAnswer(ConnectionStatusCalls.CurrentUserName, TQVString()));
        debugOut("sendUsernameToAllIODServers DONE");
    } catch (...) {
        debugOut("sendUsernameToAllIODServers EXCEPTION");
    }
    // Concerns the default server only, and only while no user is known, so a reconnection in the
    // middle of a session leaves the current user alone. An unset program call counts as no user.
    if (ProgramAnswer(ConnectionStatusCalls.CurrentRisUserId, NoRisUser) == NoRisUser &&
        AnsiLowerCase(server->name) == "default") {
        try {
            debugOut("Make Defaults");
            if (AddConnectionLog)
                AddConnectionLog("Benutzerdaten werden geladen...");
            if (SetCurrentUser)
                SetCurrentUser(-1);
            debugOut("Make Defaults - done");
        } catch (...) {
            debugOut("Make Defaults EXCEPTION");
        }
    }
}

// Stops the control connection, the data connection and then their threads, each with a wait of up
// to about 5 seconds. A part that does not stop in time stays in the record and the answer is
// still true; connectServer sees the remaining pointer and calls again. False comes only from
// going offline.
bool TIODConStatus::TerminateIfNessassary(QVIODServer* server)
{
    if (server == nullptr || !server->reconnect)
        return true;
    debugOut("Terminate: CONNECTION LOST");

    if (std::shared_ptr<QVControlConnection> control = server->controlConnection) {
        debugOut("Terminate: Con NOT NULL: CTRL");
        const bool stopped = stopAndWait(*control, "Terminate: Con is running: CTRL", ProcessMessages);
        // An offline click during the wait has taken the record out of the table and asked its
        // connections to stop, so the record is left as it is.
        if (NoDatabase)
            return false;
        if (stopped) {
            debugOut("Terminate: Con NOT RUNNING: CTRL");
            // Kept until its successor has taken over its queues.
            m_stoppedControls[server] = control;
            // The setter replaces both pointers at once, so the other half is passed back
            // unchanged.
            SetIODServerConnections(server, nullptr, server->dataConnection);
        }
    }
    if (std::shared_ptr<QVDataConnection> data = server->dataConnection) {
        debugOut("Terminate: Con NOT NULL: DATA");
        const bool stopped = stopAndWait(*data, "Terminate: Con is running: DATA", ProcessMessages);
        if (NoDatabase)
            return false;
        if (stopped) {
            debugOut("Terminate: Con NOT RUNNING: DATA");
            SetIODServerConnections(server, server->controlConnection, nullptr);
        }
    }
    // Index 0 is the control thread, 1 the data thread. The results are kept because the threads
    // are stopped in this order but deleted in the reverse one. A missing thread leaves its entry
    // false, so nothing is reset for it.
    bool threadStopped[2] = {false, false};
    const std::pair<std::unique_ptr<IQVThread>*, const char*> threads[2] = {{&server->controlThread, "CTRL"},
                                                                             {&server->dataThread, "DATA"}};
    for (size_t i = 0; i < 2; ++i) {
        std::unique_ptr<IQVThread>& thread = *threads[i].first;
        if (thread == nullptr)
            continue;
        debugOut(TQVString("Terminate: IS NOT NULL: ") + threads[i].second);
        threadStopped[i] =
            stopAndWait(*thread, (TQVString("Terminate: IS RUNNING: ") + threads[i].second).c_str(), ProcessMessages);
        if (NoDatabase)
            return false;
    }
    // The data connection asks its control connection, and through it the
    // control thread, whether it is to stop: the control thread goes only
    // once the data thread has ended.
    if (threadStopped[1]) {
        debugOut("Terminate: NOW NOT RUNNING: DATA");
        server->dataThread.reset();
    }
    // The pointer is tested rather than threadStopped[1], so a data thread that went in an earlier
    // call counts as ended. If the data thread hangs, a stopped control thread is kept; the next
    // call finds it not running and can delete it without a wait.
    if (threadStopped[0] && server->dataThread == nullptr) {
        debugOut("Terminate: NOW NOT RUNNING: CTRL");
        server->controlThread.reset();
    }
    debugOut("Terminate: TERMINATING OK");
    return true;
}

// Adds a panel below the present ones, makes the window taller by one panel and moves the controls
// underneath down by the same amount. With the constructor's height of 93 and top of 34, a panel
// count of 1 places the panel at 34 + 93 = 127 and a count of 2 at 34 + 186 = 220. The count goes
// up first, as position 0 is the default panel's.
void TIODConStatus::AddServerPanel(const TQVString& name)
{
    ++ServerPanelCount;
    const int step = DefaultBack->height();
    resize(width(), height() + step);
    for (QWidget* below : std::initializer_list<QWidget*>{zColorBtn1, zColorBtn2, Label5, ElMemo1})
        below->move(below->x(), below->y() + step);

    auto* panel = new TPanel(this);
    panel->setObjectName(controlName(name, "Back"));
    panel->setGeometry(DefaultBack->x(), DefaultBack->y() + step * ServerPanelCount, DefaultBack->width(),
                       DefaultBack->height());
    panel->SetColor(DefaultBack->Color());
    // FindLed looks for exactly these names; with other ones connectServer would take the server
    // for one without LEDs.
    statusLed(panel, controlName(name, "CtrlLED"), DefaultCtrlLED->geometry());
    statusLed(panel, controlName(name, "DataLED"), DefaultDataLED->geometry());
    auto copyLabel = [panel](QLabel* model, const QString& labelName, const QString& text) {
        auto* label = new QLabel(text, panel);
        label->setObjectName(labelName);
        label->setFont(model->font());
        label->setStyleSheet(model->styleSheet());
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->move(model->pos());
        label->adjustSize();
        label->show();
    };
    copyLabel(DefaultCtrlLabel, controlName(name, "CtrlLabel"), DefaultCtrlLabel->text());
    copyLabel(DefaultDataLabel, controlName(name, "DataLabel"), DefaultDataLabel->text());
    copyLabel(DefaultField1, controlName(name, "Field1"), DefaultField1->text());
    copyLabel(DefaultName, controlName(name, "Name"), QString::fromStdString(name + " (Bilder Server)"));
    auto* splitter = new TPanel(panel);
    splitter->setObjectName(controlName(name, "Splitter"));
    splitter->setGeometry(DefaultSplitter->geometry());
    splitter->SetColor(DefaultSplitter->Color());
    // A child added to a window that is already visible stays hidden until it is shown itself.
    panel->show();

    Skin->ThemePanel(panel);
    if (ProcessMessages)
        ProcessMessages();
}

void TIODConStatus::FormShow()
{
    CheckConnection();
}

void TIODConStatus::FormClose(TCloseAction&)
{
    if (RestoreApplication)
        RestoreApplication();
}

// Switches the program to offline work. The click may arrive inside one of the waits of
// connectServer, which goes on when this returns, so NoDatabase is set before anything else
// changes and the interrupted walk finds it on its next look.
void TIODConStatus::zColorBtn1Click()
{
    // Kept until the program ends: from now on the controller form starts no
    // more checks.
    NoDatabase = true;
    UseDatabase = false;
    if (ClearAllViewports)
        ClearAllViewports();
    const TQVString cache = GetTempDir() + "/Devodir/Cache/";
    // A list that was already asked for is not read from the cache as well. While the program has
    // not set the call, the answer is false and the cache is read.
    if (!ProgramAnswer(ConnectionStatusCalls.FavouriteToolsAsked, false))
        ReadCachedDatasets(cache + "Tools", "Read tool dataset failed: ", AddFavouriteToolRow);
    if (!ProgramAnswer(ConnectionStatusCalls.CWPresetsAsked, false))
        ReadCachedDatasets(cache + "CWPresets", "Read cw dataset failed: ", AddCWPresetRow);

    // One unconnected "Default" server; the records that leave the table stay
    // allocated, their connections are asked to stop.
    for (QVIODServer* server : ListIODServers()) {
        // The loop runs over a copy of the list, so entries can be removed inside it. The
        // connections are asked to stop but not waited for, as this click may itself be running
        // within stopAndWait for one of them.
        const IODServerConnections pair = GetIODServerConnections(server);
        if (pair.control != nullptr)
            pair.control->requestStop();
        if (pair.data != nullptr)
            pair.data->requestStop();
        RemoveIODServer(server->name);
    }
    // Owned here until the table has the record, so an exception before that frees it.
    auto made = std::make_unique<QVIODServer>();
    made->name = "Default";
    AddIODServer(made.get());
    QVIODServer* server = made.release(); // records live until the process ends
    CurrentDataServerName = "Default";
    // The new record has no host and port 0, and no threads are made for these objects; they only
    // fill the record's pointers.
    auto control = std::make_shared<QVControlConnection>(server->host, server->controlPort, &server->reconnect);
    auto data = std::make_shared<QVDataConnection>(server->host, server->dataPort, &server->reconnect, control);
    SetIODServerConnections(server, control, data);
    // A new record starts with the flag set, which would make a "DATA" lookup without a name
    // answer null.
    server->reconnect = false;

    if (ShowDownloadsTab)
        ShowDownloadsTab();
    if (FetchServerSettings)
        FetchServerSettings();
    if (ReadClientSettings)
        ReadClientSettings();
    // An interrupted walk ends as offline and returns without hiding the window, so that is done
    // here.
    Hide();
    if (OpenDownloadsPage)
        OpenDownloadsPage();
}

void TIODConStatus::zColorBtn2Click()
{
    // Posted, so this handler returns before the controller form deals with the close; without
    // that form the button does nothing.
    if (DataFormHandle != nullptr)
        PostMessageA(DataFormHandle, WM_CLOSE, 0, 0);
}

LRESULT TIODConStatus::WndProc(UINT, WPARAM, LPARAM)
{
    // The keep-on-top hook has seen the tool-window messages already.
    return 0;
}

// The controller form: construction, its window and the defaults of the calls
// it makes into other subsystems.

#include "TNEWDATAFORM.h"
#include "ViewerHooks.h"

#include "CallStudyHandling.h"
#include "HttpServer.h"
#include "ConnectionStatus.h"
#include "ControllerGlobals.h"
#include "DownloadPanel.h"
#include "EventCalls.h"
#include "HubMessages.h"
#include "IQVEvent.h"
#include "IndexedFolder.h"
#include "IntegrationCalls.h"
#include "KeyboardCalls.h"
#include "LayerHooks.h"
#include "MenuBandCalls.h"
#include "NavigatorCalls.h"
#include "PendingSeriesQueries.h"
#include "PrintPageAccess.h"
#include "QVIODServer.h"
#include "QVIconImporter.h"
#include "QVLastError.h"
#include "QVLog.h"
#include "ReconstructImage.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StartUpCalls.h"
#include "StudyAvailableCalls.h"
#include "TNavigationForm.h"
#include "TCorbaConnectThread.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TDevodirHint.h"
#include "TFORM_MAIN.h"
#include "ViewerCalls.h"
#include "MonitorBands.h"
#include "MonitorLayoutEngines.h"
#include "SeriesPager.h"
#include "ViewerSeriesSlots.h"
#include "ViewportDrops.h"
#include "ViewportServices.h"
#include "ViewportWindowPresets.h"
#include "WinWidgetWindow.h"
#include "WinWindows.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

#include <unistd.h>

// Builds the controller form and wires it to the rest of the program. The constructor takes or
// makes a ProgramContext, creates the viewer grid and the helpers that work on it, and gives each
// helper callbacks into the form. It then sets up the timers, the window that receives messages
// and the application's shortcut handler. fillCalls fills the table of calls into other
// subsystems, and the destructor ends the connect threads before it destroys the window. This
// global points to the form constructed last, until that form is destroyed.
TNEWDATAFORM* NEWDATAFORM = nullptr;

namespace
{

// Makes a context for a form constructed without one, over the global viewport grid and data
// store. DataMan is read at this moment, so it has to be set before the form is constructed.
std::unique_ptr<ProgramContext> ContextOverTheProgramsGlobals()
{
    auto context = std::make_unique<ProgramContext>(ViewportGrid);
    context->Store = DataMan;
    return context;
}

} // namespace

// The caller keeps ownership of this context and has to keep it alive as long as the form, which
// holds a reference to it.
TNEWDATAFORM::TNEWDATAFORM(ProgramContext& context) : TNEWDATAFORM(&context, nullptr) {}

TNEWDATAFORM::TNEWDATAFORM() : TNEWDATAFORM(nullptr, ContextOverTheProgramsGlobals()) {}

// The two public constructors pass either a foreign context or an owned one, never neither, as
// Context is bound to one of them. Members are initialised in the order of their declaration, so
// m_ownContext has to be declared before Context, and Context before ImagingEntries.
TNEWDATAFORM::TNEWDATAFORM(ProgramContext* context, std::unique_ptr<ProgramContext> ownContext)
    : TForm(nullptr),
      m_ownContext(std::move(ownContext)),
      Context(context != nullptr ? *context : *m_ownContext),
      ImagingEntries(Context.Imaging)
{
    // Set before the helpers are made, so that code called from this constructor already finds the
    // form through the global.
    NEWDATAFORM = this;

    // The form resource: no border, hidden, keys before the controls.
    SetCaption("zivandb");
    setWindowFlag(Qt::FramelessWindowHint);
    OnClose = [this](TCloseAction& action) { FormClose(action); };
    OnShow = [this] { FormShow(); };
    // _exit ends the process at once, without static destructors or atexit handlers; whatever must
    // be saved has to be written before EndProcess is called.
    EndProcess = [](int exitCode) { ::_exit(exitCode); };
    fillCalls();
    // The drops, layouts, viewport services and presets below all take *ViewerGrid, so the grid
    // has to exist before them.
    ViewerGrid = MakeViewerWindowGrid(*this);
    // The drops reach the form only through these callbacks. PrintPagesCall is looked up on each
    // call and not here, so it may still be set or replaced after construction.
    Drops = std::make_unique<ViewportDrops>(
        Context, *ViewerGrid,
        ViewportDropCalls{
            .LoadItem = [this](TElTreeItem* item, TFORM_MAIN* viewer,
                               bool flag) { ImageLoadHandler(item, viewer, flag); },
            .FreeSeriesSlot = [this] { return GetFreeSeriesSlot(); },
            .CopySeriesImages =
                [this](int32_t sourceSeries, int32_t firstSourceImage, int32_t targetSeries, int32_t firstTargetImage,
                       int32_t count, bool release, TForm* targetWindow, bool restoreWindow) {
                    CopySeriesImages(sourceSeries, firstSourceImage, targetSeries, firstTargetImage, count, release,
                                     targetWindow, restoreWindow);
                },
            .PrintPages = [this]() -> IPrintPages& { return PrintPagesOf(PrintPagesCall.get()); }});
    Bands = std::make_unique<MonitorBands>();
    Layouts =
        std::make_unique<MonitorLayoutEngines>(Context, *ViewerGrid, [this](int32_t slot) { ReleaseSeries(slot); });
    Paging = std::make_unique<SeriesPager>(*this);
    // ForgetMammographyStudy clears the same pointer that FreeItemData clears when the study's
    // tree item is freed.
    Viewports = std::make_unique<ViewportServices>(
        Context, *ViewerGrid,
        ViewportServiceCalls{.ForgetMammographyStudy = [this] { MammographyStudyItem = nullptr; },
                             .ReleaseUnprintedSeries = [this] { ReleaseUnprintedSeries(); },
                             .RemoveLoadedImage = [this](int32_t series,
                                                         int32_t image) { RemoveLoadedImage(series, image); },
                             .ReleaseSeries = [this](int32_t series) { ReleaseSeries(series); }});
    Presets = std::make_unique<ViewportWindowPresets>(Context, *ViewerGrid);
    // The loader gets the program's settings and its ways back into the form in two structs. Their
    // initialisers are designated, and C++ wants these in the order in which the struct declares
    // its members, so a new entry has to go in its declared place.
    Loader = std::make_shared<SeriesLoader>(
        Context.Store, ImagingEntries,
        SeriesLoadingSettings{.AllowCloneHDO = AllowCloneHDO,
                              .ConvertLittleEndian = ConvertLittleEndian,
                              .PatientNameToTitle = PatientNameToTitle,
                              .UseFieldOfView = UseFieldOfView,
                              .SwapToshibaBigEndian = SwapToshibaBigEndian,
                              .UseMammoRotation = UseMammoRotation,
                              .LoadOnlyFirstImage = LoadOnlyFirstImage,
                              .CacheMammos = CacheMammos,
                              .KeepOffisDatasetinMemory = KeepOffisDatasetinMemory,
                              .KeepOffisImageinMemory = KeepOffisImageinMemory,
                              .DICOMHeaderReadSize = DICOMHeaderReadSize,
                              .OrientationSortEnabled = OrientationSortEnabled,
                              .SyncImagePositionPatient = SyncImagePositionPatient,
                              .PhysicalDeltaEnabled = PhysicalDeltaEnabled,
                              .CheckMammoEnlargement = CheckMammoEnlargement,
                              .ReplaceMammoSeriesDescription = ReplaceMammoSeriesDescription,
                              .UseHistogramForPatientProtocol = UseHistogramForPatientProtocol,
                              .MaxPatProtocolImagesInSeries = MaxPatProtocolImagesInSeries,
                              .PrefetchImages = PrefetchImages,
                              .PrefetchImageCount = PrefetchImageCount,
                              .ReuseIdenticalImages = ReuseIdenticalImages,
                              .ItemOpening = ItemOpening,
                              .UseDatabase = UseDatabase,
                              .ScoutAllLines = ScoutAllLines,
                              .ScoutScanlinesAllImages = ScoutScanlinesAllImages,
                              .AnnoLegend = AnnoLegend},
        SeriesLoaderCalls{
            .DataServer = [](const TQVString& serverName) { return ::GetIODServer("DATA", serverName); },
            .ProcessMessages =
                [this] {
                    // ProcessMessagesCall replaces the application's message loop when it is set.
                    // With neither of them the loader simply goes on.
                    if (ProcessMessagesCall)
                        ProcessMessagesCall();
                    else if (Application != nullptr)
                        Application->ProcessMessages();
                },
            .ViewerSeriesSlots =
                [this](bool visibleOnly) {
                    // The same choice as in ShownRecords: the hook if it is set, otherwise the
                    // viewers of the context.
                    return ViewerSeriesSlotsCall ? ViewerSeriesSlotsCall(visibleOnly)
                                                 : ::ViewerSeriesSlots(Context.Viewers, visibleOnly);
                },
            .ReconstructImage = [](int32_t series, int32_t image) { ::ReconstructImage(series, image); },
            .FindPresentationStates =
                [this](TElTreeItem* item, const TQVString& studyInstanceUid,
                       const TQVString& sopInstanceUid) {
                    return FindPresentationStates(item, studyInstanceUid, sopInstanceUid);
                },
            .ApplyPresentationState =
                [this](IQVDataset* dataset, int32_t series, int32_t image, int32_t frame) {
                    ApplyPresentationState(dataset, series, image, frame);
                },
            // The loader lists a series itself (GetSeries); only tests hand it another listing.
            .ListSeries = {},
            .StartMakeOfflineTimer =
                [this](int32_t series) {
                    // The loader is made before MakeOfflineTimer, so the timer can still be
                    // missing here; false tells the loader that nothing was started.
                    if (!MakeOfflineTimer)
                        return false;
                    // One timer serves all series, and its Tag holds the series of the latest
                    // call. It is set before the timer is enabled, so a tick finds the right
                    // series.
                    MakeOfflineTimer->Tag = series;
                    MakeOfflineTimer->SetEnabled(true);
                    return true;
                },
            .QueryImages = [](IQVDataset* request) { ::queryIODImages(request); },
            .SetSidePanelStudyMark = [](TItemData* item,
                                        uint8_t mark) { ::SetSidePanelStudyMark(item, mark); },
            .AddOverlayInfo = [this](int32_t series, int32_t image,
                                     bool print) { AddOverlayInfoToStruct(series, image, print); },
            .RowNoLongerMatches = [](const TQVString& file) { ForgetIndexOfFolderOf(file); }});
    // Code that has only the context reaches the loader and the grid through it. If the caller
    // passed its own context, this changes the caller's object.
    Context.Loader = Loader;
    Context.Grid = ViewerGrid;
    // The :: is needed here and in the lines below: the bare name would find the form's member of
    // the same name and not the free function.
    StartHttpServer = [](int32_t port) { return ::StartHttpServer(port); };
    StopHttpServer = [] { ::StopHttpServer(); };
    onCallStudyEvent = [](QVCallStudyEvent* event) { ::onCallStudyEvent(event); };
    StudyStatusCall = [this](const QVStudyStatusInfo& study) { HandleStudyStatus(study); };
    SetLayerHooks();

    // Made switched off; nothing in this constructor enables it, so the two-second check runs only
    // once other code starts it.
    DevodirInstanceCheck = std::make_unique<TTimer>(this);
    DevodirInstanceCheck->SetEnabled(false);
    DevodirInstanceCheck->SetInterval(2000);
    DevodirInstanceCheck->OnTimer = [this] { DevodirInstanceCheckTimer(); };
    ZOrderTimer = std::make_unique<TTimer>(this);
    ZOrderTimer->SetInterval(1000);
    ZOrderTimer->OnTimer = [this] { ZOrderTimerTimer(); };
    // The pointer at the top of a monitor is watched, not only the frame's
    // edge row: under a desktop panel at the screen's top the person pushes
    // the pointer onto the panel.
    TopEdgeTimer = std::make_unique<TTimer>(this);
    // The tick calls Bands without a test, so Bands has to be made before this timer, as it is
    // above.
    TopEdgeTimer->SetInterval(TopEdgeWatchInterval);
    TopEdgeTimer->OnTimer = [this] { Bands->WatchTopEdge(); };
    MakeOfflineTimer = std::make_unique<TTimer>(this);
    MakeOfflineTimer->SetEnabled(false);
    MakeOfflineTimer->SetInterval(1000);
    MakeOfflineTimer->OnTimer = [this] { MakeOfflineTimerTimer(); };

    // Emptied before CreateWnd, since messages can reach the form once its window exists and
    // clearing later could drop a command queued by then.
    PathCommandQueue.clear();
    TextCommandQueue.clear();

    CreateWnd();
    // Stays null if both attempts in CreateWnd fail, so users of the handle have to allow for
    // that.
    DataFormHandle = m_handle;

    const QScreen* screen = QGuiApplication::primaryScreen();
    // The cast cuts off the fraction, so 96.6 dots per inch become 96. Without a screen 96 is
    // assumed.
    ScreenPixelsPerInchY = screen != nullptr ? static_cast<int32_t>(screen->logicalDotsPerInchY()) : 96;
    CaptionFrameHeight = 0;
    FrameWidth = 0;
    FrameHeight = 0;

    MammographyKeywords = BuiltInMammographyKeywords();
    MagnificationKeywords = BuiltInMagnificationKeywords();

    // An importer that is already there is kept and not replaced.
    if (!IconImporter)
        IconImporter = std::make_unique<QVIconImporter>();

    CreateServerGlobals();

    // Every hint of the program shows in the skin's hint window.
    if (Application != nullptr)
        Application->HintWindowClass = [] { return std::make_unique<TDevodirHint>(); };
    // The application's shortcut handler: every key press of every form goes
    // to ShortCutHook before the focused control. It goes on after the
    // viewer's key filter, so that it is asked first: a key a shortcut takes
    // never reaches a viewer.
    if (Application != nullptr) {
        TFORM_MAIN::InstallViewerKeyFilter();
        // The application holds this handler and may outlive the form. The QPointer turns null
        // when the form is destroyed, and a key press after that leaves handled as it was.
        Application->SetOnShortCut([form = QPointer<TNEWDATAFORM>(this)](const QKeyEvent& key, bool& handled) {
            if (form != nullptr)
                form->ShortCutHook(ShortCutKeyOf(key), ShortCutBitsOf(key.modifiers()), handled);
        });
    }

    // Made switched off and without an interval; the code that starts it has to see to both.
    UpdateTimer = std::make_unique<TTimer>(this);
    UpdateTimer->SetEnabled(false);
    UpdateTimer->OnTimer = [this] { UpdateTimerTimer(); };

    // The system-wide hung-application time-outs of Windows have no
    // counterpart on a Linux desktop.
    WriteCdAutorunValues();

    ServerMessageTimer = std::make_unique<TTimer>(this);
    ServerMessageTimer->SetInterval(1000);
    ServerMessageTimer->OnTimer = [this] { ServerMessageTimerTimer(); };

    RegisterEventPrototypes();
    AddBrowserWhitelistEntry();
}

TNEWDATAFORM::~TNEWDATAFORM()
{
    // The connect threads end (joined) while the window they report to exists.
    m_corbaThread.reset();
    m_stoppingCorbaThread.reset();
    // The window's handler calls WndProc on this form, so the window has to go before the form's
    // members do.
    if (m_handle != nullptr)
        DestroyWindow(m_handle);
    // Cleared only if it is still this form's handle. A form constructed later has put its own
    // handle there, and that one must stay; the same holds for NEWDATAFORM below.
    if (DataFormHandle == m_handle)
        DataFormHandle = nullptr;
    if (NEWDATAFORM == this)
        NEWDATAFORM = nullptr;
}

// Registers the form as the window that takes the controller's messages. The first attempt makes
// it reachable from other instances of the program; if that fails, the second settles for this
// process alone. A handle that already exists is kept.
void TNEWDATAFORM::CreateWnd()
{
    if (m_handle == nullptr) {
        // Held in a variable because both attempts below need the same handler. It captures the
        // form by pointer, so the window must not outlive the form.
        auto handler = [this](UINT message, WPARAM wParam, LPARAM lParam) { return WndProc(message, wParam, lParam); };
        m_handle = RegisterWidgetWindow(this, ControllerWindowClass, handler, true);
        if (m_handle == nullptr) {
            // Other instances cannot hand over to this one, but the program
            // itself still needs its hub.
            QV_LOG(QV_LOG_ERROR, "The controller window is not reachable from other instances: "
                                     << GetErrorText(GetLastError()));
            m_handle = RegisterWidgetWindow(this, ControllerWindowClass, handler, false);
        }
    }
    // These message numbers are handed out at run time for a name and are not constants, so they
    // are kept in members for comparing with incoming messages.
    QueryCancelAutoPlayMessage = RegisterWindowMessageA("QueryCancelAutoPlay");
    TaskbarButtonCreatedMessage = RegisterWindowMessageA("TaskbarButtonCreated");
}

// Runs through OnShow. The form has to exist as a window but has nothing to show, so it is shrunk
// to nothing in the corner; being frameless, it has no border left over either.
void TNEWDATAFORM::FormShow()
{
    move(0, 0);
    resize(0, 0);
}

// Fills the table through which controller code calls other subsystems. It runs before the grid
// and the drops are made, which works because the lambdas only look them up when called; using
// those entries earlier would meet a null pointer. The lambdas hold the form by pointer, so a copy
// of the table must not be used after the form is gone.
void TNEWDATAFORM::fillCalls()
{
    ControllerCalls& c = Calls;
    c.BringToFront = [this] { BringToFront(); };

    c.NotifyOtherInstances = [this] { NotifyOtherInstances(); };
    c.CheckLinkOwnership = [this] { CheckLinkOwnership(); };

    c.DragOverViewports = [this](int32_t x, int32_t y, int32_t code) { Drops->DragOverViewports(x, y, code); };
    c.GetActiveViewport = [this] { return ViewerGrid->GetActiveViewport(); };
    c.ViewerWindowShown = ViewerWindowShown;
    c.DrawLoadingPie = DrawLoadingPie;
    c.ViewerMonitor = ViewerWindowMonitor;

    // The caller names the kind of server here, whereas the loader's DataServer call is fixed to
    // "DATA".
    c.GetIODServer = [this](const TQVString& kind, const TQVString& name) { return GetIODServer(kind, name); };
    // The window's global is tested on each call, so the answer follows its creation and
    // destruction. A value taken here would freeze the state at construction; DownloadPanelExists
    // below works the same way.
    c.ConnectionStatusExists = [] { return frmConnectionStatus != nullptr; };
    c.ConnectionStatusVisible = ConnectionStatusVisible;
    c.CheckConnection = ConnectionStatusCheckConnection;
    c.ConnectionCheckBusy = ConnectionStatusCheckBusy;
    c.ShouldReconnect = ConnectionStatusShouldReconnect;
    c.ShowConnectionStatus = ShowConnectionStatusWindow;
    c.AddConnectionStatusLine = AddConnectionStatusLine;
    c.ShowServerMessage = ::ShowServerMessage;
    c.MarkStudyAvailable = MarkStudyAvailable;

    c.UpdateMoveMonitorRow = [this](const TQVString& record) { UpdateMoveMonitorRow(record); };

    c.DispatchServerEvent = [this] { DispatchServerEvent(); };
    // Unlike DispatchServerEvent above, this passes the form's answer back to the caller, so the
    // return has to stay.
    c.ReceiveEvent = [this](uint16_t typeKey, const TQVString& text) { return ReceiveEvent(typeKey, text); };
    c.AddNewDirectory = AddNewDirectory;
    c.DownloadStudyIndex = [this](const TQVString& call) { DownloadStudyIndex(call); };
    c.GetPortalBaseAddress = [this](const TQVString& call) { return GetPortalBaseAddress(call); };
    c.AddBrowserTab = AddWebportalTab;
    c.ReadStudyIndex = [this](const TQVString& file) { ReadStudyIndex(file); };
    c.ReadCallStudyId = [this](const TQVString& file) { return ReadCallStudyId(file); };
    c.ReadCallListName = [this](const TQVString& file) { return ReadCallListName(file); };
    c.IsOfflineCall = [this](const TQVString& name) { return IsOfflineCall(name); };
    c.ProcessCallFile = [this](const TQVString& name) { ProcessCallFile(name); };
    c.ExtractLastPathPart = [this](const TQVString& path) { return ExtractLastPathPart(path); };

    c.DownloadPanelExists = [] { return DOWNPANELFORM != nullptr; };
    c.DownloadPanelVisible = DownloadPanelVisible;
    c.SetDownloadLabel = SetDownloadPanelLabel;
    c.SetDownloadGauge = SetDownloadPanelGauge;
    c.AddDownloadLine = AddDownloadPanelLine;
    c.CentreDownloadPanel = CentreDownloadPanel;
    c.ShowDownloadPanel = ShowDownloadPanel;
    c.HideDownloadPanel = HideDownloadPanel;

    // Without a navigation window the tool request is dropped silently. The pointer is tested per
    // call because the window may come later than this table.
    c.ExecuteTool = [](int32_t tool) {
        if (NavigationForm != nullptr)
            NavigationForm->ExecuteTool(tool);
    };
    c.StoreDownloadProgress = StoreDownloadProgress;
    c.ShowDownloadsPage = ShowNavigatorDownloadsPage;

    c.KeyboardFormExists = KeyboardFormExists;
    c.HandleShortCut = KeyboardHandleShortCut;

    c.ShowMenuBandForm = ShowMenuBandForm;
    c.RelayoutMonitors = RelayoutMonitors;
    c.ShowMenuBandSkin = ShowMenuBandSkin;

    c.ZOrderToolWindows = ZOrderToolWindows;
}

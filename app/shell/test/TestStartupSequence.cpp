// The start-up sequence run in this process on the built program's folder:
// its status texts in order, what it makes, the libraries it loads, the
// study calls that arrive meanwhile, and where it stops.

#include "TestStartupSupport.h"
#include "TestUpdateSupport.h"

#include "CloudCalls.h"
#include "CloudTestServer.h"
#include "ControllerGlobals.h"
#include "DownloadPanel.h"
#include "ImagingEntries.h"
#include "SeriesLoader.h"
#include "LayerHooks.h"
#include "LighttpdPeer.h"
#include "OndrelApi.h"
#include "OndrelSettings.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "SidePanelTreeCalls.h"
#include "StartupGlobals.h"
#include "StartupToolForms.h"
#include "TAnnotationSimulator.h"
#include "TChangeCWForm.h"
#include "TChangeMagGlasForm.h"
#include "TChangeWWWForm.h"
#include "TCineForm.h"
#include "TColorSet.h"
#include "TCustomPal.h"
#include "TDcmDownLoadThread.h"
#include "TDensityForm.h"
#include "TDragDropViewport.h"
#include "TElTree.h"
#include "TNEWPANELFORM.h"
#include "TfrmScan.h"
#include "THangings.h"
#include "THangingsSave.h"
#include "TImagePrinter.h"
#include "TIniFile.h"
#include "TIODStatusForm.h"
#include "TMeasurement.h"
#include "TMonitorFormular.h"
#include "TMPRConfig.h"
#include "TMPRExport.h"
#include "TNavigationForm.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TNewEnhancedMove.h"
#include "TNewSeriesMove.h"
#include "TPrintStat.h"
#include "TSmoothForm.h"
#include "TStatusInfoFrm.h"
#include "TVersions.h"
#include "TVPSelFrm.h"
#include "TWebportal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <filesystem>
#include <set>
#include <stdexcept>

using namespace shelltest;
using namespace startuptest;

namespace {

const std::vector<TQVString> ToolFormTexts{
    "Erstelle: Center Window Form",   "Erstelle: Cine Form",
    "Erstelle: Smooth Form",          "Erstelle: Lupe Form",
    "Erstelle: Drag Drop Form",       "Erstelle: Browser Form",
    "Erstelle: Viewport Auswahl Form", "Erstelle: Drucker Form",
    "Erstelle: Druck Status Form",    "Erstelle: Einstellungen Form",
    "Erstelle: Status Info Form",     "Erstelle: Serien Move Form",
    "Erstelle: Versionen Form",       "Erstelle: ZAZ Status Form",
    "Erstelle: Webportal Form",       "Erstelle: MPR Konfiguration Form",
    "Erstelle: MPR Export Form",      "Erstelle: Hänungen speichern Form",
    "Erstelle: Hänungen Form",        "Erstelle: Annotation Form",
    "Erstelle: Messungen Form",       "Erstelle: Move Form",
    "Erstelle: Print Viewport Form",  "Erstelle: Overlay Viewport Form",
    "Erstelle: Verbindungsstatus Form", "Erstelle: Secondary Capture Form",
    "Erstelle: SC Send Status Form",  "Erstelle: Original Move Form",
    "Erstelle: Move Monitor Form",    "Erstelle: Dichte Messung Form",
    "Erstelle: Keyboard Form",        "Erstelle: Anforderungen Form",
    "Erstelle: Kontext menu Form",    "Erstelle: Verzeichnisscan Form",
};

// The statuses of a start without the database, not on a disc.
std::vector<TQVString> expectedStatuses(const std::vector<TQVString>& deletions)
{
    std::vector<TQVString> texts{"Lösche Temp Dateien..."};
    texts.insert(texts.end(), deletions.begin(), deletions.end());
    texts.insert(texts.end(), {"Lade DLL: libZirivavV.so", "Lade DLL: libqv_corba.so", "Lade XML Konfiguration",
                               "Starte Corba Thread", "Lese Monitorkonfiguration", "Erstelle: Data Manager",
                               "Erstelle: Viewports"});
    texts.insert(texts.end(), ToolFormTexts.begin(), ToolFormTexts.end());
    texts.insert(texts.end(), {"Erstelle: Paletten Form", "Suche nach CD Laufwerken...", "Initialisierung abgesschlossen..."});
    return texts;
}

// The default server record a start registers lives until the process ends
// in the program; here it is freed after each start, as several starts (and
// other tests' servers of that name) share one test process.
void forgetDefaultServer()
{
    for (QVIODServer* server : ListIODServers()) {
        if (server->name != "Default")
            continue;
        RemoveIODServer(server->name);
        server->dataConnection.reset();
        server->controlConnection.reset();
        delete server;
    }
}

// Forgets the forms a start made (they live on with the process), so that
// neither the next start nor a later test of this process finds them.
void forgetMadeForms()
{
    CineForm = nullptr;
    ChangeCWForm = nullptr;
    NavigationForm = nullptr;
    frmScan = nullptr;
    frmMPRConfig = nullptr;
    DOWNPANELFORM = nullptr;
    ChangeMagGlasForm = nullptr;
    DragDropViewport = nullptr;
    SmoothForm = nullptr;
    PrintStat = nullptr;
    CustomPal = nullptr;
    DensityForm = nullptr;
    VPSelFrm = nullptr;
    ChangeWWWForm = nullptr;
    ImagePrinter = nullptr;
    frmColorSet = nullptr;
    StatusInfoFrm = nullptr;
    NewSeriesMove = nullptr;
    Versions = nullptr;
    IODStatusForm = nullptr;
    Webportal = nullptr;
    frmMPRExport = nullptr;
    HangingsSave = nullptr;
    Hangings = nullptr;
    AnnotationSimulator = nullptr;
    Measurement = nullptr;
    NewEnhancedMove = nullptr;
    frmNEWCUSTOMVIEWPORT = nullptr;
    // The monitor windows and their tables, which the start screen's
    // status button and the next start read.
    MonitorFrames = {};
    MenuBands = {};
    SidePanels = {};
    ViewportGrid = {};
    ReportForm = nullptr;
    PortalViewer = nullptr;
}

// Forgets the objects an earlier start in this process made, so that a test
// sees only what its own start makes.
void forgetMadeObjects()
{
    delete DataMan;
    DataMan = nullptr;
    forgetDefaultServer();
    forgetMadeForms();
}

class StartupSequenceTest : public ::testing::Test
{
protected:
    ~StartupSequenceTest() override
    {
        // The image store the start made holds the form's imaging entries:
        // it goes while the form still stands, not in the next test.
        forgetMadeObjects();
    }

    StartupSequenceTest()
    {
        forgetMadeObjects();
        std::vector<std::string> lines{"[ViewerSettings]", "UseDatabase=0", "KVHttpPort=0", "frmNaviHeight=700"};
        const std::vector<std::string> monitors = CurrentMonitorSection();
        lines.insert(lines.end(), monitors.begin(), monitors.end());
        WriteMainSettings(fixture.environment.config(), lines);
    }

    // A program folder of the test's own that holds the built program's
    // libraries and data files (as links) and the files the test adds.
    std::string linkedProgramFolder() { return linkProgramInto(program.path()); }
    static std::string linkProgramInto(const std::string& folder)
    {
        for (const char* name : {"libZirivavV.so", "libZirivav0.so", "crtlutL.dat", "qvlanguage.dat", "dicom.dic",
                                 "private.dic"})
            std::filesystem::create_symlink(BuiltProgramFolder() + name, folder + "/" + name);
        return folder + "/";
    }

    StartupFixture fixture;
    TempFolder program;
};

TEST_F(StartupSequenceTest, AStartWithoutDatabaseShowsEveryStatusInOrderAndMakesTheSystem)
{
    TStartScreen& screen = fixture.makeScreen();
    std::filesystem::create_directories(std::string(BaseDir + "/study1"));
    std::filesystem::create_directories(std::string(BaseDir + "/keep.web"));
    writeFile(BaseDir + "/old.web", "call");
    writeFile(BaseDir + "/other.txt", "kept");
    screen.Show();
    screen.StartTimer->Tag = 1; // the test runs the sequence itself

    screen.RunStartup();

    EXPECT_EQ(fixture.statuses, expectedStatuses({"Lösche Temp Dateien... (1)"}));
    EXPECT_TRUE(fixture.messageBoxes.empty());

    // Step 3: only files matching *.web went.
    EXPECT_FALSE(std::filesystem::exists(std::string(BaseDir + "/old.web")));
    EXPECT_TRUE(std::filesystem::is_directory(std::string(BaseDir + "/keep.web")));
    EXPECT_TRUE(std::filesystem::exists(std::string(BaseDir + "/other.txt")));

    // Steps 4 and 11: the entry table on the controller form, given to the
    // image store.
    const TImagingEntries& entries = fixture.controller.form->ImagingEntries;
    EXPECT_NE(entries.ImagingModule, nullptr);
    EXPECT_NE(entries.P_GetDOString, nullptr);
    EXPECT_NE(entries.P_ReadLUT, nullptr);
    // The event link library lies beside the program: its three entries are there.
    EXPECT_NE(entries.CorbaModule, nullptr);
    EXPECT_NE(entries.initCorba, nullptr);
    EXPECT_NE(entries.shutdownCorba, nullptr);
    EXPECT_NE(entries.submitEvent, nullptr);
    ASSERT_NE(DataMan, nullptr);
    // The store is the program context's, which the form hands on.
    EXPECT_EQ(fixture.controller.form->Context.Store, DataMan);
    EXPECT_EQ(&fixture.controller.form->Context.Imaging, &entries);
    EXPECT_EQ(DataMan->ImagingEntries(), &entries);
    EXPECT_EQ(DataMan->IsMemoryExtensionOn(), LockMemoryEnabled && MemoryExtension);
    // The store stops the cine playbacks of a series before it frees it.
    EXPECT_TRUE(static_cast<bool>(DataMan->BeforeSeriesUnload));
    EXPECT_NE(DOWNPANELFORM, nullptr);
    EXPECT_NE(CineForm, nullptr);
    EXPECT_NE(frmMPRConfig, nullptr);
    ASSERT_NE(NavigationForm, nullptr);
    EXPECT_NE(frmScan, nullptr);

    // Step 12: a stored height alone is applied; the pair keeps its 0 width.
    EXPECT_EQ(frmNaviWidth, 0);
    EXPECT_EQ(NavigationForm->height(), 700);

    // Step 14 and 15 without configuration files: the defaults.
    EXPECT_EQ(WorkstationName, "NoName");
    EXPECT_EQ(DataReceiveBuffer, 4194304);

    // Step 20: the start screen is hidden; the server "Default" has its
    // connections, not started.
    EXPECT_FALSE(screen.Visible());
    QVIODServer* server = GetIODServer("DATA", "Default");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(CurrentDataServerName, "Default");
    EXPECT_EQ(server->host, IODServer);
    ASSERT_NE(server->controlConnection, nullptr);
    ASSERT_NE(server->dataConnection, nullptr);
    EXPECT_EQ(server->controlConnection->port(), IODControlPort);
    EXPECT_EQ(server->dataConnection->port(), IODDataPort);
    EXPECT_EQ(server->dataConnection->controlConnection(), server->controlConnection);
    EXPECT_EQ(server->dataConnection->reconnectFlag(), &server->reconnect);
    EXPECT_FALSE(server->reconnect);
    EXPECT_EQ(server->controlThread, nullptr);

    // Step 21: the navigation window shows the downloads; each downloaded
    // folder arrives at the hub as a PATH command.
    EXPECT_TRUE(NavigationForm->Visible());
    EXPECT_EQ(NavigationForm->Caption(), "Downloads");
    EXPECT_TRUE(DownloadFoldersLoaded);
    auto addedFolders = [&] {
        std::set<std::string> folders;
        for (const std::string& call : fixture.controller.calls)
            if (call.rfind("AddNewDirectory(", 0) == 0)
                folders.insert(call);
        return folders;
    };
    const std::set<std::string> expectedFolders{"AddNewDirectory(" + BaseDir + "/keep.web)",
                                                "AddNewDirectory(" + BaseDir + "/study1)"};
    EXPECT_TRUE(pumpUntil([&] { return addedFolders() == expectedFolders; }));
    EXPECT_EQ(addedFolders(), expectedFolders);

    // Steps 22 and 23: no parameters import the archive folder; the text
    // queue is ready.
    EXPECT_TRUE(fixture.called("ScanImportFolder(" + DefaultArchiveFolder() + ")"));
    EXPECT_TRUE(TextQueueReady);
    NavigationForm->Hide();
}

TEST_F(StartupSequenceTest, TheNavigationWindowForTheLargestTextStaysWholeOnTheFirstMonitor)
{
    // The size the settings dialog's text size leaves behind: the largest
    // step and no stored window size, so the start chooses 921 x 1140.
    std::vector<std::string> lines{"[ViewerSettings]", "UseDatabase=0",        "KVHttpPort=0",
                                   "frmNaviWidth=0",   "frmNaviHeight=0",      "[LayoutSettings]",
                                   "DefaultFontSize=22", "AutoAdjustZoom=0"};
    const std::vector<std::string> monitors = CurrentMonitorSection();
    lines.insert(lines.end(), monitors.begin(), monitors.end());
    WriteMainSettings(fixture.environment.config(), lines);
    TStartScreen& screen = fixture.makeScreen();
    screen.Show();
    screen.StartTimer->Tag = 1; // the test runs the sequence itself

    screen.RunStartup();

    ASSERT_NE(NavigationForm, nullptr);
    ASSERT_NE(MonitorFrames[0], nullptr);
    const QWidget& frame = *MonitorFrames[0];
    // The monitor less its top row, through which the hidden band comes in.
    const QRect area(frame.x(), frame.y() + 1, frame.width(), frame.height() - 1);
    ASSERT_LT(area.height(), 1140) << "the test needs a monitor lower than the chosen size";
    EXPECT_TRUE(NavigationForm->Visible());
    EXPECT_TRUE(area.contains(NavigationForm->frameGeometry()))
        << "window " << NavigationForm->x() << "," << NavigationForm->y() << " " << NavigationForm->width() << "x"
        << NavigationForm->height() << " on " << area.width() << "x" << area.height();
    // The size the window stores is the one it has.
    TIniFile ini(fixture.environment.config().file("zuvor.ini"));
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmNaviWidth", 0), NavigationForm->width());
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmNaviHeight", 0), NavigationForm->height());
}

// The hooks by which one part of the program hands work to another are set
// by the program itself: after a start as the program runs it, none that
// would drop what reaches it is empty. Tests put their own in; the program
// must not leave one for them to fill (a status event from the RIS link was
// dropped that way).
TEST_F(StartupSequenceTest, TheStartLeavesNoHookBetweenThePartsEmpty)
{
    TStartScreen& screen = fixture.makeScreen();
    screen.StartTimer->Tag = 1; // the test runs the sequence itself
    screen.RunStartup();
    ASSERT_NE(DataMan, nullptr);
    const TNEWDATAFORM& started = *fixture.controller.form;

    // The controller form the program makes as its start does: the calls the
    // recording form of this test replaced are the constructor's here.
    TNEWDATAFORM* const startedForm = NEWDATAFORM;
    const HWND startedHandle = DataFormHandle;
    std::vector<LayerHookState> hooks;
    {
        const TNEWDATAFORM made;
        const ControllerCalls& c = made.Calls;
        const layerhooks::HookMember<ControllerCalls> controllerCalls[] = {
            DEVODIR_HOOK_STATE(c, BringToFront),
            DEVODIR_HOOK_STATE(c, NotifyOtherInstances),
            DEVODIR_HOOK_STATE(c, CheckLinkOwnership),
            DEVODIR_HOOK_STATE(c, DragOverViewports),
            DEVODIR_HOOK_STATE(c, GetActiveViewport),
            DEVODIR_HOOK_STATE(c, ViewerWindowShown),
            DEVODIR_HOOK_STATE(c, DrawLoadingPie),
            DEVODIR_HOOK_STATE(c, ViewerMonitor),
            DEVODIR_HOOK_STATE(c, GetIODServer),
            DEVODIR_HOOK_STATE(c, ConnectionStatusExists),
            DEVODIR_HOOK_STATE(c, ConnectionStatusVisible),
            DEVODIR_HOOK_STATE(c, CheckConnection),
            DEVODIR_HOOK_STATE(c, ConnectionCheckBusy),
            DEVODIR_HOOK_STATE(c, ShouldReconnect),
            DEVODIR_HOOK_STATE(c, ShowConnectionStatus),
            DEVODIR_HOOK_STATE(c, AddConnectionStatusLine),
            DEVODIR_HOOK_STATE(c, ShowServerMessage),
            DEVODIR_HOOK_STATE(c, MarkStudyAvailable),
            DEVODIR_HOOK_STATE(c, UpdateMoveMonitorRow),
            DEVODIR_HOOK_STATE(c, DispatchServerEvent),
            DEVODIR_HOOK_STATE(c, ReceiveEvent),
            DEVODIR_HOOK_STATE(c, AddNewDirectory),
            DEVODIR_HOOK_STATE(c, DownloadStudyIndex),
            DEVODIR_HOOK_STATE(c, GetPortalBaseAddress),
            DEVODIR_HOOK_STATE(c, AddBrowserTab),
            DEVODIR_HOOK_STATE(c, ReadStudyIndex),
            DEVODIR_HOOK_STATE(c, ReadCallStudyId),
            DEVODIR_HOOK_STATE(c, ReadCallListName),
            DEVODIR_HOOK_STATE(c, IsOfflineCall),
            DEVODIR_HOOK_STATE(c, ProcessCallFile),
            DEVODIR_HOOK_STATE(c, ExtractLastPathPart),
            DEVODIR_HOOK_STATE(c, DownloadPanelExists),
            DEVODIR_HOOK_STATE(c, DownloadPanelVisible),
            DEVODIR_HOOK_STATE(c, SetDownloadLabel),
            DEVODIR_HOOK_STATE(c, SetDownloadGauge),
            DEVODIR_HOOK_STATE(c, AddDownloadLine),
            DEVODIR_HOOK_STATE(c, CentreDownloadPanel),
            DEVODIR_HOOK_STATE(c, ShowDownloadPanel),
            DEVODIR_HOOK_STATE(c, HideDownloadPanel),
            DEVODIR_HOOK_STATE(c, ExecuteTool),
            DEVODIR_HOOK_STATE(c, StoreDownloadProgress),
            DEVODIR_HOOK_STATE(c, ShowDownloadsPage),
            DEVODIR_HOOK_STATE(c, KeyboardFormExists),
            DEVODIR_HOOK_STATE(c, HandleShortCut),
            DEVODIR_HOOK_STATE(c, ShowMenuBandForm),
            DEVODIR_HOOK_STATE(c, RelayoutMonitors),
            DEVODIR_HOOK_STATE(c, ShowMenuBandSkin),
            DEVODIR_HOOK_STATE(c, ZOrderToolWindows),
        };
        AddHookStates<ControllerCalls>(hooks, "Calls", c, controllerCalls);
        hooks.push_back(DEVODIR_ONE_HOOK_STATE(made, EndProcess));
        // What the series loader asks of the layers above it.
        const SeriesLoaderCalls& l = made.Loader->Calls;
        const layerhooks::HookMember<SeriesLoaderCalls> loaderCalls[] = {
            DEVODIR_HOOK_STATE(l, DataServer),
            DEVODIR_HOOK_STATE(l, ProcessMessages),
            DEVODIR_HOOK_STATE(l, ViewerSeriesSlots),
            DEVODIR_HOOK_STATE(l, ReconstructImage),
            DEVODIR_HOOK_STATE(l, FindPresentationStates),
            DEVODIR_HOOK_STATE(l, ApplyPresentationState),
            DEVODIR_HOOK_STATE(l, ListSeries),
            DEVODIR_HOOK_STATE(l, StartMakeOfflineTimer),
            DEVODIR_HOOK_STATE(l, QueryImages),
            DEVODIR_HOOK_STATE(l, SetSidePanelStudyMark),
            DEVODIR_HOOK_STATE(l, AddOverlayInfo),
            DEVODIR_HOOK_STATE(l, RowNoLongerMatches),
        };
        AddHookStates<SeriesLoaderCalls>(hooks, "Loader->Calls", l, loaderCalls);
    }
    NEWDATAFORM = startedForm;
    DataFormHandle = startedHandle;

    const std::vector<LayerHookState> startedHooks = {
        // The events from outside: a study's status and a study call.
        DEVODIR_ONE_HOOK_STATE(started, StudyStatusCall),
        DEVODIR_ONE_HOOK_STATE(started, onCallStudyEvent),
        DEVODIR_ONE_HOOK_STATE(started, StartHttpServer),
        DEVODIR_ONE_HOOK_STATE(started, StopHttpServer),
        DEVODIR_ONE_HOOK_STATE(started, NavigatorTreeCall),
        // The image store the start made.
        DEVODIR_ONE_HOOK_STATE(*DataMan, MemoryExtensionOn),
        DEVODIR_ONE_HOOK_STATE(*DataMan, BeforeSeriesUnload),
        // The start screen's own calls, and the program's defaults of those
        // this test records.
        DEVODIR_ONE_HOOK_STATE(screen.Calls, SetStatus),
        DEVODIR_ONE_HOOK_STATE(screen.Calls, RunMonitorDialog),
        DEVODIR_ONE_HOOK_STATE(screen.Calls, CreateMonitorWindows),
    };
    hooks.insert(hooks.end(), startedHooks.begin(), startedHooks.end());
    const StartScreenCalls defaults;
    for (const auto& [name, set] : std::vector<std::pair<std::string, bool>>{
             DEVODIR_HOOK_STATE(defaults, ParamStr),
             DEVODIR_HOOK_STATE(defaults, ProcessMessages),
             DEVODIR_HOOK_STATE(defaults, Sleep),
             DEVODIR_HOOK_STATE(defaults, TerminateApplication),
             {"StartScreen StartHttpServer", bool(defaults.StartHttpServer)},
             DEVODIR_HOOK_STATE(defaults, ComputeLayoutMetrics),
             DEVODIR_HOOK_STATE(defaults, ScanImportFolder),
             DEVODIR_HOOK_STATE(defaults, CheckForUpdate),
             DEVODIR_HOOK_STATE(defaults, WarmUpHeap)})
        hooks.push_back({name, set});
    // The hooks by which lower folders reach higher ones.
    for (const LayerHookState& hook : LayerHookStates())
        hooks.push_back(hook);

    std::vector<std::string> empty;
    for (const auto& [name, set] : hooks)
        if (!set)
            empty.push_back(name);
    EXPECT_EQ(empty, std::vector<std::string>{});
    NavigationForm->Hide();
}

TEST_F(StartupSequenceTest, StudyCallsArrivingDuringTheStartAreOpenedAtItsEndEvenWhenOneFails)
{
    TStartScreen& screen = fixture.makeScreen();
    std::vector<std::string> opened;
    fixture.controller.form->Calls.DownloadStudyIndex = [&](const TQVString& call) {
        opened.push_back(call);
        if (call == "BAD")
            throw std::runtime_error("no such study");
    };
    size_t queuedDuringStart = 0;
    fixture.onStatus = [&](const TQVString& text) {
        if (text == "Erstelle: Cine Form") {
            fixture.controller.sendCommand("zuvor://text:BAD");
            fixture.controller.sendCommand("zuvor://text:GOOD");
            queuedDuringStart = TextCommandQueue.size();
        }
    };
    screen.StartTimer->Tag = 1;

    screen.RunStartup();

    EXPECT_EQ(queuedDuringStart, 2u);
    EXPECT_EQ(opened, (std::vector<std::string>{"BAD", "GOOD"}));
    EXPECT_TRUE(TextCommandQueue.empty());
    EXPECT_TRUE(TextQueueReady);

    // From now on a call is opened at once.
    fixture.controller.sendCommand("zuvor://text:LATER");
    EXPECT_EQ(opened.back(), "LATER");
    NavigationForm->Hide();
}

TEST_F(StartupSequenceTest, WithoutTheImagingLibraryTheProgramEndsBeforeAnyToolForm)
{
    TStartScreen& screen = fixture.makeScreen(program.path() + "/");
    screen.RunStartup();

    EXPECT_EQ(fixture.statuses, (std::vector<TQVString>{"Lösche Temp Dateien...", "Lade DLL: libZirivavV.so",
                                                         "Lade DLL: libqv_corba.so"}));
    EXPECT_EQ(fixture.messageBoxes,
              std::vector<std::string>{"[Devodir - Fehler] libZirivavV.so kann nicht geladen werden! 16"});
    EXPECT_EQ(fixture.calls_, (std::vector<std::string>{"Sleep(1000)", "TerminateApplication"}));
    EXPECT_EQ(fixture.controller.form->ImagingEntries.P_GetDOString, nullptr);
    EXPECT_EQ(DataMan, nullptr);
    EXPECT_EQ(CineForm, nullptr);
    EXPECT_EQ(NavigationForm, nullptr);
    EXPECT_FALSE(TextQueueReady);
}

TEST_F(StartupSequenceTest, OnADiscTheCorbaLibraryIsNeverLoaded)
{
    writeFile(program.file("disc.txt"), "");
    TStartScreen& screen = fixture.makeScreen(program.path() + "/");
    screen.RunStartup();
    EXPECT_EQ(fixture.statuses, (std::vector<TQVString>{"Lösche Temp Dateien...", "Lade DLL: libZirivavV.so"}));
    EXPECT_EQ(fixture.controller.form->ImagingEntries.CorbaModule, nullptr);
}

// Runs a tool of the system in the folder; false when it failed.
bool runTool(const std::string& folder, const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(tool, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The texts of the top-level items of a tree.
std::set<std::string> patientTexts(const TElTree& tree)
{
    std::set<std::string> texts;
    for (int32_t i = 0; i < tree.Items().Count(); ++i) {
        const TElTreeItem* item = tree.Items().Item(i);
        if (item != nullptr && item->Level() == 0)
            texts.insert(item->Text());
    }
    return texts;
}

// A disc as a burning program writes it: the viewer in a folder of its own
// beside a media folder whose DICOMDIR lists two patients' images. The start
// lists the media's studies in the first monitor's patient tree and opens
// the first, and its side panel shows them; the program's own folder, which
// holds an image too, is no medium.
TEST_F(StartupSequenceTest, OnADiscTheStudiesOfTheMediaAreListedAndTheProgramFolderIsNoMedium)
{
    TempFolder disc;
    const std::string viewer = disc.path() + "/VIEWER";
    const std::string media = disc.path() + "/MEDIA";
    std::filesystem::create_directories(viewer);
    std::filesystem::create_directories(media + "/IMAGES");
    linkProgramInto(viewer);
    writeFile(viewer + "/disc.txt", "");
    const QString pydicom = QString::fromStdString(devodirtest::kPydicomTestFiles);
    ASSERT_TRUE(runTool(media, "dcmconv", {"+te", pydicom + "/CT_small.dcm", "IMAGES/IM1"}));
    ASSERT_TRUE(runTool(media, "dcmconv", {"+te", pydicom + "/MR_small.dcm", "IMAGES/IM2"}));
    ASSERT_TRUE(runTool(media, "dcmmkdir", {"+r", "IMAGES"}));
    ASSERT_TRUE(std::filesystem::exists(media + "/DICOMDIR"));
    ASSERT_TRUE(runTool(viewer, "dcmconv", {"+te", pydicom + "/CT_small.dcm", "SAMPLE"}));
    ASSERT_TRUE(runTool(viewer, "dcmodify",
                        {"-nb", "-gst", "-gse", "-gin", "-m", "(0010,0010)=Programm^Ordner", "-m", "(0010,0020)=P0",
                         "SAMPLE"}));

    devodirtest::LogCapture log(QV_LOG_WARN);
    TStartScreen& screen = fixture.makeScreen(viewer + "/");
    screen.StartTimer->Tag = 1; // the test runs the sequence itself
    screen.RunStartup();

    ASSERT_TRUE(DiscMode);
    EXPECT_EQ(log.count("InsertScanResults"), 0u) << log.text();
    const TElTree* tree = PatientTree(0);
    ASSERT_NE(tree, nullptr);
    const std::set<std::string> patients = patientTexts(*tree);
    ASSERT_EQ(patients.size(), 2u) << log.text();
    std::string all;
    for (const std::string& patient : patients)
        all += patient + "\n";
    EXPECT_NE(all.find("CT1"), std::string::npos) << all;
    EXPECT_NE(all.find("MR1"), std::string::npos) << all;
    EXPECT_EQ(all.find("Programm"), std::string::npos) << all;
    // Each patient with its study, the study with its series.
    for (int32_t i = 0; i < tree->Items().Count(); ++i) {
        const TElTreeItem* patient = tree->Items().Item(i);
        if (patient->Level() != 0)
            continue;
        ASSERT_EQ(patient->Count(), 1) << patient->Text();
        EXPECT_EQ(patient->GetFirstChild()->Count(), 1) << patient->Text();
    }
    // The start opened the first of them: the tree shows it selected, or
    // the series of it that the selected viewport shows.
    const TElTreeItem* selected = tree->Selected();
    while (selected != nullptr && selected->Parent() != nullptr)
        selected = selected->Parent();
    EXPECT_EQ(selected, tree->Items().Item(0));
    // The tree is the first monitor's side panel's: the panel lists them.
    ASSERT_NE(SidePanels[0], nullptr);
    EXPECT_EQ(tree, SidePanels[0]->ElTree1);
}

// Step 2 in disc mode with "ondrel.txt": the cloud settings come from the
// download server with its credentials, are read, and the cloud thread object
// is asked for; without them the cloud stays off.
class CloudStepTest : public StartupSequenceTest
{
protected:
    CloudStepTest()
    {
        TDcmDownLoadThread::LibraryFile = [] { return TQVString(QV_DOWNLOAD_LIBRARY); };
        OndrelSettings = TOndrelSettings();
        CloudReady = true; // shows that a failed fetch turns it off
        writeFile(program.file("disc.txt"), "");
        writeFile(program.file("ondrel.txt"), "");
        server.putFile("/auth/KV/OndrelCfg.ini", "[Config]\r\nUrl=https://cloud.beispiel.de\r\nJpegQuality=85\r\n");
    }
    ~CloudStepTest() override
    {
        TDcmDownLoadThread::LibraryFile = nullptr;
        OndrelSettings = TOndrelSettings();
        CloudReady = false;
    }

    // Runs the start on the download server's address with these credentials.
    void start(const TQVString& user, const TQVString& password)
    {
        TStartScreen& screen = fixture.makeScreen(program.path() + "/");
        CloudBaseAddress = server.url("/auth");
        CloudUser = user;
        CloudPassword = password;
        screen.RunStartup();
    }

    TempFolder serverFolder;
    httppeers::LighttpdPeer server{serverFolder.path()};
};

TEST_F(CloudStepTest, FetchedSettingsAreReadAndTheCloudObjectIsAskedFor)
{
    start("user10char", "pass5");
    EXPECT_EQ(fixture.statuses, (std::vector<TQVString>{"Erstelle Download API...", "Erstelle Ondrel API...",
                                                         "Lösche Temp Dateien...", "Lade DLL: libZirivavV.so"}));
    EXPECT_EQ(readFile(fixture.environment.config().file("OndrelCfg.ini")),
              "[Config]\r\nUrl=https://cloud.beispiel.de\r\nJpegQuality=85\r\n");
    EXPECT_EQ(OndrelSettings.Url, "https://cloud.beispiel.de");
    EXPECT_EQ(OndrelSettings.JpegQuality, 85);
    EXPECT_EQ(OndrelSettings.ImageSize, 1024);
    // The credentials go out on the server's challenge.
    // The cloud object then asks for the library's manifest, which this
    // server lacks.
    const std::vector<std::string> log = server.accessLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find(" user10char \"GET /auth/KV/OndrelCfg.ini HTTP/1.1\" 200")
                                       != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(log);
    EXPECT_FALSE(CloudReady);
}

TEST_F(CloudStepTest, WithoutTheSettingsFileTheCloudStaysOff)
{
    start("user10char", "falsch");
    EXPECT_EQ(fixture.statuses, (std::vector<TQVString>{"Erstelle Download API...", "Lösche Temp Dateien...",
                                                         "Lade DLL: libZirivavV.so"}));
    EXPECT_FALSE(CloudReady);
    EXPECT_EQ(OndrelSettings.Url, "");
    EXPECT_FALSE(std::filesystem::exists(std::string(fixture.environment.config().file("OndrelCfg.ini"))));
}

TEST_F(CloudStepTest, NoMarkerFileNoCloudStep)
{
    std::filesystem::remove(std::string(program.file("ondrel.txt")));
    start("user10char", "pass5");
    EXPECT_EQ(fixture.statuses, (std::vector<TQVString>{"Lösche Temp Dateien...", "Lade DLL: libZirivavV.so"}));
    EXPECT_TRUE(server.accessLog().empty());
}

// The cloud object is made once per process, so each start that makes it
// runs as a child case in a process of its own. The download server holds the
// built cloud library with a manifest newer than the program folder's; the
// settings point at the cloud test service.
class CloudLibraryStepTest : public CloudStepTest
{
protected:
    CloudLibraryStepTest()
    {
        updatetest::UseBuildDownloadLibrary();
        library = readFile(ONDREL_LIBRARY);
        EXPECT_FALSE(service.command("account creator").empty());
        server.putFile("/auth/KV/OndrelCfg.ini", "[Config]\r\nUrl=" + service.url() +
                                                      "\r\nUser=devodir\r\nPass=Geheim-123\r\nCreator=creator\r\n");
        writeFile(program.file("OndrelLib.xml"), updatetest::ManifestText("01.03.2024", "10:00:00", {}));
        server.putFile("/auth/KV/DLL/OndrelLib.xml",
                       updatetest::ManifestText("02.03.2024", "10:00:00",
                                                {{"libOndrel.so", "", updatetest::Md5Of(library)}}));
        OndrelApi::ProgramFolderCall = [this] { return TQVString(program.path() + "/"); };
    }
    ~CloudLibraryStepTest() override { OndrelApi::ProgramFolderCall = nullptr; }

    std::string workFile(const std::string& name) const { return GetTempDir() + "/Devodir/Ondrel/" + name; }

    TempFolder serviceFolder;
    cloudtest::CloudTestServer service{serviceFolder.path(), "devodir", "Geheim-123"};
    std::string library;
};

TEST_F(CloudLibraryStepTest, DISABLED_ChildTheLibraryIsFetchedLoadedAndSetUp)
{
    server.putFile("/auth/KV/DLL/libOndrel.so", library);
    start("user10char", "pass5");
    EXPECT_EQ(fixture.statuses, (std::vector<TQVString>{"Erstelle Download API...", "Erstelle Ondrel API...",
                                                         "Lösche Temp Dateien...", "Lade DLL: libZirivavV.so"}));
    EXPECT_EQ(readFile(workFile("libOndrel.so")), library);
    EXPECT_EQ(readFile(workFile("OndrelLib.xml")), readFile(workFile("OndrelLibServer.xml")));
    const std::vector<std::string> log = service.requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "GET /hello 200");
    EXPECT_EQ(log[1], "GET /account 200");
    EXPECT_TRUE(CloudReady);
}

TEST_F(CloudLibraryStepTest, DISABLED_ChildALibraryChangedAfterItsManifestIsNotLoaded)
{
    server.putFile("/auth/KV/DLL/libOndrel.so", library + "x");
    start("user10char", "pass5");
    EXPECT_FALSE(CloudReady);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(workFile("OndrelLib.xml")));
}

TEST(CloudLibraryStep, EachStartRunsInAProcessOfItsOwn)
{
    for (const char* child : {"DISABLED_ChildTheLibraryIsFetchedLoadedAndSetUp",
                              "DISABLED_ChildALibraryChangedAfterItsManifestIsNotLoaded"}) {
        std::string output;
        EXPECT_EQ(devodirtest::RunTestsInChild(std::string("CloudLibraryStepTest.") + child, {}, output), 0)
            << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
}

// Step 17 in web-portal use with UpAppStart: the update server's newer release
// is announced, fetched through the download library of the build while the
// download window shows its progress, moved into the update folder and handed
// to the updater, and every instance is closed.
class UpdateStepTest : public StartupSequenceTest
{
protected:
    UpdateStepTest() : m_forceUpdate(ForceUpdate)
    {
        updatetest::UseBuildDownloadLibrary();
        ForceUpdate = true;
        server.putRelease();
        writeFile(program.file("KV_Version.xml"), updatetest::kInstalledManifest);
        updatetest::WriteRecordingUpdater(program.path());
        std::vector<std::string> lines{"[ViewerSettings]", "UseDatabase=0",   "KVHttpPort=0",
                                       "[Webportal]",      "UpAppStart=1",    "UpServer=" + server.base(),
                                       "UseIEProxy=0",     "RetryCount=0"};
        const std::vector<std::string> monitors = CurrentMonitorSection();
        lines.insert(lines.end(), monitors.begin(), monitors.end());
        WriteMainSettings(fixture.environment.config(), lines);
        fixture.realUpdateCheck = true;
        TNEWDATAFORM& form = *fixture.controller.form;
        form.ProgramDirCall = [this] { return TQVString(program.path() + "/"); };
        form.CloseAllInstancesCall = [this] { ++closes; };
        form.FirstParameterCall = [] { return TQVString("-x"); };
    }
    ~UpdateStepTest() override
    {
        TDcmDownLoadThread::LibraryFile = nullptr;
        ForceUpdate = m_forceUpdate;
        UpServer.clear();
        UpAppStart = false;
    }

    updatetest::ReleaseServer server;
    int closes = 0;

private:
    bool m_forceUpdate;
};

TEST_F(UpdateStepTest, ANewerReleaseIsFetchedMovedAndHandedToTheUpdater)
{
    TStartScreen& screen = fixture.makeScreen();
    screen.RunStartup();

    EXPECT_EQ(fixture.messageBoxes, std::vector<std::string>{"[Devodir Update] Eine neue Version ist verfügbar. Es "
                                                             "wird jetzt ein Update installiert. 64"});
    // The addresses carry "/" between their steps, never a backslash or "//".
    const std::vector<std::string> requests = server.requests();
    EXPECT_EQ(requests, (std::vector<std::string>{"GET /zuvor/kv/KV_Update/KV_Version.xml HTTP/1.1",
                                                  "GET /zuvor/kv/KV_Update/a.dll HTTP/1.1",
                                                  "GET /zuvor/kv/KV_Update/bin/b.dll HTTP/1.1"}));
    for (const std::string& request : requests) {
        EXPECT_EQ(request.find('\\'), std::string::npos) << request;
        EXPECT_EQ(request.find("//"), std::string::npos) << request;
    }

    // The release waits in the update folder; the download folder is empty.
    const std::string work = fixture.environment.temp().path() + "/Devodir/";
    EXPECT_EQ(updatetest::FilesBelow(work + "Update"),
              (std::vector<std::string>{"KV_Version_Server.xml", "a.dll", "bin/b.dll"}));
    EXPECT_EQ(readFile(work + "Update/a.dll"), updatetest::kReleaseA);
    EXPECT_EQ(readFile(work + "Update/bin/b.dll"), updatetest::kReleaseB);
    EXPECT_EQ(readFile(work + "Update/KV_Version_Server.xml"), updatetest::ReleaseManifest());
    EXPECT_TRUE(updatetest::FilesBelow(work + "Download").empty());

    // The updater ran in the program folder with the first parameter, and
    // every instance was closed.
    EXPECT_TRUE(pumpUntil([&] { return std::filesystem::exists(program.file("updater-ran")); }));
    EXPECT_EQ(readFile(program.file("updater-ran")), program.path() + "\n-x\n");
    EXPECT_EQ(closes, 1);

    // The download window was placed and shown, and the library's file
    // progress reached its gauge through the hub.
    EXPECT_NE(std::find(fixture.controller.calls.begin(), fixture.controller.calls.end(), "CentreDownloadPanel"),
              fixture.controller.calls.end());
    EXPECT_NE(std::find(fixture.controller.calls.begin(), fixture.controller.calls.end(), "ShowDownloadPanel"),
              fixture.controller.calls.end());
    EXPECT_TRUE(pumpUntil([&] {
        return std::any_of(fixture.controller.calls.begin(), fixture.controller.calls.end(),
                           [](const std::string& call) { return call.rfind("SetDownloadGauge(GAU_FILE,100,", 0) == 0; });
    }));
    NavigationForm->Hide();
}

struct LibraryChoiceCase
{
    const char* name;
    std::vector<std::string> parameters;
    const char* library;
};

class LibraryChoiceTest : public StartupSequenceTest, public ::testing::WithParamInterface<LibraryChoiceCase>
{
};

TEST_P(LibraryChoiceTest, TheSwitchTalvChoosesTheImagingLibrary)
{
    fixture.parameters = GetParam().parameters;
    TStartScreen& screen = fixture.makeScreen(program.path() + "/");
    screen.RunStartup();
    ASSERT_GE(fixture.statuses.size(), 2u);
    EXPECT_EQ(fixture.statuses[1], "Lade DLL: " + TQVString(GetParam().library));
    ASSERT_EQ(fixture.messageBoxes.size(), 1u);
    EXPECT_EQ(fixture.messageBoxes[0],
              "[Devodir - Fehler] " + std::string(GetParam().library) + " kann nicht geladen werden! 16");
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, LibraryChoiceTest,
    ::testing::Values(LibraryChoiceCase{"None", {}, "libZirivavV.so"},
                      LibraryChoiceCase{"One", {"TALV:1"}, "libZirivav0.so"},
                      LibraryChoiceCase{"KeyInAnyCase", {"tAlV:1"}, "libZirivav0.so"},
                      LibraryChoiceCase{"SeparatorNotExamined", {"TALV=1"}, "libZirivav0.so"},
                      LibraryChoiceCase{"AnywhereAmongTheParameters", {"PATH:/x", "TALV:1"}, "libZirivav0.so"},
                      LibraryChoiceCase{"TwoKeepsTheDefault", {"TALV:2"}, "libZirivavV.so"},
                      LibraryChoiceCase{"ValueComparedExactly", {"TALV:10"}, "libZirivavV.so"},
                      LibraryChoiceCase{"TheLastOneWins", {"TALV:1", "TALV:0"}, "libZirivavV.so"},
                      LibraryChoiceCase{"TheWalkEndsAtAnEmptyParameter", {"TALV:1", "", "TALV:0"}, "libZirivav0.so"}),
    [](const ::testing::TestParamInfo<LibraryChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(StartupSequenceTest, TheAlternativeLibraryLoadsWhenChosen)
{
    fixture.parameters = {"TALV:1"};
    TStartScreen& screen = fixture.makeScreen(linkedProgramFolder());
    screen.RunStartup();
    EXPECT_EQ(fixture.statuses[1], "Lade DLL: libZirivav0.so");
    EXPECT_TRUE(fixture.messageBoxes.empty());
    EXPECT_NE(fixture.controller.form->ImagingEntries.P_GetDOString, nullptr);
    EXPECT_TRUE(TextQueueReady);
    NavigationForm->Hide();
}

// The scan form made by the start watches the process's own mount table: it
// reports nothing while the table stays as it is, and lets the table go when
// its watch ends.
TEST_F(StartupSequenceTest, TheScanFormWatchesTheMountTableQuietly)
{
    TStartScreen& screen = fixture.makeScreen(linkedProgramFolder());
    screen.RunStartup();
    ASSERT_NE(frmScan, nullptr);
    std::vector<std::string> reports;
    frmScan->FoundDriveCall = [&reports](const TQVString& drive, bool, bool) { reports.push_back(drive); };
    MountWatcher* watcher = frmScan->DeviceWatcher();
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(watcher->Watching());
    QCoreApplication::processEvents();
    EXPECT_TRUE(watcher->Reread().empty());
    QCoreApplication::processEvents();
    for (QObject* child : frmScan->children())
        EXPECT_EQ(dynamic_cast<TDriveTimer*>(child), nullptr);
    EXPECT_TRUE(reports.empty());

    const auto tableDescriptors = [] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error).string().find("mountinfo") != std::string::npos)
                ++n;
        }
        return n;
    };
    const int open = tableDescriptors();
    frmScan->StopDeviceWatcher();
    EXPECT_EQ(frmScan->DeviceWatcher(), nullptr);
    EXPECT_EQ(tableDescriptors(), open - 1);
    NavigationForm->Hide();
}

TEST_F(StartupSequenceTest, TheXmlConfigurationOfTheProgramFolderGivesNameAndBuffers)
{
    const std::string folder = linkedProgramFolder();
    writeFile(program.file("REREV.xml"), "<REREV><Name>Befund 3</Name></REREV>");
    writeFile(program.file("Network.xml"),
              "<NETWORK><DataSendBuffer>0x10000</DataSendBuffer><CtrlReceiveBuffer>99999999999</CtrlReceiveBuffer>"
              "<KeepAlive>false</KeepAlive></NETWORK>");
    TStartScreen& screen = fixture.makeScreen(folder);
    screen.RunStartup();
    EXPECT_EQ(WorkstationName, "Befund 3");
    EXPECT_EQ(DataSendBuffer, 65536);
    EXPECT_EQ(DataReceiveBuffer, 4194304);
    EXPECT_EQ(CtrlReceiveBuffer, 32768) << "a value out of range keeps the default";
    EXPECT_FALSE(KeepAlive);
    EXPECT_TRUE(TextQueueReady);
    NavigationForm->Hide();
}

TEST_F(StartupSequenceTest, NoMonitorChosenTwiceEndsTheProgramBeforeTheImageStore)
{
    WriteMainSettings(fixture.environment.config(), {"[ViewerSettings]", "UseDatabase=0", "KVHttpPort=0"});
    int dialogs = 0;
    fixture.monitorDialog = [&] { ++dialogs; };
    TStartScreen& screen = fixture.makeScreen();
    screen.RunStartup();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(fixture.statuses.back(), "Lese Monitorkonfiguration");
    EXPECT_EQ(fixture.messageBoxes,
              std::vector<std::string>{"[Devodir - Monitor Auswahl] Es wurde kein Monitor ausgewählt. 64"});
    EXPECT_EQ(fixture.calls_,
              (std::vector<std::string>{"RunMonitorDialog(1000)", "RunMonitorDialog(1000)", "TerminateApplication"}));
    EXPECT_EQ(DataMan, nullptr);
}

struct FormSizeCase
{
    const char* name;
    int32_t fontSize;
    std::pair<int32_t, int32_t> storedNavi;
    std::pair<int32_t, int32_t> navi;
    std::pair<int32_t, int32_t> report;
    std::pair<int32_t, int32_t> presets;
    std::pair<int32_t, int32_t> hangings;
    std::pair<int32_t, int32_t> portal;
};

class DefaultFormSizeTest : public ::testing::TestWithParam<FormSizeCase>
{
};

TEST_P(DefaultFormSizeTest, OnlyPairsThatAreWhollyZeroGetDefaults)
{
    const FormSizeCase& c = GetParam();
    frmNaviWidth = c.storedNavi.first;
    frmNaviHeight = c.storedNavi.second;
    frmReportBrowserWidth = frmReportBrowserHeight = 0;
    frmCenWinWidth = frmCenWinHeight = 0;
    frmHangingWidth = frmHangingHeight = 0;
    frmWPWidth = frmWPHeight = 0;
    ApplyDefaultFormSizes(c.fontSize);
    EXPECT_EQ(std::make_pair(frmNaviWidth, frmNaviHeight), c.navi);
    EXPECT_EQ(std::make_pair(frmReportBrowserWidth, frmReportBrowserHeight), c.report);
    EXPECT_EQ(std::make_pair(frmCenWinWidth, frmCenWinHeight), c.presets);
    EXPECT_EQ(std::make_pair(frmHangingWidth, frmHangingHeight), c.hangings);
    EXPECT_EQ(std::make_pair(frmWPWidth, frmWPHeight), c.portal);
}

INSTANTIATE_TEST_SUITE_P(
    FontSizes, DefaultFormSizeTest,
    ::testing::Values(
        FormSizeCase{"Ten", 10, {0, 0}, {518, 587}, {894, 629}, {333, 595}, {855, 527}, {894, 629}},
        FormSizeCase{"Twelve", 12, {0, 0}, {565, 670}, {932, 825}, {407, 613}, {900, 577}, {932, 825}},
        FormSizeCase{"Fourteen", 14, {0, 0}, {675, 786}, {1015, 932}, {482, 708}, {1089, 657}, {1015, 932}},
        FormSizeCase{"Sixteen", 16, {0, 0}, {675, 786}, {1015, 932}, {482, 708}, {1089, 657}, {1015, 932}},
        FormSizeCase{"Eleven", 11, {0, 0}, {921, 1140}, {1400, 1197}, {595, 876}, {1290, 781}, {1400, 1197}},
        FormSizeCase{"HeightAloneStored", 12, {0, 700}, {0, 700}, {932, 825}, {407, 613}, {900, 577}, {932, 825}},
        FormSizeCase{"BothStored", 12, {800, 600}, {800, 600}, {932, 825}, {407, 613}, {900, 577}, {932, 825}}),
    [](const ::testing::TestParamInfo<FormSizeCase>& info) { return std::string(info.param.name); });

} // namespace

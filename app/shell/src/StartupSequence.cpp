// The start-up sequence, first half: from the cache folders to the tool forms.
// Every object made here lives until the process ends.

#include "StartScreen.h"

#include "CloudCalls.h"
#include "ControllerGlobals.h"
#include "DownloadPanel.h"
#include "GuardedCall.h"
#include "HeapWarmUp.h"
#include "ImagingEntries.h"
#include "QVConfigRepository.h"
#include "QVEnvironment.h"
#include "QVFindFile.h"
#include "QVLog.h"
#include "QVSystemTool_Win32.h"
#include "SettingsGlobals.h"
#include "SkinCalls.h"
#include "SkinPictures.h"
#include "StartupGlobals.h"
#include "StartupToolForms.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TDcmDownLoadThread.h"
#include "TDOWNPANELFORM.h"
#include "TNEWDATAFORM.h"

#include "ConnectionStatus.h"
#include "MonitorWindows.h"
#include "MonitorWindowsSetup.h"
#include "PaperPrinterSource.h"
#include "PrivateFolder.h"
#include "TAnnotationSimulator.h"
#include "TChangeCWForm.h"
#include "TChangeMagGlasForm.h"
#include "TChangeWWWForm.h"
#include "TCineForm.h"
#include "TColorSet.h"
#include "TCustomPal.h"
#include "TDensityForm.h"
#include "TDragDropViewport.h"
#include "TFORM_MAIN.h"
#include "TfrmScan.h"
#include "THangings.h"
#include "THangingsSave.h"
#include "TImagePrinter.h"
#include "TIODConStatus.h"
#include "TIODStatusForm.h"
#include "TKeyboard.h"
#include "TMeasurement.h"
#include "TMonitorFormular.h"
#include "TMoveMonitor.h"
#include "TMPRConfig.h"
#include "TMPRExport.h"
#include "TNavigationForm.h"
#include "TNEWCUSTOMOVERLAY.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TNewEnhancedMove.h"
#include "TNEWPANELFORM.h"
#include "TNewSeriesMove.h"
#include "TOriginalSenden.h"
#include "TPrintStat.h"
#include "TSCSendStatus.h"
#include "TSecCapture.h"
#include "TSmoothForm.h"
#include "TStatusInfoFrm.h"
#include "TTAnfordern.h"
#include "TVersions.h"
#include "TVPSelFrm.h"
#include "TWebportal.h"

#include <QApplication>
#include <QCursor>

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of ours below TEMP: made 0700 when missing; a symbolic link or a
// folder of another user is refused, since patient data goes there.
bool makeStartupFolder(const std::string& folder)
{
    std::string error;
    if (!MakePrivateFolder(folder, error)) {
        QV_LOG(QV_LOG_ERROR, error);
        return false;
    }
    return true;
}

// Makes every missing folder from TEMP down to `relative` (below TEMP).
bool makePrivateFolders(const TQVString& relative)
{
    std::string path = GetTempDir();
    size_t position = 0;
    while (position < relative.size()) {
        size_t slash = relative.find('/', position);
        if (slash == std::string::npos)
            slash = relative.size();
        if (slash > position) {
            path += "/" + relative.substr(position, slash - position);
            if (!makeStartupFolder(path))
                return false;
        }
        position = slash + 1;
    }
    return true;
}

void setDefaultCursor()
{
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

// The owner of the tool forms: the first monitor's frame window. The forms
// stay windows of their own (they are not embedded in the frame) and, like
// the frame, live until the process ends.
QWidget* toolFormOwner()
{
    return MonitorFrames[0];
}

template <class Form>
void resizeForm(Form* form, int32_t width, int32_t height)
{
    if (form == nullptr)
        return;
    if (width != 0)
        form->resize(width, form->height());
    if (height != 0)
        form->resize(form->width(), height);
}

struct FormSizeRow
{
    int32_t* width;
    int32_t* height;
    int32_t sizes[4][2]; // font 10, 12, 14 or 16, any other
};

} // namespace

void ApplyDefaultFormSizes(int32_t defaultFontSize)
{
    const FormSizeRow rows[] = {
        {&frmReportBrowserWidth, &frmReportBrowserHeight, {{894, 629}, {932, 825}, {1015, 932}, {1400, 1197}}},
        {&frmNaviWidth, &frmNaviHeight, {{518, 587}, {565, 670}, {675, 786}, {921, 1140}}},
        {&frmCenWinWidth, &frmCenWinHeight, {{333, 595}, {407, 613}, {482, 708}, {595, 876}}},
        {&frmHangingWidth, &frmHangingHeight, {{855, 527}, {900, 577}, {1089, 657}, {1290, 781}}},
        {&frmWPWidth, &frmWPHeight, {{894, 629}, {932, 825}, {1015, 932}, {1400, 1197}}},
    };
    const int column = defaultFontSize == 10   ? 0
                       : defaultFontSize == 12 ? 1
                       : (defaultFontSize == 14 || defaultFontSize == 16) ? 2
                                                                           : 3;
    for (const FormSizeRow& row : rows) {
        if (*row.width != 0 || *row.height != 0)
            continue;
        *row.width = row.sizes[column][0];
        *row.height = row.sizes[column][1];
    }
}

void TStartScreen::RunStartup()
{
    LogStartupPhase("sequence");
    createCacheFolders();
    createCloudApi();
    deleteTemporaryFiles();
    LogStartupPhase("libraries");
    if (!loadLibraries())
        return;
    loadXmlConfiguration();

    status("Starte Corba Thread");
    NEWDATAFORM->StartCorba();

    if (!settleMonitors())
        return;
    // The print window's start lists the printers.
    LoadPrintSupportAhead();
    if (AutoAdjustZoom) {
        try {
            NEWDATAFORM->SetDefaultTextSize();
        } catch (...) {
        }
    }
    LogStartupPhase("sizes");
    computeSizes();
    ApplyDefaultFormSizes(DefaultFontSize);
    createObjectsAndWindows();
    LogStartupPhase("stored form sizes");
    applyStoredFormSizes();

    status("Erstelle: Paletten Form");
    CustomPal = new TCustomPal(this);

    LogStartupPhase("imaging defaults");
    readImagingDefaults();
    readNetworkBuffers();
    NEWDATAFORM->ViewerGrid->SetActiveViewportTileLayout(1);
    if (UpAppStart && !UseDatabase && !DiscMode && Calls.CheckForUpdate)
        Calls.CheckForUpdate();
    setDefaultCursor();
    scanDrivesAndFolders();
    closeAndRegisterDefaultServer();
    LogStartupPhase("web portal or disc");
    if (NoDatabase)
        openWebPortalOrDisc();
    else
        // No downloaded folders are posted: the folder of the command line and
        // every later one open their study while the viewers show none.
        DownloadFoldersLoaded = true;
    LogStartupPhase("command line");
    runCommandLineOrDiscTool();
    LogStartupPhase("study calls");
    workOffStudyCalls();
    // The warm-up served the start's windows; what the start and the study
    // it opened left free goes back.
    ReturnFreeHeap();
    LogStartupPhase("end of sequence");
}

// 1. The cache folders and the download panel.
void TStartScreen::createCacheFolders()
{
    makePrivateFolders("Devodir/Cache/Tools");
    makePrivateFolders("Devodir/Cache/CWPresets");
    DOWNPANELFORM = new TDOWNPANELFORM(this);
}

// 2. In disc mode with "ondrel.txt": the cloud settings from the download server.
void TStartScreen::createCloudApi()
{
    std::error_code ignored;
    if (!DiscMode || !std::filesystem::exists(std::string(ProgramFolder + "ondrel.txt"), ignored))
        return;
    const TQVString address = CloudBaseAddress + "/" + CloudFolderName + "/OndrelCfg.ini";
    const TQVString target = GetConfigDir() + "OndrelCfg.ini";
    status("Erstelle Download API...");
    m_cloudDownload = std::make_unique<TDcmDownLoadThread>(true);
    TDcmDownLoadThread* download = m_cloudDownload.get();
    download->SetAuthentication(CloudUser, CloudPassword, "");
    if (download->DownloadFile(address, target)) {
        status("Erstelle Ondrel API...");
        ReadOndrelSettings();
        GetOndrelApi();
    } else {
        CloudReady = false;
    }
}

// 3. Old downloaded "*.web" files of the web portal.
void TStartScreen::deleteTemporaryFiles()
{
    if (!DeleteWebFilesOnStartup)
        return;
    status("Lösche Temp Dateien...");
    QVFindFile find;
    int32_t count = 0;
    for (bool found = find.find(TQVFilename(BaseDir + "/*.web")); found; found = find.next()) {
        const TQVString name = find.getName();
        if (name == "." || name == ".." || find.isDirectory())
            continue;
        ++count;
        status("Lösche Temp Dateien... (" + TQVString(count) + ")");
        const TQVString path = BaseDir + "/" + name;
        if (::unlink(path.c_str()) != 0)
            QV_LOG(QV_LOG_WARN, "Cannot delete " << path << ": " << std::strerror(errno));
        processMessages();
    }
}

TQVString TStartScreen::chosenImagingLibrary() const
{
    // TALV:1 anywhere among the parameters chooses the other imaging library.
    TQVString chosen = ImagingLibraryName;
    for (int i = 1;; ++i) {
        const TQVString parameter = Calls.ParamStr ? Calls.ParamStr(i) : TQVString();
        if (parameter.empty())
            break;
        TQVString key = parameter.substr(0, 4);
        key.toUpper();
        if (key != "TALV")
            continue;
        const std::string value = parameter.size() > 5 ? parameter.substr(5) : std::string();
        if (value == "0")
            chosen = ImagingLibraryNameDefault;
        else if (value == "1")
            chosen = ImagingLibraryNameAlternative;
    }
    return chosen;
}

void TStartScreen::loadImagingLibraryAhead()
{
    // Loading and relocating the library and the DCMTK image libraries it
    // needs is work the sequence would do on the GUI thread. Loaded once, the
    // library stays until the process ends, as the sequence's load keeps it:
    // the sequence's load of the same file then takes it as it is.
    const std::string path = ProgramFolder + chosenImagingLibrary();
    try {
        m_imagingLibraryAhead = std::jthread([path] {
            if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
                ::dlclose(module);
        });
    } catch (const std::system_error&) {
        // No worker: the sequence loads it as before.
    }
}

// 4. The imaging library and the CORBA event library, and the entry table.
bool TStartScreen::loadLibraries()
{
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    processMessages();

    ImagingLibraryName = chosenImagingLibrary();
    TImagingEntries& entries = NEWDATAFORM->ImagingEntries;
    status("Lade DLL: " + ImagingLibraryName);
    void* imaging = LoadRuntimeLibrary(ProgramFolder + ImagingLibraryName);
    entries.ImagingModule = imaging;

    void* corba = nullptr;
    if (!DiscMode) {
        const TQVString corbaName = "libqv_corba.so";
        status("Lade DLL: " + corbaName);
        // Without the library the link to the RIS stays off; that is no fault.
        std::error_code ignored;
        if (std::filesystem::exists(std::string(ProgramFolder + corbaName), ignored))
            corba = LoadRuntimeLibrary(ProgramFolder + corbaName);
        entries.CorbaModule = corba;
    }

    if (::chdir(ProgramFolder.c_str()) != 0)
        QV_LOG(QV_LOG_WARN, "Cannot change to the program folder " << ProgramFolder << ": " << std::strerror(errno));

    if (imaging == nullptr) {
        QV_LOG(QV_LOG_FATAL, "Cant load: " << ImagingLibraryName);
        if (Application != nullptr)
            Application->MessageBox(ImagingLibraryName + " kann nicht geladen werden!", "Devodir - Fehler",
                                    MB_OK | MB_ICONERROR);
        if (Calls.Sleep)
            Calls.Sleep(1000);
        if (Calls.TerminateApplication)
            Calls.TerminateApplication();
        return false;
    }
    ResolveImagingEntries(entries, imaging, corba);
    return true;
}

// 5. The XML configuration files of the program folder.
void TStartScreen::loadXmlConfiguration()
{
    status("Lade XML Konfiguration");
    QVConfigRepository::instance().registerFolder(QVSystemToolHolder::Instance().getCurrentDirectory());
}

// 7. The monitor table: the set-up dialog when the screens changed or no
// monitor is set up; false when the program ends for want of a monitor.
bool TStartScreen::settleMonitors()
{
    status("Lese Monitorkonfiguration");
    MonitorSetupCalls calls;
    calls.OpenDialog = [this](QWidget*) {
        if (Calls.RunMonitorDialog)
            Calls.RunMonitorDialog(DiscMode);
    };
    calls.Terminate = [this] {
        if (Calls.TerminateApplication)
            Calls.TerminateApplication();
    };
    return SettleMonitorTable(*this, calls);
}

void TStartScreen::CompactMonitorTable()
{
    ::CompactMonitorTable();
}

// 9. Sizes: the skin's background picture and the layout metrics.
void TStartScreen::computeSizes()
{
    if (DiscMode) {
        MonitorCount = 1;
        if (MonitorTable[0] != nullptr)
            MonitorTable[0]->Menu = 1;
    }
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    for (int32_t i = 0; i < MonitorCount && i < MaxMonitors; ++i) {
        if (const MonitorRecord* record = MonitorTable[static_cast<size_t>(i)].get()) {
            maxWidth = std::max(maxWidth, record->Width);
            maxHeight = std::max(maxHeight, record->Height);
        }
    }
    if (QImage* picture = SkinBackgroundPicture()) {
        // The process entry has the background fitted ahead for its screens:
        // taken when these are the sizes it fitted for.
        QImage prepared = TakePreparedSkinBackground(*picture);
        if (!prepared.isNull() && prepared.size() == SkinBackgroundSize(maxWidth, maxHeight))
            *picture = std::move(prepared);
        else
            FitSkinBackground(*picture, maxWidth, maxHeight);
    }
    if (Calls.ComputeLayoutMetrics)
        Calls.ComputeLayoutMetrics();
}

// 11. The image store, the monitor windows and the tool forms.
void TStartScreen::createObjectsAndWindows()
{
    status("Erstelle: Data Manager");
    // The store lives until the process ends.
    DataMan = new TDataMan;
    NEWDATAFORM->Context.Store = DataMan;
    TDataMan& store = *NEWDATAFORM->Context.Store;
    store.SetImagingEntries(&NEWDATAFORM->ImagingEntries);
    store.MemoryExtensionOn = [] { return LockMemoryEnabled && MemoryExtension; };
    // No cine thread plays a series while its records are freed.
    store.BeforeSeriesUnload = [](int32_t slot) { TFORM_MAIN::StopCineOfSeries(slot); };

    status("Erstelle: Viewports");
    if (Calls.CreateMonitorWindows)
        Calls.CreateMonitorWindows();

    createToolForms();
}

void TStartScreen::createToolForms()
{
    QWidget* owner = toolFormOwner();

    status("Erstelle: Center Window Form");
    ChangeCWForm = new TChangeCWForm(owner, 1);
    ChangeCWForm->FillStandardPresets();
    status("Erstelle: Cine Form");
    CineForm = new TCineForm(owner, 1);
    status("Erstelle: Smooth Form");
    SmoothForm = new TSmoothForm(owner, NEWDATAFORM->Context.Viewers);
    status("Erstelle: Lupe Form");
    ChangeMagGlasForm = new TChangeMagGlasForm(owner);
    status("Erstelle: Drag Drop Form");
    DragDropViewport = new TDragDropViewport(owner);
    status("Erstelle: Browser Form");
    ChangeWWWForm = new TChangeWWWForm(owner);
    status("Erstelle: Viewport Auswahl Form");
    VPSelFrm = new TVPSelFrm(owner);
    status("Erstelle: Drucker Form");
    ImagePrinter = new TImagePrinter(owner);
    ImagePrinter->Initialize();
    status("Erstelle: Druck Status Form");
    PrintStat = new TPrintStat(owner);
    status("Erstelle: Einstellungen Form");
    frmColorSet = new TColorSet(owner, NEWDATAFORM->Context.Viewers);
    status("Erstelle: Status Info Form");
    StatusInfoFrm = new TStatusInfoFrm(owner);
    status("Erstelle: Serien Move Form");
    NewSeriesMove = new TNewSeriesMove(owner, NEWDATAFORM->Context);
    status("Erstelle: Versionen Form");
    Versions = new TVersions(owner);
    status("Erstelle: ZAZ Status Form");
    IODStatusForm = new TIODStatusForm(owner);
    status("Erstelle: Webportal Form");
    Webportal = new TWebportal(owner);
    // The forms the process entry has made once already are made again
    // without a parent: a parent would put them inside the frame window.
    status("Erstelle: MPR Konfiguration Form");
    frmMPRConfig = new TMPRConfig(NEWDATAFORM->Context, nullptr);
    status("Erstelle: MPR Export Form");
    frmMPRExport = new TMPRExport(nullptr, NEWDATAFORM->Context.Viewers);
    status("Erstelle: Hänungen speichern Form");
    HangingsSave = new THangingsSave(owner, NEWDATAFORM->Context.Viewers);
    status("Erstelle: Hänungen Form");
    Hangings = new THangings(owner, NEWDATAFORM->Context.Viewers);
    status("Erstelle: Annotation Form");
    AnnotationSimulator = new TAnnotationSimulator(owner);
    status("Erstelle: Messungen Form");
    Measurement = new TMeasurement(owner);
    status("Erstelle: Move Form");
    NewEnhancedMove = new TNewEnhancedMove(owner, *NEWDATAFORM->Context.Store);
    status("Erstelle: Print Viewport Form");
    frmNEWCUSTOMVIEWPORT = new TNEWCUSTOMVIEWPORT(nullptr);
    status("Erstelle: Overlay Viewport Form");
    frmNEWCUSTOMOVERLAY = new TNEWCUSTOMOVERLAY(nullptr);
    status("Erstelle: Verbindungsstatus Form");
    frmConnectionStatus = new TIODConStatus(owner);
    status("Erstelle: Secondary Capture Form");
    SecCapture = new TSecCapture(owner);
    status("Erstelle: SC Send Status Form");
    SCSendStatus = new TSCSendStatus(owner);
    status("Erstelle: Original Move Form");
    OriginalSenden = new TOriginalSenden(owner);
    status("Erstelle: Move Monitor Form");
    frmMoveMonitor = new TMoveMonitor(nullptr);
    status("Erstelle: Dichte Messung Form");
    DensityForm = new TDensityForm(owner);
    status("Erstelle: Keyboard Form");
    Keyboard = new TKeyboard(owner);
    status("Erstelle: Anforderungen Form");
    TAnfordern = new TTAnfordern(owner);
    status("Erstelle: Kontext menu Form");
    NavigationForm = new TNavigationForm(owner);
    // A fill that fails leaves the side bar's tool trees short and nothing
    // else: the start goes on, with the failure in the log.
    GuardedCall("FillToolTrees", [] { NavigationForm->FillToolTrees(nullptr, false); });
    for (int32_t i = 0; i < MonitorCount && i < MaxMonitors; ++i) {
        if (TNEWPANELFORM* panel = SidePanels[static_cast<size_t>(i)])
            NavigationForm->AttachSidePanelTree(panel->ElTree1);
    }
    status("Erstelle: Verzeichnisscan Form");
    frmScan = new TfrmScan(owner);
}

// 12. The stored sizes of the forms that have one.
void TStartScreen::applyStoredFormSizes()
{
    processMessages();
    resizeForm(NavigationForm, frmNaviWidth, frmNaviHeight);
    resizeForm(ChangeCWForm, frmCenWinWidth, frmCenWinHeight);
    resizeForm(Hangings, frmHangingWidth, frmHangingHeight);
    resizeForm(Webportal, frmWPWidth, frmWPHeight);
    processMessages();
}

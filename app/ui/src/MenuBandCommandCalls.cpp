/*
 * Fills the table of operations that the menu band's commands call, binding each entry to the
 * viewers, the image store, the controller's hooks or the process functions. The commands reach
 * those subsystems through the entries, which is what lets one be replaced singly. Entries that
 * depend on the grid, a controller hook or the application look it up when called and do nothing,
 * or return a neutral value, when it is absent.
 */
#include "MenuBandCommandCalls.h"

#include "ConnectionStatus.h"
#include "HubMessages.h"
#include "MonitorLayoutCalls.h"
#include "MonitorSetupForm.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "UiControllerCalls.h"
#include "ViewerCalls.h"
#include "ViewerControllerCalls.h"
#include "ViewerWindowGrid.h"
#include "WinGuiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstring>
#include <filesystem>
#include <system_error>

int32_t LutSwitch = 0;

// Resolves Linux's link to the running executable. The error_code overload reports a failure
// without throwing, and the caller then gets an empty string.
std::string OwnProgramFile()
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : file.string();
}

// The lambdas capture the store pointer itself, not this object: changing the Store member later
// does not redirect them, and the store must outlive their use.
MenuBandCommandCalls::MenuBandCommandCalls(ViewerTable& viewers, TDataMan* store) : Viewers(viewers), Store(store)
{
    ActiveViewport = [] { return ControllerActiveViewport(); };
    ViewerShown = [](TFORM_MAIN* viewer) { return ViewerWindowShown(viewer); };
    ViewerMonitor = [](TFORM_MAIN* viewer) { return ViewerWindowMonitor(viewer); };
    FreePaintDC = [](TFORM_MAIN* viewer) { viewer->FreePaintDC(); };
    RepaintTiles = [](TFORM_MAIN* viewer) { viewer->RepaintTiles(0, true); };
    SelectViewport = [](TFORM_MAIN* viewer) {
        if (ViewerWindowGrid* grid = ControllerViewerGrid())
            grid->SelectViewport(viewer, nullptr, true, true);
    };
    RequestAllImages = [](TFORM_MAIN* viewer) { viewer->RequestAllImages(); };

    IsSeriesLoaded = [store](int32_t series) { return store != nullptr && store->IsSeriesLoaded(series); };
    // The loaded check comes first, so a slot without a loaded series gives null and
    // GetSerieBilder is not asked for it.
    SeriesRecord = [store](int32_t series) -> SerieBilder* {
        return store != nullptr && store->IsSeriesLoaded(series) ? store->GetSerieBilder(series) : nullptr;
    };
    ImageRecord = [store](int32_t series, int32_t image) -> DataChange* {
        return store != nullptr && store->IsImageLoaded(series, image) ? store->GetDataChange(series, image)
                                                                       : nullptr;
    };

    SetToolOnAllViewports = [](MouseTool tool) {
        if (ViewerWindowGrid* grid = ControllerViewerGrid())
            grid->SetToolOnAllViewports(tool);
    };
    ResetMouseTool = [] {
        if (ViewerWindowGrid* grid = ControllerViewerGrid())
            grid->ResetMouseTool();
    };
    // The :: is needed: inside this constructor the plain name means the member being assigned.
    SetMonitorLayout = [](int32_t monitor, int32_t code) { ::SetMonitorLayout(monitor, code); };
    // The hook is tested at each call, so the controller may set it after this object was made.
    UpdateWindowPresetForms = [] {
        if (UiController.UpdateWindowPresetForms)
            UiController.UpdateWindowPresetForms();
    };
    SyncStart = [] {
        if (UiController.SyncStart)
            UiController.SyncStart();
    };
    OnLutButton = [] {
        if (UiController.OnLutButton)
            UiController.OnLutButton();
    };
    ShowNextSeriesPage = [](TFORM_MAIN* viewer) {
        if (UiController.ShowNextSeriesPage)
            UiController.ShowNextSeriesPage(viewer);
    };
    ShowPreviousSeriesPage = [](TFORM_MAIN* viewer) {
        if (UiController.ShowPreviousSeriesPage)
            UiController.ShowPreviousSeriesPage(viewer);
    };
    // A missing store, missing entries and a missing function all end in the same warning, and the
    // LUT index stays as it was.
    SetLutIndex = [store](int32_t value) {
        const TImagingEntries* entries = store != nullptr ? store->ImagingEntries() : nullptr;
        if (entries != nullptr && entries->P_SetLUTIndex != nullptr)
            entries->P_SetLUTIndex(value, 0);
        else
            QV_LOG(QV_LOG_WARN,
                   "P_SetLUTIndex(" << value << ") not called: the imaging library is not loaded");
    };
    LoadTestImages = [] {
        if (UiController.LoadTestImages)
            UiController.LoadTestImages();
    };

    RunMonitorDialog = [](TNXVMonitorForm& dialog,
                          std::array<std::unique_ptr<MonitorRecord>, MaxMonitors>& records, int32_t& count) {
        // The target has to be set before the dialog runs, since the results are written while
        // ShowModal is still active.
        dialog.SetResultTarget(&records, MaxMonitors, &count);
        dialog.ShowModal();
    };
    MessageBox = [](const TQVString& text, const TQVString& caption, uint32_t flags) {
        return Application != nullptr ? Application->MessageBox(text, caption, flags) : 0;
    };
    CountInstances = [] { return CountMainWindows(); };
    // argv must not be empty, as the failure message reads its first element.
    StartProgram = [](const std::vector<std::string>& argv, const std::string& folder) {
        int error = 0;
        const pid_t pid = SpawnProgram(argv, folder, error);
        if (pid < 0) {
            QV_LOG(QV_LOG_ERROR, "Start of " << argv.front() << " failed: " << std::strerror(error));
            return false;
        }
        // A child that ends stays a zombie until it is waited for; doing that in the background
        // lets the command go on.
        ReapInBackground(pid);
        return true;
    };
    // A missing hook counts as a failed change and gives false.
    SetReachableFromOtherInstances = [](bool reachable) {
        return UiController.SetReachableFromOtherInstances && UiController.SetReachableFromOtherInstances(reachable);
    };
    CloseController = [] {
        if (UiController.CloseController)
            UiController.CloseController();
    };
    // Handlers can run during the wait, so a caller must expect changed state afterwards. Zero or
    // a negative time returns at once; the last pass may overrun the time asked for.
    Wait = [](int32_t milliseconds) {
        // The new instance may send to this one while it starts.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ServeSentMessages();
            // The pause keeps the loop from using a full processor core: a wait of 100 ms makes
            // about 20 passes at most.
            QThread::msleep(5);
        }
    };
    ShowServerMessage = [](int32_t monitor, int32_t kind, const TQVString& text, const TQVString& details) {
        return ::ShowServerMessage(monitor, kind, text, details);
    };
    FirstParameter = [] { return Application != nullptr ? Application->ParamStr(1) : TQVString(); };
}

#include "MenuBandCommandCalls.h"

#include "ConnectionStatus.h"
#include "MonitorLayoutCalls.h"
#include "MonitorSetupForm.h"
#include "ProcessEntry.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "ViewerCalls.h"
#include "WinGuiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstring>
#include <filesystem>
#include <system_error>

int32_t LutSwitch = 0;

std::string OwnProgramFile()
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : file.string();
}

MenuBandCommandCalls::MenuBandCommandCalls()
{
    ActiveViewport = [] { return NEWDATAFORM != nullptr ? NEWDATAFORM->GetActiveViewport() : nullptr; };
    ViewerShown = [](TFORM_MAIN* viewer) { return ViewerWindowShown(viewer); };
    ViewerMonitor = [](TFORM_MAIN* viewer) { return ViewerWindowMonitor(viewer); };
    FreePaintDC = [](TFORM_MAIN* viewer) { viewer->FreePaintDC(); };
    RepaintTiles = [](TFORM_MAIN* viewer) { viewer->RepaintTiles(0, true); };
    SelectViewport = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SelectViewport(viewer, nullptr, true, true);
    };
    RequestAllImages = [](TFORM_MAIN* viewer) { viewer->RequestAllImages(); };

    IsSeriesLoaded = [](int32_t series) { return DataMan != nullptr && DataMan->IsSeriesLoaded(series); };
    SeriesRecord = [](int32_t series) -> SerieBilder* {
        return DataMan != nullptr && DataMan->IsSeriesLoaded(series) ? DataMan->GetSerieBilder(series)
                                                                     : nullptr;
    };
    ImageRecord = [](int32_t series, int32_t image) -> DataChange* {
        return DataMan != nullptr && DataMan->IsImageLoaded(series, image)
                   ? DataMan->GetDataChange(series, image)
                   : nullptr;
    };

    SetToolOnAllViewports = [](int32_t tool) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SetToolOnAllViewports(tool);
    };
    ResetMouseTool = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ResetMouseTool();
    };
    SetMonitorLayout = [](int32_t monitor, int32_t code) { ::SetMonitorLayout(monitor, code); };
    UpdateWindowPresetForms = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->UpdateWindowPresetForms();
    };
    SyncStart = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SyncStart();
    };
    OnLutButton = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->OnLutButton();
    };
    ShowNextSeriesPage = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ShowNextSeriesPage(viewer);
    };
    ShowPreviousSeriesPage = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ShowPreviousSeriesPage(viewer);
    };
    SetLutIndex = [](int32_t value) {
        if (NEWDATAFORM != nullptr && NEWDATAFORM->ImagingEntries.P_SetLUTIndex != nullptr)
            NEWDATAFORM->ImagingEntries.P_SetLUTIndex(value, 0);
        else
            QV_LOG(QV_LOG_WARN,
                   "P_SetLUTIndex(" << value << ") not called: the imaging library is not loaded");
    };
    LoadTestImages = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->LoadTestImages();
    };

    RunMonitorDialog = [](TNXVMonitorForm& dialog,
                          std::array<std::unique_ptr<MonitorRecord>, MaxMonitors>& records, int32_t& count) {
        dialog.SetResultTarget(&records, MaxMonitors, &count);
        dialog.ShowModal();
    };
    MessageBox = [](const TQVString& text, const TQVString& caption, uint32_t flags) {
        return Application != nullptr ? Application->MessageBox(text, caption, flags) : 0;
    };
    CountInstances = [] { return CountMainWindows(); };
    StartProgram = [](const std::vector<std::string>& argv, const std::string& folder) {
        int error = 0;
        const pid_t pid = SpawnProgram(argv, folder, error);
        if (pid < 0) {
            QV_LOG(QV_LOG_ERROR, "Start of " << argv.front() << " failed: " << std::strerror(error));
            return false;
        }
        ReapInBackground(pid);
        return true;
    };
    SetReachableFromOtherInstances = [](bool reachable) {
        return NEWDATAFORM != nullptr && NEWDATAFORM->SetReachableFromOtherInstances(reachable);
    };
    CloseController = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Close();
    };
    Wait = [](int32_t milliseconds) {
        // The new instance may send to this one while it starts.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ServeSentMessages();
            QThread::msleep(5);
        }
    };
    ShowServerMessage = [](int32_t monitor, int32_t kind, const TQVString& text, const TQVString& details) {
        return ::ShowServerMessage(monitor, kind, text, details);
    };
    FirstParameter = [] { return Application != nullptr ? Application->ParamStr(1) : TQVString(); };
}

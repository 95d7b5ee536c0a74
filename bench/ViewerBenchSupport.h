#pragma once
// What the benchmarks of the tile paint and the mouse drags share: a CT-like
// slice on disc, the process they run in (application, GUI thread, server
// globals and the paint settings of the shipped configuration), the
// controller form over the image store with the imaging library loaded, and
// the settings a benchmark's arguments choose.

#include "BenchSupport.h"
#include "ImagingEntries.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace benchsupport {

// A CT-like 512 x 512 slice (a body of soft tissue with bone and air in it,
// window 40/400) written to `path`; the instance number only when above 0.
inline std::string WritePhantomSlice(const std::string& path, const std::string& sopInstanceUid,
                                     const std::string& studyUid, const std::string& seriesUid,
                                     int32_t instanceNumber = 0)
{
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, sopInstanceUid.c_str());
    ds.putAndInsertString(DCM_StudyInstanceUID, studyUid.c_str());
    ds.putAndInsertString(DCM_SeriesInstanceUID, seriesUid.c_str());
    ds.putAndInsertString(DCM_Modality, "CT");
    if (instanceNumber > 0)
        ds.putAndInsertString(DCM_InstanceNumber, std::to_string(instanceNumber).c_str());
    ds.putAndInsertString(DCM_PixelSpacing, "0.7\\0.7");
    ds.putAndInsertString(DCM_WindowCenter, "40");
    ds.putAndInsertString(DCM_WindowWidth, "400");
    PutCtPixelModule(ds, 512);
    PutPhantomPixels(ds);
    file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
    return path;
}

// The process a viewer benchmark runs in, made once: its folders in the work
// folder, the application (which lives until the process ends), the GUI
// thread, the server globals and the paint settings the benchmarks name.
inline void StartViewerBenchProcess(const char* programName, const std::filesystem::path& workFolder)
{
    const std::string folder = workFolder.string();
    ::setenv("KV_CFG_PATH", folder.c_str(), 1);
    ::setenv("TMPDIR", folder.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    new TApplication(argc, argv);   // lives until the process ends
    AttachGuiThread();
    CreateServerGlobals();

    Setting24BitSmooth = true;
    Setting24BitOriginalImage = false;
    UseScrollCache = true;
    FixAsymPixelSpacing = true;
    ClipBox = true;
    Setting100PercentPixelMapping = true;
    AllowCloneHDO = true;
    DICOMHeaderReadSize = 31457280;
    LoadOnlyFirstImage = true;
}

// The controller form over `store` (made the process's image store), with no
// decoded-object or presentation-state lookups and no message pumping, and
// the imaging library loaded into its entry table.
inline std::unique_ptr<TNEWDATAFORM> MakeBenchControllerForm(TDataMan& store)
{
    DataMan = &store;
    auto form = std::make_unique<TNEWDATAFORM>();
    form->Loader->FindDecodedObjectCall = [](const TQVString&, bool) -> HGLOBAL { return nullptr; };
    form->Loader->Calls.FindPresentationStates = [](TElTreeItem*, const TQVString&, const TQVString&) {
        return std::vector<IQVDataset*>{};
    };
    form->ProcessMessagesCall = [] {};
    if (void* module = LoadRuntimeLibrary(ImagingLibraryPath()))
        ResolveImagingEntries(form->ImagingEntries, module, nullptr);
    store.SetImagingEntries(&form->ImagingEntries);
    return form;
}

// The process and the controller form of a benchmark of one viewer's mouse
// gestures: the status window, the asynchronous redraw, the side panel and
// the menu band out of the way, and the form's calls into the navigator, the
// scanline window and the print pages answered with nothing.
inline std::unique_ptr<TNEWDATAFORM> StartGestureBench(const char* programName,
                                                       const std::filesystem::path& workFolder, TDataMan& store)
{
    StartViewerBenchProcess(programName, workFolder);
    ShowIODStatus = false;
    RedrawImagesAsynchrone = false;
    SidePanelAutoHide = false;
    HideTopMenu = false;
    std::unique_ptr<TNEWDATAFORM> form = MakeBenchControllerForm(store);
    form->OnSeriesReleasedCall = [](TItemData*) {};
    form->OnItemReleasedCall = [](TItemData*) {};
    form->ResetScanlineParamsCall = [] {};
    form->PrintPagesKeepSeriesCall = [](int32_t) { return false; };
    form->ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>(); };
    form->PrintPageViewersCall = [](bool) { return std::vector<TFORM_MAIN*>(); };
    return form;
}

// The settings a benchmark's arguments choose: SubPixelGlaettung, then the
// smoothing filter code of all four smoothing settings.
inline void UseViewerBenchSettings(const benchmark::State& state)
{
    SubPixelGlaettung = state.range(0) != 0;
    const int32_t filter = static_cast<int32_t>(state.range(1));
    SmoothSmallFast = filter;
    SmoothSmallGood = filter;
    SmoothBigFast = filter;
    SmoothBigGood = filter;
}

} // namespace benchsupport

// A folder import through TNEWDATAFORM::ScanImportFolder as the command line
// and the web portal start it: 20,000 small generated DICOM files of 1,000
// patients (one study each, two series of ten 64 x 64 images), no index, so
// every file is read, its thumbnail drawn, the rows inserted into the
// downloads page's tree and the index written.
//
//   FolderImport   Counters:
//                    busy_ms     the longest stretch the GUI thread spent
//                                without coming back to its event loop
//                                (goal: at most 250)
//                    busy_at_ms  when, from the start of the import, that
//                                stretch ended
//                    import_ms   the whole import
//                    series      the series items of the downloads page after
//
// The files are written once before the runs; each run removes the index
// and the thumbnails of the one before, so it scans the folder again.

#include "BenchSupport.h"
#include "GuiBusyProbe.h"

#include "ControllerGlobals.h"
#include "ImagingEntries.h"
#include "QVDataDictionary.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "TfrmScan.h"
#include "WinGuiThread.h"

#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int Patients = 1000;
constexpr int SeriesPerPatient = 2;
constexpr int ImagesPerSeries = 10;
constexpr int Files = Patients * SeriesPerPatient * ImagesPerSeries;
constexpr uint16_t ImageSize = 64;

struct FolderImportWorld {
    FolderImportWorld()
    {
        const fs::path work = benchsupport::WorkFolder("devodir-folderimportbench");
        for (const char* name : {"config", "temp", "runtime"}) {
            fs::create_directories(work / name);
            fs::permissions(work / name, fs::perms::owner_all);
        }
        ::setenv("KV_CFG_PATH", (work / "config").c_str(), 1);
        ::setenv("TMPDIR", (work / "temp").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        static int argc = 1;
        static char name[] = "bench_folder_import";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv); // lives until the process ends
        AttachGuiThread();
        QVLoadDataDictionary(std::string(DEVODIR_DATA) + "/program/private.dic");
        TextTable =
            std::make_unique<QVLanguage>("Deutsch", std::string(DEVODIR_DATA) + "/program/qvlanguage.dat");
        UseDatabase = false;
        FindBestThumb = true;
        DICOMHeaderReadSize = 31457280;
        StopFlag = false;

        DataMan = &store;
        form = std::make_unique<TNEWDATAFORM>();
        if (void* module = LoadRuntimeLibrary(benchsupport::ImagingLibraryPath())) {
            ResolveImagingEntries(form->ImagingEntries, module, nullptr);
            imagingLoaded = form->ImagingEntries.P_GetDOHeaderInfoEx != nullptr;
        }
        store.SetImagingEntries(&form->ImagingEntries);
        scan = std::make_unique<TfrmScan>(nullptr);
        frmScan = scan.get();
        navigation = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = navigation.get();
        form->TerminateApplicationCall = [] {};

        folder = (work / "study").string();
        fs::create_directories(folder);
        for (int i = 0; i < Files; ++i)
            writeImage(i);
    }
    ~FolderImportWorld()
    {
        navigation->ElTree4->Items().Clear();
        NavigationForm = nullptr;
        frmScan = nullptr;
    }
    FolderImportWorld(const FolderImportWorld&) = delete;
    FolderImportWorld& operator=(const FolderImportWorld&) = delete;

    // What a run before left: the index, the thumbnails, the trees' rows.
    void reset()
    {
        std::error_code ec;
        fs::remove(fs::path(folder) / "content.inv", ec);
        fs::remove_all(fs::path(folder) / "Thumb", ec);
        navigation->ElTree4->Items().Clear();
        form->SelSeries->Items().Clear();
        form->lvAllList->Items().Clear();
        form->DebugMemo.clear();
    }

    int rows() const
    {
        int n = 0;
        for (TElTreeItem* item = navigation->ElTree4->Items().GetFirstNode(); item != nullptr;
             item = item->GetNext())
            n += item->Level() == 2 ? 1 : 0;
        return n;
    }

    void writeImage(int i) const
    {
        const int patient = i / (SeriesPerPatient * ImagesPerSeries);
        const int series = i / ImagesPerSeries % SeriesPerPatient + 1;
        const int instance = i % ImagesPerSeries + 1;
        const std::string p = std::to_string(patient);
        const std::string study = "2.25.5500." + p;
        DcmFileFormat file;
        DcmDataset& ds = *file.getDataset();
        ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
        ds.putAndInsertString(
            DCM_SOPInstanceUID,
            (study + "." + std::to_string(series) + "." + std::to_string(instance)).c_str());
        ds.putAndInsertString(DCM_PatientName, ("BENCH^PATIENT" + p).c_str());
        ds.putAndInsertString(DCM_PatientID, ("ID" + p).c_str());
        ds.putAndInsertString(DCM_PatientBirthDate, "19500101");
        ds.putAndInsertString(DCM_PatientSex, "O");
        ds.putAndInsertString(DCM_StudyDate, "20190201");
        ds.putAndInsertString(DCM_StudyDescription, "CT Thorax");
        ds.putAndInsertString(DCM_StudyInstanceUID, study.c_str());
        ds.putAndInsertString(DCM_SeriesInstanceUID, (study + "." + std::to_string(series)).c_str());
        ds.putAndInsertString(DCM_SeriesNumber, std::to_string(series).c_str());
        ds.putAndInsertString(DCM_InstanceNumber, std::to_string(instance).c_str());
        ds.putAndInsertString(DCM_Modality, "CT");
        ds.putAndInsertString(DCM_WindowCenter, "40");
        ds.putAndInsertString(DCM_WindowWidth, "400");
        benchsupport::PutCtPixelModule(ds, ImageSize);
        std::vector<Uint16> pixels(size_t(ImageSize) * ImageSize);
        for (size_t k = 0; k < pixels.size(); ++k)
            pixels[k] = Uint16((k * 7 + size_t(i) * 13) & 4095);
        ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
        char fileName[32];
        std::snprintf(fileName, sizeof fileName, "IM%05d", i);
        file.saveFile((fs::path(folder) / fileName).c_str(), EXS_LittleEndianExplicit);
    }

    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TfrmScan> scan;
    std::unique_ptr<TNavigationForm> navigation;
    std::string folder;
    bool imagingLoaded = false;
};

FolderImportWorld& World()
{
    static FolderImportWorld* world = new FolderImportWorld(); // lives until the process ends
    return *world;
}

void FolderImport(benchmark::State& state)
{
    FolderImportWorld& world = World();
    if (!world.imagingLoaded) {
        state.SkipWithError("the imaging library was not found beside the bench folder");
        return;
    }
    benchsupport::GuiBusyProbe probe;
    double busy = 0;
    double busyAt = 0;
    double seconds = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.reset();
        ImportFolder = world.folder;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        probe.Start();
        world.form->ScanImportFolder();
        probe.Stop();
        seconds = std::max(seconds,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        // The slowest run: the goal holds for every import, not the average.
        if (probe.LongestMs() > busy) {
            busy = probe.LongestMs();
            busyAt = probe.LongestEndedAtMs();
        }
        rows = world.rows();
        state.ResumeTiming();
    }
    if (rows != Patients * SeriesPerPatient)
        state.SkipWithError("the series of the folder are not all in the downloads page");
    state.counters["busy_ms"] = busy;
    state.counters["busy_at_ms"] = busyAt;
    state.counters["import_ms"] = seconds * 1000;
    state.counters["series"] = rows;
}

BENCHMARK(FolderImport)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Inserting the rows of a folder import into the downloads page's study
// tree: n scan-list rows of n / 100 series (ten patients, one study each,
// 100 images a series) go through TfrmScan::InsertScanResults into an empty
// tree, each row choosing its series' thumbnail ([Misc] FindBestThumb on),
// then attached to its series item once.
//
//   InsertScanResults/n/thumb   thumb 1 picks the series' middle thumbnail
//                               per row, thumb 0 is the baseline without it.
//                               No goal yet; the growth from 1,000 to 10,000
//                               rows shows whether a step is quadratic.
//
//   InsertRepeatedNames/n       n rows of a medium's page naming the same
//                               two files again and again (a Catalogue.xml
//                               listing them n / 2 times each), all of one
//                               series. Counter peak_mb: the highest
//                               resident memory during the insert, above
//                               what the process held before.

#include "ProcessMemory.h"

#include "ControllerGlobals.h"
#include "IQVDataset.h"
#include "QVDataDictionary.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TOpticalDriveData.h"
#include "TfrmScan.h"
#include "WinGuiThread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int RowsPerSeries = 100;
constexpr int SeriesPerPatient = 10;

struct ImportWorld
{
    ImportWorld()
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "devodir-importbench";
        std::filesystem::create_directories(folder);
        // Qt wants the runtime folder private.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        ::setenv("KV_CFG_PATH", folder.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "bench_import";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv); // lives until the process ends
        AttachGuiThread();
        QVLoadDataDictionary(std::string(DEVODIR_DATA) + "/program/private.dic");
        form = std::make_unique<TNEWDATAFORM>();
        scan = std::make_unique<TfrmScan>(nullptr);
        frmScan = scan.get();
        drive = std::make_unique<TOpticalDriveData>(TQVString(folder.string()));
        drive->Name = "DL";
        tree = std::make_unique<TElTree>();
        drive->Tree = tree.get();
        tree->OnItemDeletion = [this](TElTree*, TElTreeItem* item) { form->FreeItemData(item); };
        UseDatabase = false;
        StopFlag = false;
    }
    ~ImportWorld()
    {
        tree->Items().Clear();
        drive->Tree = nullptr;
        frmScan = nullptr;
    }
    ImportWorld(const ImportWorld&) = delete;
    ImportWorld& operator=(const ImportWorld&) = delete;

    // Row i of the import, unsorted as the scan finds the files.
    void AddRow(int i)
    {
        const int series = i / RowsPerSeries;
        const int patient = series / SeriesPerPatient;
        const int instance = i % RowsPerSeries + 1;
        const std::string p = std::to_string(patient);
        const std::string file = "/import/P" + p + "/IM" + std::to_string(i);
        ScanRowColumns columns;
        columns[ScanColumn::PatientId] = "ID" + p;
        columns[ScanColumn::StudyDate] = "01.02.2019§1.2.826.0.1." + p;
        columns[ScanColumn::SeriesNumber] = std::to_string(series % SeriesPerPatient + 1);
        columns[ScanColumn::InstanceNumber] = std::to_string(instance);
        columns[ScanColumn::File] = file;
        columns[ScanColumn::BirthDate] = "19500101";
        columns[ScanColumn::Modality] = "CT";
        columns[ScanColumn::Sex] = "O";
        columns[ScanColumn::StudyDescription] = "CT Thorax";
        columns[ScanColumn::RowNumber] = std::to_string(i + 1);
        columns[ScanColumn::SopInstanceUid] = "1.2.826.0.1." + p + ".9." + std::to_string(i);
        columns[ScanColumn::SeriesDescription] = "Serie " + columns[ScanColumn::SeriesNumber];
        columns[ScanColumn::Scout] = "0";
        columns[ScanColumn::SeriesUid] = "1.2.826.0.1." + p + "." + columns[ScanColumn::SeriesNumber];
        columns[ScanColumn::Thumbnail] = "/import/P" + p + "/Thumb/IM" + std::to_string(i) + ".bmp";
        columns[ScanColumn::Frames] = "1";
        columns[ScanColumn::BitsAllocated] = "16";
        columns[ScanColumn::ImageColumns] = "512";
        columns[ScanColumn::ImageRows] = "512";
        AddScanRow(*drive->ScanList, "PATIENT" + p + "^BENCH", columns);
    }

    // Row i of a medium's page whose index names two files again and again.
    void AddRepeatedRow(TOpticalDriveData& medium, int i)
    {
        ScanRowColumns columns;
        columns[ScanColumn::PatientId] = "REPEAT-1";
        columns[ScanColumn::StudyDate] = "01.02.2019§2.25.1612";
        columns[ScanColumn::SeriesNumber] = "1";
        columns[ScanColumn::InstanceNumber] = std::to_string(i % 2 + 1);
        columns[ScanColumn::File] = "/media/cd/Archive/IM" + std::to_string(i % 2);
        columns[ScanColumn::BirthDate] = "19500101";
        columns[ScanColumn::Modality] = "CT";
        columns[ScanColumn::Sex] = "O";
        columns[ScanColumn::RowNumber] = std::to_string(i + 1);
        columns[ScanColumn::SeriesDescription] = "1";
        columns[ScanColumn::Scout] = "0";
        columns[ScanColumn::SeriesUid] = "1";
        AddScanRow(*medium.ScanList, "REPEAT, Bench", columns);
    }

    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TfrmScan> scan;
    std::unique_ptr<TOpticalDriveData> drive;
    std::unique_ptr<TElTree> tree;
};

ImportWorld& World()
{
    static ImportWorld world;
    return world;
}

void InsertScanResults(benchmark::State& state)
{
    ImportWorld& world = World();
    const int n = static_cast<int>(state.range(0));
    FindBestThumb = state.range(1) != 0;
    for (auto _ : state) {
        world.tree->Items().Clear();
        world.drive->ScanList->Items().Clear();
        for (int i = 0; i < n; ++i)
            world.AddRow(i);
        const auto start = std::chrono::steady_clock::now();
        world.scan->InsertScanResults(world.drive.get());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Every row is attached to its series item once.
    int series = 0;
    for (TElTreeItem* item = world.tree->Items().GetFirstNode(); item != nullptr; item = item->GetNext())
        series += item->Level() == 2 ? 1 : 0;
    if (series != n / RowsPerSeries)
        state.SkipWithError("the rows were not grouped into their series");
    state.counters["series"] = series;
    world.tree->Items().Clear();
    world.drive->ScanList->Items().Clear();
}

void InsertRepeatedNames(benchmark::State& state)
{
    ImportWorld& world = World();
    const int n = static_cast<int>(state.range(0));
    FindBestThumb = false;
    // A medium's page: it keeps files of the same name (the downloads page
    // attaches a name once).
    TOpticalDriveData medium(TQVString("/media/cd"));
    medium.Name = "/media/cd";
    TElTree tree;
    medium.Tree = &tree;
    tree.OnItemDeletion = [&world](TElTree*, TElTreeItem* item) { world.form->FreeItemData(item); };
    double peak = 0;
    for (auto _ : state) {
        tree.Items().Clear();
        medium.ScanList->Items().Clear();
        for (int i = 0; i < n; ++i)
            world.AddRepeatedRow(medium, i);
        benchsupport::ResetPeak();
        const double before = benchsupport::StatusBytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        world.scan->InsertScanResults(&medium);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peak = std::max(peak, benchsupport::StatusBytes("VmHWM") - before);
    }
    int series = 0;
    for (TElTreeItem* item = tree.Items().GetFirstNode(); item != nullptr; item = item->GetNext())
        series += item->Level() == 2 ? 1 : 0;
    if (series != 1)
        state.SkipWithError("the rows were not grouped into their one series");
    state.counters["peak_mb"] = peak / (1024 * 1024);
    tree.Items().Clear();
    medium.ScanList->Items().Clear();
    medium.Tree = nullptr;
}

BENCHMARK(InsertRepeatedNames)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(InsertScanResults)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"rows", "thumb"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

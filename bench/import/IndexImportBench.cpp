// Reading a medium's index into a media page's scan list as the media scan
// does (TfrmScan::ReadCatalogueXml, ReadContentInv, ReadDicomDir), at 1,000
// and 20,000 patients, and at 1,000 and 20,000 series of one patient: the
// cost of 20 times the rows against the cost of the rows (goal: at most 25
// times), and how long the window cannot answer meanwhile.
//
//   <Index>/<shape>/<rows>   Counters:
//                    busy_ms   the longest stretch the GUI thread spent
//                              without coming back to its event loop
//                              (goal: at most 250)
//                    rows      the rows listed (one per patient or series)
//                    peak_mb   the highest resident memory of the process
//                              during the read, above what it held before
//
// The ratio is read off the times of one index and shape at 20,000 and
// 1,000 rows. A content.inv of 1,000,000 rows is read once: how long the
// window cannot answer and how much memory it takes at that size.
//
//   ReadLongName/<mb>   A Catalogue.xml of one file whose patient's name is
//                       <mb> MB long: the time, busy_ms and peak_mb of its
//                       read (a row keeps 1,024 characters of the name).

#include "GuiBusyProbe.h"
#include "ProcessMemory.h"

#include "HostileIndexes.h"

#include "ControllerGlobals.h"
#include "TApplication.h"
#include "TListView.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TfrmScan.h"
#include "WinGuiThread.h"

#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <QLabel>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

enum class Index
{
    Catalogue,
    ContentInv,
    DicomDir
};

enum class Shape
{
    Patients, // one series each
    Series    // of one patient
};

struct IndexWorld {
    IndexWorld()
    {
        char pattern[] = "/tmp/devodir-indexbench-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            work = pattern;
        ::setenv("TMPDIR", work.c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        static int argc = 1;
        static char name[] = "bench_index_import";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv); // lives until the process ends
        AttachGuiThread();
        StopFlag = false;
        scan = std::make_unique<TfrmScan>(nullptr);
        // The progress labels a media page shows while it is read.
        panel = std::make_unique<TPanel>();
        for (const char* label : {"CURRENT_STATUS", "INDEX_USED_VALUE", "FILES_FOUND_VALUE", "FILES_NAME_VALUE"})
            (new QLabel(panel.get()))->setObjectName(label); // owned by the panel
    }
    ~IndexWorld()
    {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    IndexWorld(const IndexWorld&) = delete;
    IndexWorld& operator=(const IndexWorld&) = delete;

    // The folder holding the index of that kind, shape and size, made once.
    std::string folder(Index index, Shape shape, int rows)
    {
        const std::string path = work + "/" + std::to_string(int(index)) + "-" + std::to_string(int(shape)) + "-" +
                                 std::to_string(rows);
        if (fs::exists(path))
            return path;
        fs::create_directories(path);
        const int patients = shape == Shape::Patients ? rows : 1;
        const int series = shape == Shape::Patients ? 1 : rows;
        std::string name;
        std::string bytes;
        switch (index) {
        case Index::Catalogue:
            name = "Catalogue.xml";
            bytes = hostile::CatalogueText(patients, 1, series);
            break;
        case Index::ContentInv:
            name = "content.inv";
            bytes = hostile::ContentInvText(patients, series);
            // The index is used for the files it describes: they are there,
            // older than it (links to one small file, so a million rows do
            // not take a million files' room).
            makeIndexedFiles(path, patients, series);
            break;
        case Index::DicomDir:
            name = "DICOMDIR";
            bytes = hostile::WideDicomDir(rows);
            break;
        }
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
        return path;
    }

    // The folder of a catalogue of one file whose patient's name is that
    // many megabytes long, made once.
    std::string longNameFolder(int megabytes)
    {
        const std::string path = work + "/longname-" + std::to_string(megabytes);
        if (fs::exists(path))
            return path;
        fs::create_directories(path);
        const std::string name(static_cast<size_t>(megabytes) << 20, 'N');
        std::ofstream(path + "/Catalogue.xml", std::ios::binary)
            << "<Catalogue><Patient><FamilyName>" << name
            << "</FamilyName><PatID>LONG-1</PatID><Study><Modality>CT</Modality><StudyDate>20200101</StudyDate>"
               "<Series><SeriesNr>1</SeriesNr><Files>IM1</Files></Series></Study></Patient></Catalogue>";
        return path;
    }

    // The files IM<patient>_<series> the rows of hostile::ContentInvText name.
    static void makeIndexedFiles(const std::string& path, int patients, int series)
    {
        const std::string first = path + "/IM0_1";
        std::ofstream(first, std::ios::binary) << "image";
        std::error_code ignored;
        for (int p = 0; p < patients; ++p)
            for (int s = 1; s <= series; ++s)
                if (p != 0 || s != 1)
                    fs::create_hard_link(first, path + "/IM" + std::to_string(p) + "_" + std::to_string(s), ignored);
    }

    std::string work = "/tmp";
    std::unique_ptr<TfrmScan> scan;
    std::unique_ptr<TPanel> panel;
};

IndexWorld& World()
{
    static IndexWorld* world = new IndexWorld(); // lives until the process ends
    return *world;
}

// What the reads of one benchmark showed.
struct ReadFigures {
    double busyMs = 0;    // the longest the GUI thread was away from its loop
    double peakBytes = 0; // the highest memory above what the process held before
    int listed = 0;       // the rows of the last read
};

// The benchmark's iterations: each reads the index in `folder` into a fresh
// media page by `read`, timed and with the GUI thread watched.
template <typename Read>
ReadFigures TimeReads(benchmark::State& state, IndexWorld& world, const std::string& folder, Read read)
{
    benchsupport::GuiBusyProbe probe;
    ReadFigures figures;
    for (auto _ : state) {
        state.PauseTiming();
        TOpticalDriveData drive(folder);
        drive.StatusPanel = world.panel.get();
        benchsupport::ResetPeak();
        const double before = benchsupport::StatusBytes("VmRSS");
        state.ResumeTiming();
        probe.Start();
        read(drive);
        probe.Stop();
        state.PauseTiming();
        figures.busyMs = std::max(figures.busyMs, probe.LongestMs());
        figures.peakBytes = std::max(figures.peakBytes, benchsupport::StatusBytes("VmHWM") - before);
        figures.listed = drive.ScanList->Items().Count();
        drive.StatusPanel = nullptr;
        state.ResumeTiming();
    }
    return figures;
}

void ReadIndex(benchmark::State& state, Index index, Shape shape)
{
    IndexWorld& world = World();
    const int rows = static_cast<int>(state.range(0));
    const std::string folder = world.folder(index, shape, rows);
    const ReadFigures figures = TimeReads(state, world, folder, [&](TOpticalDriveData& drive) {
        switch (index) {
        case Index::Catalogue:
            world.scan->ReadCatalogueXml(&drive, folder + "/");
            break;
        case Index::ContentInv:
            world.scan->ReadContentInv(&drive, folder + "/");
            break;
        case Index::DicomDir:
            world.scan->ReadDicomDir(&drive, folder + "/");
            break;
        }
    });
    if (figures.listed != rows)
        state.SkipWithError("the index did not give one row per patient or series");
    state.counters["busy_ms"] = figures.busyMs;
    state.counters["rows"] = figures.listed;
    state.counters["peak_mb"] = figures.peakBytes / (1024 * 1024);
}

void ReadLongName(benchmark::State& state)
{
    IndexWorld& world = World();
    const std::string folder = world.longNameFolder(static_cast<int>(state.range(0)));
    const ReadFigures figures = TimeReads(state, world, folder, [&](TOpticalDriveData& drive) {
        world.scan->ReadCatalogueXml(&drive, folder + "/");
    });
    if (figures.listed != 1)
        state.SkipWithError("the catalogue did not give its one row");
    state.counters["busy_ms"] = figures.busyMs;
    state.counters["peak_mb"] = figures.peakBytes / (1024 * 1024);
}

BENCHMARK(ReadLongName)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ReadIndex, Catalogue_Patients, Index::Catalogue, Shape::Patients)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ReadIndex, Catalogue_Series, Index::Catalogue, Shape::Series)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ReadIndex, ContentInv_Patients, Index::ContentInv, Shape::Patients)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ReadIndex, ContentInv_Series, Index::ContentInv, Shape::Series)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ReadIndex, ContentInv_Patients, Index::ContentInv, Shape::Patients)
    ->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ReadIndex, DicomDir_Patients, Index::DicomDir, Shape::Patients)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

// Loading a whole series into a slot of the image store: 500 generated
// 512 x 512 CT slices (16-bit, 512 KiB of pixels each) listed in the series
// item's image list and read by LoadSerie with every image read now.
//
//   LoadSeriesIntoSlot  GetSeries + LoadSerie (load all) into a free slot.
//                       Counters:
//                         time_ratio    load time / time to read the same
//                                       files into memory (goal 1.5)
//                         memory_ratio  growth of the memory allocated during
//                                       the load / pixel bytes (goal 1.1)
//                         object_ratio  bytes of the objects the store holds
//                                       / pixel bytes
//   ReadSameBytes       the baseline: every file read whole into memory.
//
// The files lie in the page cache for both (written once before the runs).

#include "BenchSupport.h"
#include "ControllerGlobals.h"
#include "ImagingEntries.h"
#include "QVDicomDataset.h"
#include "QVIODServer.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t Slices = 500;
constexpr int32_t Size = 512;
constexpr double PixelBytes = double(Slices) * Size * Size * 2;

std::filesystem::path workFolder()
{
    return benchsupport::WorkFolder("devodir-seriesbench");
}

std::string writeSlice(int32_t k)
{
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    const std::string sop = "2.25.7700." + std::to_string(k);
    ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, sop.c_str());
    ds.putAndInsertString(DCM_StudyInstanceUID, "2.25.7701");
    ds.putAndInsertString(DCM_SeriesInstanceUID, "2.25.7702");
    ds.putAndInsertString(DCM_Modality, "CT");
    ds.putAndInsertString(DCM_InstanceNumber, std::to_string(k).c_str());
    ds.putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(-k)).c_str());
    ds.putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    ds.putAndInsertString(DCM_PixelSpacing, "0.7\\0.7");
    ds.putAndInsertString(DCM_WindowCenter, "40");
    ds.putAndInsertString(DCM_WindowWidth, "400");
    benchsupport::PutCtPixelModule(ds, Size);
    std::vector<Uint16> pixels(size_t(Size) * Size);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Uint16((i * 7 + size_t(k) * 13) & 4095);
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    const std::string path = (workFolder() / ("IMG" + std::to_string(10000 + k))).string();
    file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
    return path;
}

void* imagingModule()
{
    return LoadRuntimeLibrary(benchsupport::ImagingLibraryPath());
}

// Bytes the process holds from the allocator (in use, heap and mapped
// chunks), whether or not the pages were reused from an earlier load.
double allocatedBytes()
{
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

struct SeriesWorld
{
    SeriesWorld() : control("127.0.0.1", 3360, nullptr), itemData(nullptr)
    {
        const std::string folder = workFolder().string();
        ::setenv("KV_CFG_PATH", folder.c_str(), 1);
        ::setenv("TMPDIR", folder.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        // Freed memory stays with the process, so that the load and the plain
        // read both reuse it after the first run instead of depending on
        // when the allocator gives pages back.
        ::mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
        static int argc = 1;
        static char name[] = "bench_series";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends
        AttachGuiThread();
        CreateServerGlobals();
        AllowCloneHDO = true;
        DICOMHeaderReadSize = 31457280;
        LoadOnlyFirstImage = false;

        DataMan = &store;
        form = std::make_unique<TNEWDATAFORM>();
        form->FindPresentationStatesCall = [](TElTreeItem*, const TQVString&, const TQVString&) {
            return std::vector<IQVDataset*>{};
        };
        form->ProcessMessagesCall = [] {};
        form->OnSeriesReleasedCall = [](TItemData*) {};
        form->ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>{}; };
        if (void* module = imagingModule())
            ResolveImagingEntries(form->ImagingEntries, module, nullptr);
        store.SetImagingEntries(&form->ImagingEntries);

        // The first server record as the start-up makes it without the
        // database: a control connection that is never started.
        server.name = "Default";
        server.controlConnection = &control;
        server.reconnect = false;
        AddIODServer(&server);

        tree = std::make_unique<TElTree>();
        treeItem = tree->Items().AddChild(nullptr, "CT");
        treeItem->Data = &itemData;
        for (int32_t k = 1; k <= Slices; ++k) {
            paths.push_back(writeSlice(k));
            auto* row = new TListItem();
            row->SetSubItem(2, "1");
            row->SetSubItem(3, std::to_string(k));
            row->SetSubItem(4, paths.back());
            row->Data = new QVDicomDataset();
            itemData.ImageItems.push_back(row);
        }
    }

    // The series into a free slot; false when an image is missing.
    bool load(int32_t& slot)
    {
        form->GetSeries(&itemData);
        slot = form->GetFreeSeriesSlot();
        form->LoadSerie(nullptr, slot, true, treeItem);
        const SerieBilder* record = store.HasSerieBilder(slot);
        if (record == nullptr || record->ImageCount != Slices)
            return false;
        for (int32_t k = 1; k <= Slices; ++k)
            if (!IsRealHdo(store.PeekHDO(slot, k)))
                return false;
        return true;
    }

    double objectBytes(int32_t slot) const
    {
        double bytes = 0;
        for (int32_t k = 1; k <= Slices; ++k)
            bytes += double(GlobalSize(store.PeekHDO(slot, k)));
        return bytes;
    }

    // Every file read whole into memory; the blocks are kept until the end.
    double readAll() const
    {
        std::vector<std::vector<char>> blocks;
        blocks.reserve(paths.size());
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& path : paths) {
            std::ifstream in(path, std::ios::binary);
            in.seekg(0, std::ios::end);
            std::vector<char> block(static_cast<size_t>(in.tellg()));
            in.seekg(0);
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            blocks.push_back(std::move(block));
        }
        benchmark::DoNotOptimize(blocks.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    QVControlConnection control;
    QVIODServer server;
    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TElTree> tree;   // a widget: made after the application
    TElTreeItem* treeItem = nullptr;
    TItemData itemData;
    std::vector<std::string> paths;
};

SeriesWorld& world()
{
    static SeriesWorld* w = new SeriesWorld();   // lives until the process ends
    return *w;
}

void LoadSeriesIntoSlot(benchmark::State& state)
{
    SeriesWorld& w = world();
    // The fastest run of each: the machine's other work only slows runs down.
    double loadSeconds = 1e9;
    double readSeconds = 1e9;
    double memoryRatio = 0;
    double objectRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        readSeconds = std::min(readSeconds, w.readAll());
        const double before = allocatedBytes();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        int32_t slot = 0;
        const bool loaded = w.load(slot);
        state.PauseTiming();
        loadSeconds =
            std::min(loadSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        memoryRatio = (allocatedBytes() - before) / PixelBytes;
        objectRatio = w.objectBytes(slot) / PixelBytes;
        w.form->ReleaseSeries(slot);
        state.ResumeTiming();
        if (!loaded)
            state.SkipWithError("the series was not loaded whole");
    }
    state.counters["time_ratio"] = loadSeconds / readSeconds;
    state.counters["load_ms"] = loadSeconds * 1000;
    state.counters["read_ms"] = readSeconds * 1000;
    state.counters["memory_ratio"] = memoryRatio;
    state.counters["object_ratio"] = objectRatio;
}

void ReadSameBytes(benchmark::State& state)
{
    SeriesWorld& w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.readAll());
}

} // namespace

BENCHMARK(LoadSeriesIntoSlot)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSameBytes)->Iterations(3)->Unit(benchmark::kMillisecond);

// Filling the navigator's patient tree from query results at archive size:
// n study rows (one series each; n/2 patients with two studies each, no
// servers) inserted with InsertSeriesRow into an empty patient tree of the
// navigation window, in update mode, then sorted.
//
//   InsertAndSort/n   goal: at most 0.5 s for n = 10,000 (one thread), and
//                     growth no worse than n log n: t(10,000) / t(1,000) at
//                     most 15 (the fitted complexity is reported).

#include "QVDataDictionary.h"
#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "TNavigationForm.h"
#include "WinGuiThread.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct NavigatorWorld
{
    NavigatorWorld()
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "devodir-navigatorbench";
        std::filesystem::create_directories(folder);
        ::setenv("KV_CFG_PATH", folder.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "bench_navigator";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv); // lives until the process ends
        AttachGuiThread();
        QVLoadDataDictionary(std::string(DEVODIR_DATA) + "/program/private.dic");
        form = std::make_unique<TNEWDATAFORM>();
        window = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = window.get();
    }

    // Study row i of patient i / 2.
    static std::unique_ptr<QVDicomDataset> StudyRow(int i)
    {
        auto row = std::make_unique<QVDicomDataset>();
        const int patient = i / 2;
        const std::string study = "1.2.826.0.1." + std::to_string(i);
        const auto put = [&](uint16_t g, uint16_t e, const std::string& v) { rowvalues::Put(row.get(), g, e, v); };
        put(0x0010, 0x0010, "PATIENT" + std::to_string(patient) + "^TEST");
        put(0x0010, 0x0020, "ID" + std::to_string(patient));
        put(0x0010, 0x0030, "19" + std::to_string(50 + patient % 40) + "0101");
        put(0x0010, 0x0040, patient % 2 ? "M" : "F");
        put(0x0020, 0x000D, study);
        put(0x0008, 0x0060, "CT");
        put(0x0008, 0x0020, "20" + std::to_string(10 + i % 10) + "0" + std::to_string(1 + i % 9) + "15");
        put(0x0008, 0x0030, "101500");
        put(0x0008, 0x0050, "A" + std::to_string(i));
        put(0x0020, 0x000E, study + ".1");
        put(0x0020, 0x0011, "1");
        put(0x9911, 0x10B2, "0");
        return row;
    }

    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TNavigationForm> window;
};

NavigatorWorld& World()
{
    static NavigatorWorld world;
    return world;
}

void InsertAndSort(benchmark::State& state)
{
    NavigatorWorld& world = World();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<QVDicomDataset>> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows.push_back(NavigatorWorld::StudyRow(i));
    TElTree* tree = world.window->ElTree1;
    double insertSeconds = 0;
    double sortSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tree->Items().Clear();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        tree->Items().BeginUpdate();
        for (auto& row : rows)
            world.form->InsertSeriesRow(row.get(), tree, nullptr);
        tree->Items().EndUpdate();
        const auto inserted = std::chrono::steady_clock::now();
        tree->Sort(true);
        insertSeconds += std::chrono::duration<double>(inserted - start).count();
        sortSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - inserted).count();
        benchmark::DoNotOptimize(tree->Items().RootCount());
    }
    // Where the time goes, per run.
    state.counters["insert_s"] = benchmark::Counter(insertSeconds, benchmark::Counter::kAvgIterations);
    state.counters["sort_s"] = benchmark::Counter(sortSeconds, benchmark::Counter::kAvgIterations);
    if (tree->Items().RootCount() != n / 2)
        state.SkipWithError("the patients were not merged");
    state.SetComplexityN(n);
    state.counters["patients"] = tree->Items().RootCount();
}

// The baseline: the three copies of each row that the tree's records keep.
void CopyRows(benchmark::State& state)
{
    World();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<QVDicomDataset>> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(NavigatorWorld::StudyRow(i));
    for (auto _ : state) {
        std::vector<std::unique_ptr<IQVDataset>> copies;
        copies.reserve(rows.size() * 3);
        for (auto& row : rows)
            for (int k = 0; k < 3; ++k)
                copies.push_back(rowvalues::Copy(row.get()));
        benchmark::DoNotOptimize(copies.data());
        state.PauseTiming();
        copies.clear();
        state.ResumeTiming();
    }
}

BENCHMARK(CopyRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK(InsertAndSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();

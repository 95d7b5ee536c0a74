// "Speichern" of the shortcut form without the database: the 161 assignments
// (113 keys, 48 mouse boxes) written to vwShortcut.ini. SaveAll writes them
// in one replacement of the file; EverySectionAlone stores each through a
// replacement of its own, as one SaveShortcut call per assignment does. On
// the build machine (load about 13 on 8 cores) one replacement took 15 ms a
// save, one per assignment 2.0 s.

#include "BenchSupport.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElHotKey.h"
#include "TKeyboard.h"
#include "WinGuiThread.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

TKeyboard& shortcutBenchForm()
{
    static TKeyboard* form = [] {
        const std::string folder = benchsupport::WorkFolder("devodir-shortcut-bench").string();
        ::setenv("KV_CFG_PATH", folder.c_str(), 1);
        ::setenv("TMPDIR", folder.c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "bench_shortcuts";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends
        AttachGuiThread();
        NoDatabase = true;
        auto* made = new TKeyboard(nullptr);   // lives until the process ends, as the program's
        Keyboard = made;
        return made;
    }();
    return *form;
}

void SaveAllOffline(benchmark::State& state)
{
    TKeyboard& form = shortcutBenchForm();
    int32_t round = 0;
    for (auto _ : state) {
        form.FindHotKey("SYNC")->SetHotKey(static_cast<uint16_t>(0x4070 + (++round % 8)));
        if (!form.SaveAll())
            state.SkipWithError("SaveAll failed");
    }
    state.counters["sections"] = static_cast<double>(form.Assignments().size());
}

void EverySectionAlone(benchmark::State& state)
{
    TKeyboard& form = shortcutBenchForm();
    const auto all = form.Assignments();
    for (auto _ : state) {
        for (const auto& [name, value] : all)
            form.SaveShortcut(name, value);
    }
    state.counters["sections"] = static_cast<double>(all.size());
}

BENCHMARK(SaveAllOffline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(EverySectionAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

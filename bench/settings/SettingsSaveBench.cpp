// "Speichern" of the settings dialog with every key written: the 101 keys of
// the seven save steps, the text size and the ten scan folder keys, one
// replacement of zuvor.ini per save step (eight in all). Each key through a
// replacement of its own took 559 ms a save on the development machine; the
// steps' batches take 12 ms.

#include "BenchSupport.h"
#include "SettingsGlobals.h"
#include "StartScreen.h"
#include "TApplication.h"
#include "TColorSet.h"
#include "TElTree.h"
#include "VclControls.h"
#include "WinGuiThread.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>

namespace {

TColorSet& settingsBenchDialog()
{
    static TColorSet* dialog = [] {
        const std::string folder = benchsupport::WorkFolder("devodir-settings-bench").string();
        ::setenv("KV_CFG_PATH", folder.c_str(), 1);
        ::setenv("TMPDIR", folder.c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "bench_settings";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends
        AttachGuiThread();
        TStartScreen screen;
        screen.ProgramFolder = folder + "/";
        screen.ReadSettings();
        // No viewer windows: the save repaints none.
        static ViewerTable viewers{};
        auto* made = new TColorSet(nullptr, viewers);   // lives until the process ends, as the program's
        made->SetMonitorLayoutCall = [](int32_t, int32_t) {};
        made->Show();
        QCoreApplication::processEvents();
        for (int i = 1; i <= 5; ++i) {
            TElTreeItem* row = made->ElTree2->Items().AddChild(nullptr, "Ordner " + std::to_string(i));
            row->SetColumnText(0, folder);
        }
        return made;
    }();
    return *dialog;
}

void SaveEveryKey(benchmark::State& state)
{
    TColorSet& dialog = settingsBenchDialog();
    DirListChanged = true;
    int32_t round = 0;
    for (auto _ : state) {
        ++round;
        dialog.Control<TEdit>("edServerIP")->SetText("10.0.0." + std::to_string(round % 250));
        dialog.FontSizeChanged = true;
        dialog.SaveAll();
    }
    state.counters["keys"] = 111;
}

BENCHMARK(SaveEveryKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

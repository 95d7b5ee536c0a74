#pragma once
// What the annotation tests share: the application object (offscreen), a
// global setting changed for one test, and a viewer window over an image
// store of its own with the controller form.

#include "DevodirTestSupport.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace annotationtest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_annotations_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    return *Application;
}

// Sets a global for the scope and gives the old value back.
template <class T>
class ScopedGlobal
{
public:
    ScopedGlobal(T& global, T value) : m_global(global), m_saved(global) { m_global = value; }
    ~ScopedGlobal() { m_global = m_saved; }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

private:
    T& m_global;
    T m_saved;
};

// A viewer window showing series Slot of a store installed as the
// program's store, and the controller form.
class ViewerWithStore : public ::testing::Test
{
protected:
    static constexpr int32_t Slot = 4;

    ViewerWithStore()
        : config("devodir-anno"), temp("devodir-anno"), runtime("devodir-anno"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        application();
        savedStore = DataMan;
        DataMan = &store;
        form = std::make_unique<TNEWDATAFORM>();
        viewer = std::make_unique<TFORM_MAIN>(nullptr, 0, 0, 600, 600, 1, 0);
        viewer->SeriesSlot = Slot;
    }
    ~ViewerWithStore() override
    {
        viewer.reset();
        form.reset();
        DataMan = savedStore;
    }

    // A loaded series of count images of width x height pixels, fitted at
    // 100 %.
    void loadSeries(int32_t count, int32_t width, int32_t height)
    {
        store.AllocSeries(Slot, count);
        store.GetSerieBilder(Slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i) {
            DataChange* change = store.GetDataChange(Slot, i);
            change->Columns = width;
            change->Rows = height;
            change->FitPercent = 100.0;
            store.GetDataStruct(Slot, i)->DisplayWidth = width;
            store.GetDataStruct(Slot, i)->DisplayHeight = height;
        }
    }

    DataChange& change(int32_t image) { return *store.GetDataChange(Slot, image); }
    void tileSize(int32_t width, int32_t height) { viewer->PAN_TEMP_1->resize(width, height); }

    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    TDataMan store;
    TDataMan* savedStore = nullptr;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TFORM_MAIN> viewer;
};

} // namespace annotationtest

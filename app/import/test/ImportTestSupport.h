#pragma once
// The application object, a controller form and a scanner form in folders of
// their own, a controller form over an image store of its own, and small
// helpers to read scan-list rows.

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "ImagingEntries.h"
#include "ProgramContext.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TOpticalDriveData.h"
#include "TfrmScan.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace importtest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_import_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv); // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    return *Application;
}

// The imaging library built beside the test programs; null when missing.
inline void* imagingModule()
{
    static void* module = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return LoadRuntimeLibrary((exe.parent_path().parent_path() / "bin" / "libZirivavV.so").string());
    }();
    return module;
}

class ScanForms : public ::testing::Test
{
protected:
    ScanForms()
        : config("devodir-import"), temp("devodir-import"), runtime("devodir-import"), media("devodir-media"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        application();
        form = std::make_unique<TNEWDATAFORM>();
        scan = std::make_unique<TfrmScan>(nullptr);
        drive = std::make_unique<TOpticalDriveData>(TQVString(media.path()));
    }
    ~ScanForms() override
    {
        drive.reset();
        scan.reset();
        form.reset();
    }

    TListView& scanList() { return *drive->ScanList; }

    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::TempFolder media;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TfrmScan> scan;
    std::unique_ptr<TOpticalDriveData> drive;
};

// A controller form over an image store and viewer table of its own with the
// imaging library's entries, in folders of its own, the import's settings at
// their defaults; `images` holds the files a test imports.
class ImportStoreForm : public ::testing::Test
{
protected:
    ImportStoreForm()
        : config("devodir-import"), temp("devodir-import"), runtime("devodir-import"), images("devodir-images"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        application();
        DICOMHeaderReadSize = 31457280;
        UseDatabase = false;
        ThumbMultiFrameCenter = false;
        StopFlag = false;
        context.Store = &store;
        form = std::make_unique<TNEWDATAFORM>(context);
        store.SetImagingEntries(&form->ImagingEntries);
        if (imagingModule() != nullptr)
            ResolveImagingEntries(form->ImagingEntries, imagingModule(), nullptr);
    }
    ~ImportStoreForm() override
    {
        store.UnloadSeries(0);
        store.SetImagingEntries(nullptr);
        form.reset();
        UseDatabase = false;
        DICOMHeaderReadSize = 31457280;
    }

    void SetUp() override { ASSERT_NE(imagingModule(), nullptr) << "libZirivavV.so not beside the program"; }

    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::TempFolder images;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    TDataMan store;
    ViewerTable viewers{};
    ProgramContext context{viewers};
    std::unique_ptr<TNEWDATAFORM> form;
};

inline std::vector<std::string> Column(const TListView& list, int column)
{
    std::vector<std::string> values;
    for (int32_t i = 0; i < list.Items().Count(); ++i) {
        const TListItem* item = list.Items().Item(i);
        values.push_back(column < 0 ? item->Caption : item->SubItem(static_cast<size_t>(column)));
    }
    return values;
}

} // namespace importtest

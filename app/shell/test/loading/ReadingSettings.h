#pragma once
// The settings image reading uses in their shipped defaults, and the imaging
// library the program loads: what the image-reading tests share with the
// viewer's tests over real files, which have no controller form.

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "ImagingEntries.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"

#include <filesystem>
#include <system_error>

namespace readingtest {

// The shipped defaults of the settings image reading uses.
inline void DefaultReadingSettings()
{
    AllowCloneHDO = true;
    ConvertLittleEndian = false;
    PatientNameToTitle = true;
    UseFieldOfView = false;
    SwapToshibaBigEndian = false;
    UseMammoRotation = true;
    VOILutPreferAgfa = true;
    VOILutPreferLUT = false;
    VOILutEmptyCWLUT = true;
    VOILutMaxPixel = false;
    VOILutHistogram = false;
    DICOMHeaderReadSize = 31457280;
    LoadOnlyFirstImage = true;
    SyncImagePositionPatient = true;
    PhysicalDeltaEnabled = true;
    OrientationCalc = true;
    OrientationCalcMaxDeviation = 0.2;
    UseHistogramForPatientProtocol = true;
    MaxPatProtocolImagesInSeries = 8;
    StopFlag = false;
}

// The imaging library the program loads, built beside the program
// (bin/libZirivavV.so of the build tree).
inline void* ImagingModule()
{
    static void* module = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path library = exe.parent_path().parent_path() / "bin" / "libZirivavV.so";
        return LoadRuntimeLibrary(library.string());
    }();
    return module;
}

// A folder of the test's own for the configuration, the temporary files and
// the run-time files while it lives.
struct ReadingFolders
{
    ReadingFolders()
        : folder("devodir-reading"), configEnv("KV_CFG_PATH", folder.path()), tempEnv("TMPDIR", folder.path()),
          runtimeEnv("XDG_RUNTIME_DIR", folder.path())
    {
    }

    devodirtest::TempFolder folder;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
};

// A series of `count` images in `slot` of the store.
inline void AllocateSeries(TDataMan& store, int32_t slot, int32_t count)
{
    store.AllocSeries(slot, count);
    store.GetSerieBilder(slot)->ImageCount = count;
}

} // namespace readingtest

#pragma once
// A loader over a store of the test's own, with the settings in their shipped
// defaults and calls that record what a read asks of the layers above; no
// controller form.

#include "DevodirTestSupport.h"
#include "ImagingEntries.h"
#include "SeriesLoader.h"
#include "TDataMan.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace loadertest {

// A value of a file's header as DCMTK reads it.
inline std::string DicomText(const std::string& path, const DcmTagKey& tag)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(path.c_str()).good()) << path;
    OFString text;
    file.getDataset()->findAndGetOFString(tag, text);
    return text.c_str();
}

// The imaging library the program loads, built beside the program
// (bin/libZirivavV.so of the build tree).
inline void* ImagingModule()
{
    static void* module = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return LoadRuntimeLibrary((exe.parent_path().parent_path() / "bin" / "libZirivavV.so").string());
    }();
    return module;
}

// The settings as the program ships them.
struct ShippedSettings
{
    bool allowCloneHDO = true;
    bool convertLittleEndian = false;
    bool patientNameToTitle = false;
    bool useFieldOfView = false;
    bool swapToshibaBigEndian = false;
    bool useMammoRotation = true;
    bool loadOnlyFirstImage = true;
    bool cacheMammos = false;
    bool keepDataset = true;
    bool keepImage = true;
    int32_t headerReadSize = 31457280;
    bool orientationSort = false;
    bool syncImagePosition = false;
    bool physicalDelta = false;
    bool checkMammoEnlargement = false;
    bool replaceMammoDescription = false;
    bool useHistogramForPatientProtocol = false;
    int32_t maxPatProtocolImagesInSeries = 0;
    bool prefetchImages = false;
    int32_t prefetchImageCount = 0;
    bool reuseIdenticalImages = true;
    // Not a setting: whether an item is being opened.
    bool itemOpening = false;
    bool useDatabase = true;
    bool scoutAllLines = true;
    bool scoutScanlinesAllImages = false;
    bool annoLegend = true;

    SeriesLoadingSettings view() const
    {
        return {.AllowCloneHDO = allowCloneHDO,
                .ConvertLittleEndian = convertLittleEndian,
                .PatientNameToTitle = patientNameToTitle,
                .UseFieldOfView = useFieldOfView,
                .SwapToshibaBigEndian = swapToshibaBigEndian,
                .UseMammoRotation = useMammoRotation,
                .LoadOnlyFirstImage = loadOnlyFirstImage,
                .CacheMammos = cacheMammos,
                .KeepOffisDatasetinMemory = keepDataset,
                .KeepOffisImageinMemory = keepImage,
                .DICOMHeaderReadSize = headerReadSize,
                .OrientationSortEnabled = orientationSort,
                .SyncImagePositionPatient = syncImagePosition,
                .PhysicalDeltaEnabled = physicalDelta,
                .CheckMammoEnlargement = checkMammoEnlargement,
                .ReplaceMammoSeriesDescription = replaceMammoDescription,
                .UseHistogramForPatientProtocol = useHistogramForPatientProtocol,
                .MaxPatProtocolImagesInSeries = maxPatProtocolImagesInSeries,
                .PrefetchImages = prefetchImages,
                .PrefetchImageCount = prefetchImageCount,
                .ReuseIdenticalImages = reuseIdenticalImages,
                .ItemOpening = itemOpening,
                .UseDatabase = useDatabase,
                .ScoutAllLines = scoutAllLines,
                .ScoutScanlinesAllImages = scoutScanlinesAllImages,
                .AnnoLegend = annoLegend};
    }
};

class LoaderTest : public ::testing::Test
{
protected:
    LoaderTest() : storeSlot(&store), loader(storeSlot, entries, settings.view(), recordingCalls())
    {
        store.SetImagingEntries(&entries);
    }
    ~LoaderTest() override
    {
        // The library's objects go back to it while its table still exists.
        for (int32_t slot = 0; slot < 999; ++slot)
            store.UnloadSeries(slot);
        store.SetImagingEntries(nullptr);
    }

    // The real imaging library into the entries (fails the test without it).
    bool useRealLibrary()
    {
        if (ImagingModule() == nullptr) {
            ADD_FAILURE() << "libZirivavV.so was not found beside the program (build the ZirivavV target)";
            return false;
        }
        ResolveImagingEntries(entries, ImagingModule(), nullptr);
        return true;
    }

    // A series of `count` images in `slot`.
    void allocate(int32_t slot, int32_t count)
    {
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
    }

    SeriesLoaderCalls recordingCalls()
    {
        SeriesLoaderCalls calls;
        calls.DataServer = [](const TQVString&) -> QVIODServer* { return nullptr; };
        calls.ProcessMessages = [this] { ++messageRounds; };
        calls.ViewerSeriesSlots = [](bool) { return std::vector<int32_t>{}; };
        calls.ReconstructImage = [this](int32_t series, int32_t image) { reconstructed.emplace_back(series, image); };
        calls.FindPresentationStates = [this](TElTreeItem*, const TQVString& study, const TQVString& sop) {
            statesAskedFor.emplace_back(study, sop);
            return std::vector<IQVDataset*>{};
        };
        calls.ApplyPresentationState = [](IQVDataset*, int32_t, int32_t, int32_t) {};
        return calls;
    }

    TDataMan store;
    TDataMan* storeSlot;
    TImagingEntries entries{};
    ShippedSettings settings;
    int messageRounds = 0;
    std::vector<std::pair<int32_t, int32_t>> reconstructed;
    std::vector<std::pair<TQVString, TQVString>> statesAskedFor;
    SeriesLoader loader;
};

} // namespace loadertest

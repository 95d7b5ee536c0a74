#pragma once
// What a viewer window is handed when it is made, built for a test without
// the controller form: an image store and a viewer table of the test's own,
// the imaging library's entries, the series loader over both with the
// settings as they stand, the text-overlay layouts and the paint scratch,
// wired as the program's start-up wires them. And a test fixture with such a
// world over files read through the real imaging library.

#include "../../shell/test/loading/ReadingSettings.h"

#include "DevodirTestSupport.h"
#include "DicomDisplayFormats.h"
#include "FixtureContext.h"
#include "ImageStoreRecords.h"
#include "ImagingEntries.h"
#include "OverlayLayout.h"
#include "OverlayLayoutReader.h"
#include "QVIODServer.h"
#include "ReconstructImage.h"
#include "ServerGlobals.h"
#include "SeriesLoader.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyItemViews.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TextOverlay.h"
#include "ViewerContext.h"
#include "ViewerImageLoading.h"
#include "ViewerSeriesSlots.h"
#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace viewertest {

class ViewerWorld
{
public:
    // With FixtureContext::ProgramGlobals the world's store is the program's
    // (DataMan) while it lives, and its table the program's (ViewportGrid).
    explicit ViewerWorld(FixtureContext over = FixtureContext::Own)
        : over(over), viewers(over == FixtureContext::Own ? ownViewers : ViewportGrid),
          loader(std::make_shared<SeriesLoader>(storeAddress, entries, settings(), calls()))
    {
        if (over == FixtureContext::ProgramGlobals)
            savedStore = std::exchange(DataMan, &store);
        store.SetImagingEntries(&entries);
    }
    ~ViewerWorld()
    {
        // The library's objects go back to it while its table still exists.
        for (int32_t slot = 0; slot < MAX_SERIES; ++slot)
            store.UnloadSeries(slot);
        store.SetImagingEntries(nullptr);
        if (over == FixtureContext::ProgramGlobals)
            DataMan = savedStore;
    }
    ViewerWorld(const ViewerWorld&) = delete;
    ViewerWorld& operator=(const ViewerWorld&) = delete;

    // What a viewer window made now is handed.
    ViewerContext context()
    {
        ViewerContext context;
        context.Store = &store;
        context.Imaging = &entries;
        context.Scratch = &scratch;
        context.Loader = ViewerImageLoading(loader);
        context.OverlayLayouts = &layouts;
        context.IsMammography = [](TItemData* item) { return studytree::IsMammoItem(item); };
        return context;
    }

    // The real imaging library into the entries (fails the test without it).
    bool useRealLibrary()
    {
        void* module = readingtest::ImagingModule();
        if (module == nullptr) {
            ADD_FAILURE() << "libZirivavV.so was not found beside the program (build the ZirivavV target)";
            return false;
        }
        ResolveImagingEntries(entries, module, nullptr);
        return true;
    }

    // The text-overlay layouts of an ini file, as the program reads its own.
    int32_t readOverlayLayouts(const std::string& path)
    {
        return ReadOverlayLayoutFile(path, layouts, GlobalFontName, DefaultFontSize);
    }

    // The text overlay of an image composed from the layouts, as the loader
    // has it composed when it reads a series' image.
    void addOverlayInfo(int32_t series, int32_t image, bool print)
    {
        const TextOverlaySources sources{layouts, entries, [](TItemData* item) { return studytree::IsMammoItem(item); },
                                         [](const TQVString& text) { return ::FormatDicomDate(text); }};
        ComposeTextOverlay(&store, sources, series, image, print);
    }

    // A loader's wait for the event loop; by default the application's.
    std::function<void()> processMessages;
    // The series whose offline images asked for their study to be fetched,
    // in order (the program starts its make-offline timer for each).
    std::vector<int32_t> offlineRequests;

    // The program keeps this switch beside its loader, on at start (reading
    // the client settings turns it off): a frame copies the bitmap of an
    // image of the same file already decoded.
    bool reuseIdenticalImages = true;
    const FixtureContext over;
    TDataMan store;
    TDataMan* savedStore = nullptr;
    ViewerTable ownViewers{};
    // The world's viewer windows, whose series the loader keeps.
    ViewerTable& viewers;
    // Where the loader finds the store.
    TDataMan* storeAddress = &store;
    TImagingEntries entries{};
    ViewerPaintScratch scratch;
    OverlayLayoutTable layouts;

    std::shared_ptr<SeriesLoader> loader;

private:
    SeriesLoadingSettings settings()
    {
        return {.AllowCloneHDO = AllowCloneHDO,
                .ConvertLittleEndian = ConvertLittleEndian,
                .PatientNameToTitle = PatientNameToTitle,
                .UseFieldOfView = UseFieldOfView,
                .SwapToshibaBigEndian = SwapToshibaBigEndian,
                .UseMammoRotation = UseMammoRotation,
                .LoadOnlyFirstImage = LoadOnlyFirstImage,
                .CacheMammos = CacheMammos,
                .KeepOffisDatasetinMemory = KeepOffisDatasetinMemory,
                .KeepOffisImageinMemory = KeepOffisImageinMemory,
                .DICOMHeaderReadSize = DICOMHeaderReadSize,
                .OrientationSortEnabled = OrientationSortEnabled,
                .SyncImagePositionPatient = SyncImagePositionPatient,
                .PhysicalDeltaEnabled = PhysicalDeltaEnabled,
                .CheckMammoEnlargement = CheckMammoEnlargement,
                .ReplaceMammoSeriesDescription = ReplaceMammoSeriesDescription,
                .UseHistogramForPatientProtocol = UseHistogramForPatientProtocol,
                .MaxPatProtocolImagesInSeries = MaxPatProtocolImagesInSeries,
                .PrefetchImages = PrefetchImages,
                .PrefetchImageCount = PrefetchImageCount,
                .ReuseIdenticalImages = reuseIdenticalImages,
                .ItemOpening = ItemOpening,
                .UseDatabase = UseDatabase,
                .ScoutAllLines = ScoutAllLines,
                .ScoutScanlinesAllImages = ScoutScanlinesAllImages,
                .AnnoLegend = AnnoLegend};
    }

    // The loader's calls as the start-up makes them, without the series
    // tree: no presentation states are stored, no study is marked, no
    // archive is asked for images.
    SeriesLoaderCalls calls()
    {
        SeriesLoaderCalls c;
        c.DataServer = [](const TQVString& serverName) { return ::GetIODServer("DATA", serverName); };
        c.ProcessMessages = [this] {
            if (processMessages)
                processMessages();
            else if (Application != nullptr)
                Application->ProcessMessages();
        };
        c.ViewerSeriesSlots = [this](bool visibleOnly) { return ::ViewerSeriesSlots(viewers, visibleOnly); };
        c.ReconstructImage = [](int32_t series, int32_t image) { ::ReconstructImage(series, image); };
        c.FindPresentationStates = [](TElTreeItem*, const TQVString&, const TQVString&) {
            return std::vector<IQVDataset*>{};
        };
        c.StartMakeOfflineTimer = [this](int32_t series) {
            offlineRequests.push_back(series);
            return true;
        };
        c.AddOverlayInfo = [this](int32_t series, int32_t image, bool print) { addOverlayInfo(series, image, print); };
        return c;
    }
};

// A world over files read through the real imaging library, in folders of
// the test's own, with the settings image reading uses in their shipped
// defaults and the loader's waits for the event loop counted.
class RealFiles : public ::testing::Test, protected readingtest::ReadingFolders
{
protected:
    RealFiles()
    {
        application();
        readingtest::DefaultReadingSettings();
        CreateServerGlobals();
        world.loader->FindDecodedObjectCall = [](const TQVString&, bool) -> HGLOBAL { return nullptr; };
        world.processMessages = [this] { ++messageRounds; };
    }
    ~RealFiles() override { StopFlag = false; }

    bool useRealLibrary() { return world.useRealLibrary(); }

    // A series of `count` images in `slot`.
    void allocate(int32_t slot, int32_t count) { readingtest::AllocateSeries(store, slot, count); }

    ViewerWorld world;
    TDataMan& store = world.store;
    int messageRounds = 0;
};

} // namespace viewertest

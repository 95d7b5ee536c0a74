// Loading every image of a viewer window's series at once: what is asked from
// the server and when, what is loaded, the frames of the current image, the
// rounds of window messages, and how a driver ends when the window changes
// under it.

#include "DevodirTestSupport.h"
#include "BitmapsTestSupport.h"
#include "DriverTestSupport.h"

#include "../../shell/test/loading/SeriesTestSupport.h"

#include "ControllerGlobals.h"
#include "OutputDebugString.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace {

using bitmapstest::BitmapsFixture;
using viewertest::ScopedGlobal;

std::string bytesOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

HGLOBAL blockOf(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// The data connection of the fake server, recording every question; a block
// it hands over for good leaves its table, what is left is freed with it.
class RecordingData : public drivertest::FakeData
{
public:
    ~RecordingData() override
    {
        for (auto& [id, block] : held)
            if (IsRealHdo(block))
                GlobalFree(block);
    }
    HGLOBAL getFile(const TQVString& id, bool take) override
    {
        asked.emplace_back(id, take);
        HGLOBAL answer = FakeData::getFile(id, take);
        if (take && answer != nullptr)
            held.erase(id);
        return answer;
    }
    // Index of the first question that took the id, -1 when none did.
    int takenAt(const TQVString& id) const
    {
        for (size_t i = 0; i < asked.size(); ++i)
            if (asked[i].first == id && asked[i].second)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<std::pair<TQVString, bool>> asked;
};

// The "DATA" server the drivers take ("Default" answers lookups without a name).
struct Server {
    Server()
    {
        server.name = "Default";
        server.reconnect = false;
        server.controlConnection = devodirtest::unowned(control);
        server.dataConnection = devodirtest::unowned(data);
        AddIODServer(&server);
    }
    ~Server() { RemoveIODServer(server.name); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    size_t queued(const TQVString& id) const { return std::count(control.requested.begin(), control.requested.end(), id); }

    drivertest::FakeControl control;
    RecordingData data;
    QVIODServer server;
};

// An image row of the archive's image query: 16 bits, 64 x 64 pixels.
std::unique_ptr<IQVDataset> serverRow()
{
    auto row = std::make_unique<QVDicomDataset>();
    for (const auto& [element, text] : {std::pair<uint16_t, const char*>{0x10BA, "16"}, {0x10AF, "64"}, {0x10AE, "64"}}) {
        QVDicomDataElement e(QVTagAddress(0x9911, element, 0), text);
        row->insertElement(&e);
    }
    return row;
}

class LoadAllImages : public BitmapsFixture
{
protected:
    LoadAllImages()
    {
        world.loader->ArchiveWaitLimitMs = 300;
        // The window waits for the event loop through the controller form,
        // the loader through its own call.
        form->ProcessMessagesCall = [this] { pump(); };
        world.processMessages = [this] { pump(); };
        viewer->LoadAllRepaintCall = [this] { ++repaints; };
        store.MemoryExtensionOn = [this] { return memoryExtension; };
        previousSink = SetDebugOutputSink([this](const std::string& text) { debugTexts.push_back(text); });
    }
    ~LoadAllImages() override
    {
        SetDebugOutputSink(previousSink);
        if (store.HasSerieBilder(Slot) != nullptr)
            store.GetSerieBilder(Slot)->ItemData = nullptr;
    }

    // One round of window messages: what the test wants to happen in it,
    // then what it notes.
    void pump()
    {
        ++pumps;
        loadingInPumps.push_back(viewer->Loading);
        inMemoryAtPumps.push_back(inMemoryCount());
        if (onPump)
            onPump(pumps);
    }

    int inMemoryCount() const
    {
        int n = 0;
        const SerieBilder* record = store.HasSerieBilder(Slot);
        for (int32_t i = 1; record != nullptr && i <= record->ImageCount; ++i)
            if (store.PeekHDO(Slot, i) != nullptr)
                ++n;
        return n;
    }
    bool realObject(int32_t image) const { return IsRealHdo(store.PeekHDO(Slot, image)) && store.PeekHDO(Slot, image) != nullptr; }

    // A series of `count` images whose files the server holds ("a1" ...),
    // from the navigator's patient tree.
    void navigatorSeries(int32_t count)
    {
        allocate(Slot, count);
        item.SetNavigatorItem(1);
        store.GetSerieBilder(Slot)->ItemData = &item;
        for (int32_t i = 1; i <= count; ++i) {
            store.GetDATA(Slot, i)->SetName("/archive/study/a" + std::to_string(i));
            change(i).ServerDataset = serverRow();
        }
    }
    TQVString archiveName(int32_t image) { return std::string(store.GetDATA(Slot, image)->Name()); }
    // The request text of a whole image.
    TQVString imageId(int32_t image)
    {
        TQVString id;
        world.loader->AppendExpectedSize(Slot, image, archiveName(image), id);
        return id;
    }
    // The server holds the image's file (a real DICOM file).
    void hold(int32_t image, const char* file = "CT_small.dcm")
    {
        server.data.held[imageId(image)] = blockOf(bytesOfFile(devodirtest::pydicomFile(file).string()));
    }
    // The image in memory as if it had been shown already: read from its
    // file, then named as the archive names it.
    void readAhead(int32_t image, const std::string& path, const TQVString& name)
    {
        ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, image, false), 0);
        ASSERT_TRUE(realObject(image));
        store.GetDATA(Slot, image)->SetName(name);
    }
    // A local series of `count` CT slices written to files.
    void sliceSeries(int32_t count)
    {
        allocate(Slot, count);
        for (int32_t i = 1; i <= count; ++i) {
            const std::string path = folder.file("slice" + std::to_string(i) + ".dcm");
            seriestest::WriteCtSlice(path, i, 8, 8);
            store.GetDATA(Slot, i)->SetName(path);
        }
    }

    // The controller form the window waits for the event loop through.
    std::unique_ptr<TNEWDATAFORM> form = std::make_unique<TNEWDATAFORM>();
    Server server;
    TItemData item{nullptr};
    int pumps = 0;
    int repaints = 0;
    bool memoryExtension = false;
    std::vector<bool> loadingInPumps;
    std::vector<int> inMemoryAtPumps;
    std::function<void(int pump)> onPump;
    std::vector<std::string> debugTexts;
    DebugOutputSink previousSink;
};

// ---- early returns -------------------------------------------------------------------

struct EarlyCase {
    const char* name;
    bool server;
    bool control;
    bool data;
    bool firstInvalid;
};

void PrintTo(const EarlyCase& c, std::ostream* os)
{
    *os << c.name;
}

class EarlyReturn : public LoadAllImages, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(EarlyReturn, NothingIsQueuedLoadedOrRepainted)
{
    ASSERT_TRUE(useRealLibrary());
    const EarlyCase& p = GetParam();
    navigatorSeries(3);
    for (int32_t i = 1; i <= 3; ++i)
        hold(i);
    if (!p.server)
        RemoveIODServer(server.server.name);
    if (!p.control)
        server.server.controlConnection = nullptr;
    if (!p.data)
        server.server.dataConnection = nullptr;
    change(1).bInvalidFile = p.firstInvalid;

    viewer->RequestAllImages();

    EXPECT_TRUE(server.control.requested.empty());
    EXPECT_TRUE(server.data.asked.empty());
    EXPECT_EQ(inMemoryCount(), 0);
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(pumps, 0);
    EXPECT_FALSE(viewer->Loading);
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlyReturn,
                         ::testing::Values(EarlyCase{"NoServer", false, true, true, false},
                                           EarlyCase{"NoControlConnection", true, false, true, false},
                                           EarlyCase{"NoDataConnection", true, true, false, false},
                                           EarlyCase{"FirstImageInvalid", true, true, true, true}),
                         [](const ::testing::TestParamInfo<EarlyCase>& info) { return std::string(info.param.name); });

// ---- a series from the server ----------------------------------------------------------

TEST_F(LoadAllImages, ANavigatorSeriesIsRequestedBeforeItIsLoaded)
{
    ASSERT_TRUE(useRealLibrary());
    navigatorSeries(10);
    readAhead(4, devodirtest::pydicomFile("CT_small.dcm").string(), archiveName(4));
    readAhead(7, devodirtest::pydicomFile("MR_small.dcm").string(), archiveName(7));
    const HGLOBAL object4 = store.PeekHDO(Slot, 4);
    const HGLOBAL object7 = store.PeekHDO(Slot, 7);
    change(5).Requested = true;
    for (int32_t i : {1, 2, 3, 5, 6, 8, 9, 10})
        hold(i);
    memoryExtension = true;
    size_t queuedAtFirstLoad = 0;
    bool loadSeen = false;
    onPump = [&](int) {
        // The first pump after a load: everything was queued before it.
        if (!loadSeen && inMemoryCount() > 2) {
            loadSeen = true;
            queuedAtFirstLoad = server.control.requested.size();
        }
    };
    devodirtest::LogCapture log;

    viewer->RequestAllImages();

    // Queued once each, all before the first load, and marked requested.
    EXPECT_EQ(server.control.requested.size(), 7u);
    EXPECT_EQ(queuedAtFirstLoad, 7u);
    const int firstTake = server.data.takenAt(imageId(1));
    ASSERT_GE(firstTake, 0);
    for (int32_t i : {1, 2, 3, 6, 8, 9, 10}) {
        EXPECT_EQ(server.queued(imageId(i)), 1u) << i;
        EXPECT_NE(imageId(i).find('|'), TQVString::npos) << imageId(i);
    }
    // The requested image is loaded without a second request; the images
    // in memory are neither asked for nor read again.
    EXPECT_EQ(server.queued(imageId(5)), 0u);
    EXPECT_GE(server.data.takenAt(imageId(5)), 0);
    for (int32_t i : {4, 7}) {
        EXPECT_EQ(server.queued(imageId(i)), 0u);
        EXPECT_EQ(server.data.takenAt(imageId(i)), -1);
    }
    EXPECT_EQ(store.PeekHDO(Slot, 4), object4);
    EXPECT_EQ(store.PeekHDO(Slot, 7), object7);
    // Every image loaded now went to the memory extension.
    for (int32_t i : {1, 2, 3, 5, 6, 8, 9, 10}) {
        EXPECT_TRUE(IsHdo(store.PeekHDO(Slot, i), HDO_OUTSOURCED)) << i;
        EXPECT_NE(store.PeekOutSourceParams(Slot, i), nullptr) << i;
    }
    // The trace goes to the debugger, not to the log.
    EXPECT_NE(std::find(debugTexts.begin(), debugTexts.end(), "Alles angefordert..."), debugTexts.end());
    EXPECT_EQ(log.count("Alles angefordert"), 0u);
    // Loading while it loads, not afterwards; one repaint at the end.
    ASSERT_FALSE(loadingInPumps.empty());
    EXPECT_TRUE(std::all_of(loadingInPumps.begin(), loadingInPumps.end(), [](bool b) { return b; }));
    EXPECT_FALSE(viewer->Loading);
    EXPECT_EQ(repaints, 1);

    viewer->RequestAllImages();
    EXPECT_EQ(server.control.requested.size(), 7u);
}

TEST_F(LoadAllImages, ACachedObjectStaysCachedForItsImagesOwnLoad)
{
    ASSERT_TRUE(useRealLibrary());
    ScopedGlobal<bool> cache(CacheMammos, true);
    world.loader->FindDecodedObjectCall = nullptr;   // the real lookup, cache included
    navigatorSeries(4);
    for (int32_t i : {1, 2, 4})
        hold(i);
    HGLOBAL cached = blockOf(bytesOfFile(devodirtest::pydicomFile("CT_small.dcm").string()));
    world.loader->addtoHDOCache(archiveName(3), cached, 3, Slot);
    ASSERT_EQ(world.loader->getHDOfromCache(archiveName(3), false), cached);
    std::vector<bool> cachedAtPumps;
    onPump = [&](int) { cachedAtPumps.push_back(world.loader->getHDOfromCache(archiveName(3), false) == cached); };

    viewer->RequestAllImages();

    // Not asked for: the cache has it; still there after the requests (the
    // pump after image 2), then image 3 took it.
    EXPECT_EQ(server.queued(imageId(3)), 0u);
    ASSERT_GE(cachedAtPumps.size(), 2u);
    EXPECT_TRUE(cachedAtPumps[1]);
    EXPECT_EQ(store.PeekHDO(Slot, 3), cached);
    EXPECT_EQ(world.loader->getHDOfromCache(archiveName(3), false), nullptr);
    EXPECT_EQ(inMemoryCount(), 4);
}

// ---- frames of the current image ----------------------------------------------------

class ServerFrames : public LoadAllImages, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ServerFrames, MissingFramesAreAskedForQueuedWhenNotHeldAndBuiltAfterTheImages)
{
    ASSERT_TRUE(useRealLibrary());
    const int32_t frames = GetParam();
    std::vector<std::vector<uint8_t>> values;
    for (int32_t f = 0; f < frames; ++f)
        values.push_back(bitmapstest::distinctFrame(4, 4, 10 * f + 1));
    const std::string path = bitmapstest::writeFrames(folder, "frames.dcm", 4, 4, values);
    navigatorSeries(2);
    change(1).ServerDataset.reset();   // the frame sizes come from the image's own header
    readAhead(1, path, archiveName(1));
    viewer->LoadImageFinal(Slot, 1, 0, false);
    viewer->CurrentImage = 1;
    hold(2);
    ASSERT_EQ(change(1).FrameCount, frames);

    // The frame requests, and the bytes of each frame as the server sends it.
    const std::string file = bytesOfFile(path);
    std::vector<TQVString> ids(static_cast<size_t>(frames));
    std::map<TQVString, std::string> frameBytes;
    for (int32_t f = 1; f < frames; ++f) {
        world.loader->AppendFrameRange(Slot, 1, f, archiveName(1), ids[f]);
        const size_t bar = ids[f].rfind('|');
        const size_t bar1 = ids[f].rfind('|', bar - 1);
        frameBytes[ids[f]] = file.substr(std::stoul(ids[f].substr(bar + 1)), std::stoul(ids[f].substr(bar1 + 1, bar - bar1 - 1)));
    }
    // The server holds frame 2 already; the others arrive while messages
    // are processed after the requests.
    if (frames > 2)
        server.data.held[ids[2]] = blockOf(frameBytes[ids[2]]);
    std::vector<bool> requestedAtSecondPump;
    onPump = [&](int n) {
        if (n != 2)
            return;
        for (int32_t f = 1; f < frames; ++f) {
            requestedAtSecondPump.push_back(store.GetFrameData(Slot, 1, f)->FrameRequested);
            if (server.data.held.count(ids[f]) == 0)
                server.data.held[ids[f]] = blockOf(frameBytes[ids[f]]);
        }
    };

    viewer->RequestAllImages();

    for (int32_t f = 1; f < frames; ++f) {
        SCOPED_TRACE(f);
        // Asked without taking it, queued only when the server lacked it.
        EXPECT_NE(std::find(server.data.asked.begin(), server.data.asked.end(), std::make_pair(ids[f], false)),
                  server.data.asked.end());
        EXPECT_EQ(server.queued(ids[f]), f == 2 ? 0u : 1u);
        // Built, after image 2 was loaded.
        EXPECT_GT(server.data.takenAt(ids[f]), server.data.takenAt(imageId(2)));
        EXPECT_NE(store.GetFrameData(Slot, 1, f)->FrameHDO, nullptr);
        EXPECT_TRUE(bitmap(1, f).IsAllocated());
    }
    ASSERT_EQ(requestedAtSecondPump.size(), static_cast<size_t>(frames - 1));
    EXPECT_TRUE(std::all_of(requestedAtSecondPump.begin(), requestedAtSecondPump.end(), [](bool b) { return b; }));
    EXPECT_TRUE(realObject(2));
    EXPECT_EQ(viewer->LoadingPercent(), 100);
}

// Two frames: frame 1, the last one, is requested and built too.
INSTANTIATE_TEST_SUITE_P(FrameCounts, ServerFrames, ::testing::Values(2, 4));

TEST_F(LoadAllImages, EveryFrameOfALocalMultiFrameImageIsBuilt)
{
    ASSERT_TRUE(useRealLibrary());
    allocate(Slot, 1);
    const std::string path = devodirtest::pydicomFile("rtdose.dcm").string();
    store.GetDATA(Slot, 1)->SetName(path);
    viewer->LoadImage(Slot, 1);
    ASSERT_TRUE(realObject(1));
    ASSERT_EQ(change(1).FrameCount, 15);
    viewer->CurrentImage = 1;

    viewer->RequestAllImages();

    for (int32_t f = 1; f <= 14; ++f) {
        EXPECT_NE(store.GetFrameData(Slot, 1, f)->FrameHDO, nullptr) << f;
        EXPECT_TRUE(bitmap(1, f).IsAllocated()) << f;
    }
    EXPECT_TRUE(server.control.requested.empty());
    EXPECT_EQ(viewer->LoadingPercent(), 100);
    EXPECT_EQ(repaints, 1);
}

// ---- local series ------------------------------------------------------------------

TEST_F(LoadAllImages, ASidePanelSeriesIsLoadedFromItsFilesWithoutRequests)
{
    ASSERT_TRUE(useRealLibrary());
    sliceSeries(30);

    viewer->RequestAllImages();

    EXPECT_TRUE(server.control.requested.empty());
    for (int32_t i = 1; i <= 30; ++i)
        EXPECT_TRUE(realObject(i)) << i;
    EXPECT_EQ(repaints, 1);
}

class NotDicom : public LoadAllImages, public ::testing::WithParamInterface<bool> {};

// The image reading copes with the file itself (each of its steps logs its
// own failure); the driver goes on with the next image.
TEST_P(NotDicom, AFileThatIsNotDicomDoesNotStopTheLoop)
{
    ASSERT_TRUE(useRealLibrary());
    const bool scoutDriver = GetParam();
    sliceSeries(3);
    item.SetHasImageRange(1);
    store.GetSerieBilder(Slot)->ItemData = &item;
    const std::string text = folder.file("notes.txt");
    std::ofstream(text) << "not an image\n";
    store.GetDATA(Slot, 2)->SetName(text);
    devodirtest::LogCapture log(QV_LOG_WARN);

    if (scoutDriver)
        viewer->RequestAndLoadAllImages();
    else
        viewer->RequestAllImages();

    EXPECT_TRUE(realObject(1));
    EXPECT_TRUE(realObject(3));
    EXPECT_EQ(repaints, 1);
    if (scoutDriver) {
        // Its display bitmap could not be built: marked, logged, and the
        // next image is built all the same.
        EXPECT_TRUE(change(2).bInvalidFile);
        EXPECT_EQ(log.count("Invalid file loaded: " + text), 1u);
        EXPECT_TRUE(bitmap(3, 0).IsAllocated());
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, NotDicom, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ScoutDriver" : "AllImages");
                         });

TEST_F(LoadAllImages, AnExceptionOutOfAFrameBuildIsLoggedAndTheNextFrameBuilt)
{
    ASSERT_TRUE(useRealLibrary());
    std::vector<std::vector<uint8_t>> values;
    for (int32_t f = 0; f < 3; ++f)
        values.push_back(bitmapstest::distinctFrame(4, 4, f + 1));
    const std::string path = bitmapstest::writeFrames(folder, "frames.dcm", 4, 4, values);
    navigatorSeries(1);
    change(1).ServerDataset.reset();
    readAhead(1, path, archiveName(1));
    viewer->CurrentImage = 1;
    TQVString id1;
    TQVString id2;
    world.loader->AppendFrameRange(Slot, 1, 1, archiveName(1), id1);
    world.loader->AppendFrameRange(Slot, 1, 2, archiveName(1), id2);
    const std::string file = bytesOfFile(path);
    server.data.held[id2] = blockOf(file.substr(file.size() - 16));
    // Frame 1 never comes; while it is awaited a message handler throws.
    bool thrown = false;
    onPump = [&](int) {
        if (!thrown && std::find(server.data.asked.begin(), server.data.asked.end(), std::make_pair(id1, true)) !=
                           server.data.asked.end()) {
            thrown = true;
            throw std::runtime_error("handler failed");
        }
    };
    devodirtest::LogCapture log(QV_LOG_ERROR);

    viewer->RequestAllImages();

    EXPECT_TRUE(thrown);
    EXPECT_EQ(log.count("LoadImageFinal bo exception: handler failed"), 1u);
    EXPECT_NE(store.GetFrameData(Slot, 1, 2)->FrameHDO, nullptr);
    EXPECT_TRUE(bitmap(1, 2).IsAllocated());
    EXPECT_FALSE(viewer->Loading);
    EXPECT_EQ(repaints, 1);
}

TEST_F(LoadAllImages, MessagesAreProcessedAfterImage2AndEveryTenthImage)
{
    ASSERT_TRUE(useRealLibrary());
    sliceSeries(25);

    viewer->RequestAllImages();

    // One round before the requests, then after images 2, 10 and 20.
    EXPECT_EQ(pumps, 4);
    EXPECT_EQ(inMemoryAtPumps, (std::vector<int>{0, 2, 10, 20}));
    EXPECT_EQ(inMemoryCount(), 25);
}

// ---- re-entry and stop ---------------------------------------------------------------

TEST_F(LoadAllImages, ACallFromInsideTheMessagesReturnsAtOnce)
{
    ASSERT_TRUE(useRealLibrary());
    navigatorSeries(4);
    for (int32_t i = 1; i <= 4; ++i)
        hold(i);
    size_t queuedByNested = 0;
    int nestedPumps = 0;
    bool nested = false;
    onPump = [&](int) {
        // One level deep, so that a driver without its guard fails here
        // instead of recursing without end.
        if (nested)
            return;
        nested = true;
        const size_t before = server.control.requested.size();
        const int pumpsBefore = pumps;
        viewer->RequestAllImages();
        viewer->RequestAndLoadAllImages();
        queuedByNested += server.control.requested.size() - before;
        nestedPumps += pumps - pumpsBefore;
        nested = false;
    };

    viewer->RequestAllImages();

    EXPECT_EQ(queuedByNested, 0u);
    EXPECT_EQ(nestedPumps, 0);
    EXPECT_EQ(server.control.requested.size(), 4u);
    EXPECT_EQ(inMemoryCount(), 4);
    EXPECT_EQ(repaints, 1);
    // Once it has ended, the window's drivers run again.
    onPump = nullptr;
    const int before = pumps;
    viewer->RequestAllImages();
    EXPECT_GT(pumps, before);
    EXPECT_EQ(repaints, 2);
}

struct StopCase {
    const char* name;
    bool anotherSeries;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class StopWhileLoading : public LoadAllImages, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopWhileLoading, TheOldSeriesIsNotLoadedFurther)
{
    ASSERT_TRUE(useRealLibrary());
    sliceSeries(12);
    allocate(Slot + 2, 1);
    const StopCase& p = GetParam();
    onPump = [&](int n) {
        // After image 2 a posted event is handled: another series comes into
        // the window, or the user asks to stop.
        if (n == 2) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    if (p.anotherSeries)
                        viewer->SeriesSlot = Slot + 2;
                    else
                        StopFlag = true;
                },
                Qt::QueuedConnection);
        }
        QCoreApplication::processEvents();
    };

    viewer->RequestAllImages();

    EXPECT_EQ(inMemoryCount(), 2);
    EXPECT_FALSE(viewer->Loading);
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(pumps, 2);
    StopFlag = false;
}

INSTANTIATE_TEST_SUITE_P(Cases, StopWhileLoading,
                         ::testing::Values(StopCase{"AnotherSeries", true}, StopCase{"StopFlag", false}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---- scout series --------------------------------------------------------------------

TEST_F(LoadAllImages, OnlyAScoutSeriesIsLoadedByTheScoutDriver)
{
    ASSERT_TRUE(useRealLibrary());
    sliceSeries(3);

    viewer->RequestAndLoadAllImages();

    EXPECT_TRUE(server.control.requested.empty());
    EXPECT_EQ(inMemoryCount(), 0);
    EXPECT_EQ(repaints, 0);
}

class ScoutRequests : public LoadAllImages, public ::testing::WithParamInterface<bool> {};

TEST_P(ScoutRequests, ServerOnlyFilesAreAskedForAndOthersOnlyOffline)
{
    ASSERT_TRUE(useRealLibrary());
    ScopedGlobal<bool> offline(NoDatabase, GetParam());
    sliceSeries(3);
    item.SetHasImageRange(1);
    store.GetSerieBilder(Slot)->ItemData = &item;
    // Image 2 only on the server; image 3 a file of three frames on disc.
    store.GetDATA(Slot, 2)->SetName("/cache/#1002");
    change(2).ServerDataset = serverRow();
    TQVString id2;
    world.loader->AppendExpectedSize(Slot, 2, "1002", id2);
    server.data.held[id2] = blockOf(bytesOfFile(devodirtest::pydicomFile("CT_small.dcm").string()));
    std::vector<std::vector<uint8_t>> values;
    for (int32_t f = 0; f < 3; ++f)
        values.push_back(bitmapstest::distinctFrame(4, 4, f + 1));
    store.GetDATA(Slot, 3)->SetName(bitmapstest::writeFrames(folder, "frames.dcm", 4, 4, values));
    // The failed flag of image 1 does not stop this driver.
    change(1).bInvalidFile = true;
    devodirtest::LogCapture log(QV_LOG_TRACE);

    viewer->RequestAndLoadAllImages();

    EXPECT_EQ(server.queued(id2), 1u);
    EXPECT_EQ(server.control.requested.size(), GetParam() ? 3u : 1u);
    EXPECT_EQ(server.queued(imageId(1)), GetParam() ? 1u : 0u);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_TRUE(realObject(i)) << i;
        EXPECT_TRUE(bitmap(i, 0).IsAllocated()) << i;
    }
    // No frame beyond the first.
    EXPECT_EQ(change(3).FrameCount, 3);
    EXPECT_EQ(store.GetFrameData(Slot, 3, 1)->FrameHDO, nullptr);
    EXPECT_FALSE(store.GetFrameData(Slot, 3, 1)->FrameRequested);
    // Nothing is handed to the memory extension.
    EXPECT_EQ(log.count("RAM outsource (serie:"), 0u);
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(viewer->Loading);
}

INSTANTIATE_TEST_SUITE_P(Offline, ScoutRequests, ::testing::Bool());

TEST_F(LoadAllImages, AScoutSeriesInMemoryIsNotRepainted)
{
    ASSERT_TRUE(useRealLibrary());
    sliceSeries(2);
    item.SetHasImageRange(1);
    store.GetSerieBilder(Slot)->ItemData = &item;
    viewer->LoadImage(Slot, 1);
    viewer->LoadImage(Slot, 2);
    ASSERT_EQ(inMemoryCount(), 2);

    viewer->RequestAndLoadAllImages();

    EXPECT_TRUE(server.control.requested.empty());
    EXPECT_EQ(repaints, 0);
}

} // namespace

// Loading a listed series into a slot: archive requests of a navigator
// series, the free slot, the refusal of slot 999, the limits of the list and
// of a file reference, and the lookup of decoded objects.

#include "DevodirTestSupport.h"
#include "SeriesTestSupport.h"

#include "ImageStoreState.h"
#include "SettingsGlobals.h"

#include <set>

namespace {

using namespace seriestest;
using readingtest::FakeArchive;
using readingtest::ReadingForm;

// Drives the path from a list of rows to a loaded slot: the tests fill the loader's SelectedList,
// LoadSerie makes the slot's records from it, and the requests for files collect in the fake
// archive, where they are compared. For a navigator series the fake archive has to exist before
// the load, or the slot stays empty. Several tests hook into the message loop, which turns during
// a load, to stop it, release the slot or refill the list halfway. A second fixture puts small
// memory blocks into slots and the cache, and checks which one a lookup by name returns and who
// owns it.
class LoadSerieTest : public ReadingForm
{
protected:
    LoadSerieTest()
    {
        LoadOnlyFirstImage = true;
        treeItem = tree.Items().AddChild(nullptr, "Serie");
        treeItem->Data = &itemData;
        // Makes this a navigator series, whose files are asked for from the archive; the test of a
        // local series sets it back to 0.
        itemData.SetNavigatorItem(1);
        itemData.SetSeries(1);
        // The box is answered at once, so a load that reports an error does not wait for a user,
        // and its text and caption are kept for the checks.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            boxes.push_back({text, caption});
            return IDOK;
        };
    }
    ~LoadSerieTest() override
    {
        // The hook holds a pointer to this fixture and must not outlive it.
        Application->MessageBoxHook = nullptr;
        // The switch is global and some tests turn it off, so it is put back for whatever runs
        // next.
        LoadOnlyFirstImage = true;
    }

    SeriesImageRows& list() { return form->Loader->SelectedList; }
    // n archive rows of 512 x 512 16-bit images, files "#R1" ...
    void listArchiveRows(int32_t n)
    {
        for (int32_t k = 1; k <= n; ++k) {
            Row r;
            r.instance = std::to_string(k);
            r.uid = "1.2.3." + std::to_string(k);
            r.file = "#R" + std::to_string(k);
            r.bits = "16";
            r.rows = "512";
            r.columns = "512";
            // Each row gets a z of its own, -1 for the first and -3 for the third, so a record
            // that took its geometry from the wrong row shows up.
            r.position = {0, 0, static_cast<float>(-k)};
            r.cosines = Axial;
            AddRow(list(), r);
        }
    }
    // A request is the file name, a bar and a size: a fixed amount plus two bytes for each of the
    // 512 x 512 pixels. For image 1 that is 31457280 + 524288, giving "#R1|31981568".
    static std::string expectedRequest(int32_t k)
    {
        return "#R" + std::to_string(k) + "|" + std::to_string(31457280 + 2 * 512 * 512);
    }

    TElTree tree;
    TElTreeItem* treeItem = nullptr;
    TItemData itemData{nullptr};
    std::vector<std::pair<TQVString, TQVString>> boxes;
};

TEST_F(LoadSerieTest, FirstImageOnlyAsksTheArchiveForImageOneOnce)
{
    FakeArchive archive;
    listArchiveRows(3);
    form->LoadSerie(nullptr, 4, false, treeItem);
    // All three images get records below, but only the first is requested.
    EXPECT_EQ(archive.control.added, (std::vector<TQVString>{expectedRequest(1)}));
    ASSERT_TRUE(store.HasSerieBilder(4));
    EXPECT_EQ(store.HasSerieBilder(4)->ImageCount, 3);
    EXPECT_TRUE(store.HasDataChange(4, 1)->Requested);
    EXPECT_FALSE(store.HasDataChange(4, 2)->Requested);
    for (int32_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(std::string(store.GetDATA(4, k)->Name()), "#R" + std::to_string(k));
        ASSERT_NE(store.HasDataChange(4, k)->ServerDataset, nullptr);
        // A navigator series reads nothing now, but its geometry comes from the rows.
        EXPECT_EQ(store.PeekHDO(4, k), nullptr);
        EXPECT_FLOAT_EQ(store.HasDataChange(4, k)->ImagePosition[2], static_cast<float>(-k));
    }
    EXPECT_EQ(store.HasSerieBilder(4)->TreeItem, treeItem);
    EXPECT_EQ(store.HasSerieBilder(4)->ItemData, &itemData);

    // The file is still awaited: a second load asks for nothing.
    form->LoadSerie(nullptr, 4, false, treeItem);
    EXPECT_EQ(archive.control.added.size(), 1u);
    EXPECT_TRUE(store.HasDataChange(4, 1)->Requested);
}

TEST_F(LoadSerieTest, WithoutFirstImageOnlyEveryImageIsAskedFor)
{
    FakeArchive archive;
    LoadOnlyFirstImage = false;
    listArchiveRows(3);
    form->LoadSerie(nullptr, 2, false, treeItem);
    EXPECT_EQ(archive.control.added,
              (std::vector<TQVString>{expectedRequest(1), expectedRequest(2), expectedRequest(3)}));
    for (int32_t k = 1; k <= 3; ++k)
        EXPECT_TRUE(store.HasDataChange(2, k)->Requested);
}

TEST_F(LoadSerieTest, WithoutDataServerNothingHappens)
{
    listArchiveRows(2);
    // Rows are listed but no archive was set up, so the load has to end before it makes a record.
    form->LoadSerie(nullptr, 2, true, treeItem);
    EXPECT_EQ(store.EntryCount(), 0u);
}

TEST_F(LoadSerieTest, NoDatabaseServerRecordLetsALocalSeriesLoad)
{
    // Without the database the first server record is made with connections
    // that are never started; the check passes on it.
    QVControlConnection control("127.0.0.1", 3360, nullptr);
    QVIODServer server;
    server.name = "Default";
    // The connection is a local of this test, so the server record must not delete it.
    server.controlConnection = devodirtest::unowned(control);
    server.reconnect = false;
    AddIODServer(&server);
    itemData.SetNavigatorItem(0);
    Row r;
    // No such file is written: the slot and the name in its record must be there even when the
    // image cannot be read.
    r.file = (folder.path() / std::filesystem::path("missing.dcm")).string();
    AddRow(list(), r);
    form->LoadSerie(nullptr, 6, false, treeItem);
    // Removed before the checks, because a failed ASSERT leaves the test at once and would keep a
    // local server registered.
    RemoveIODServer("Default");
    ASSERT_TRUE(store.HasSerieBilder(6));
    EXPECT_EQ(std::string(store.GetDATA(6, 1)->Name()), r.file);
}

TEST_F(LoadSerieTest, FreeSlotIsTheLowestFreeEvenOne)
{
    allocate(0, 1);
    allocate(2, 1);
    allocate(4, 1);
    allocate(5, 1);   // odd slots are not looked at
    EXPECT_EQ(form->GetFreeSeriesSlot(), 6);
    allocate(1, 1);
    EXPECT_EQ(form->GetFreeSeriesSlot(), 6);
}

TEST_F(LoadSerieTest, EveryEvenSlotTakenGives999WithItsErrorLine)
{
    // A record with no images is enough to make a slot count as taken.
    for (int32_t slot = 0; slot < MAX_SERIES; slot += 2)
        store.AllocSeries(slot, 0);
    devodirtest::LogCapture log;
    // 999 is no slot but the sign that none is free, so a caller has to expect it; LoadSerie
    // refuses it in the next test.
    EXPECT_EQ(form->GetFreeSeriesSlot(), 999);
    EXPECT_EQ(log.count("[ERROR]"), 1u);
    EXPECT_EQ(log.count("MAX_SERIES reached!"), 1u);
    EXPECT_EQ(form->GetFreeSeriesSlot(), 999);
    // The error is logged at each failing call, not only at the first.
    EXPECT_EQ(log.count("MAX_SERIES reached!"), 2u);
}

TEST_F(LoadSerieTest, Slot999IsRefusedWithAMessageAndALogLine)
{
    FakeArchive archive;
    listArchiveRows(2);
    devodirtest::LogCapture log;
    // The refusal comes before any record or request is made, which the empty store and the empty
    // request list below show.
    form->LoadSerie(nullptr, 999, true, treeItem);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Devodir - Fehler");
    EXPECT_NE(boxes[0].first.find("Serienplätze"), std::string::npos);
    EXPECT_EQ(log.count("LoadSerie: series not loaded, no free series slot (serie:999)"), 1u);
    EXPECT_EQ(store.EntryCount(), 0u);
    EXPECT_TRUE(archive.control.added.empty());
}

TEST_F(LoadSerieTest, OverLongFileReferenceIsRefused)
{
    FakeArchive archive;
    LoadOnlyFirstImage = false;
    listArchiveRows(2);
    // A name of exactly SIZE characters is one too long, as the longest that fits has SIZE - 1.
    const std::string longName(tagDATA::SIZE, 'x');
    list()[0].File = longName;
    devodirtest::LogCapture log;
    form->LoadSerie(nullptr, 2, false, treeItem);
    EXPECT_EQ(log.count("LoadSerie: file reference of image 1 refused"), 1u);
    EXPECT_EQ(store.GetDATA(2, 1)->Name(), "");
    // The refused row costs only its own image; the load goes on and still asks for image 2.
    EXPECT_EQ(archive.control.added, (std::vector<TQVString>{expectedRequest(2)}));
    // One character less fits.
    list()[0].File = longName.substr(1);
    form->LoadSerie(nullptr, 4, false, treeItem);
    EXPECT_EQ(store.GetDATA(4, 1)->Name().size(), tagDATA::SIZE - 1);
}

TEST_F(LoadSerieTest, ListsBeyondTheStoreAreCutAtItsLastImage)
{
    FakeArchive archive;
    // MAX_IMAGE_NUMBER is 4998 here, so 5000 rows are listed, two more than a slot can hold.
    for (int32_t k = 1; k <= MAX_IMAGE_NUMBER + 2; ++k) {
        SeriesImageRow& row = list().emplace_back();
        row.File = "#F" + std::to_string(k);
        row.Dataset = std::make_unique<QVDicomDataset>();
    }
    devodirtest::LogCapture log;
    form->LoadSerie(nullptr, 8, false, treeItem);
    EXPECT_EQ(log.count("only the first 4998 are loaded"), 1u);
    EXPECT_EQ(store.HasSerieBilder(8)->ImageCount, MAX_IMAGE_NUMBER);
    EXPECT_EQ(std::string(store.GetDATA(8, MAX_IMAGE_NUMBER)->Name()), "#F4998");
    EXPECT_EQ(store.HasDataChange(8, MAX_IMAGE_NUMBER + 1), nullptr);
    EXPECT_EQ(store.ImageEntryCount(8, MAX_IMAGE_NUMBER + 1), 0u);
}

TEST_F(LoadSerieTest, StopFlagEndsTheLoadAtTheNextImage)
{
    FakeArchive archive;
    LoadOnlyFirstImage = false;
    listArchiveRows(5);
    int rounds = 0;
    // The flag goes up at the second turn of the message loop. By then image 1 has its name, and
    // image 2 must not get one, while the image count already covers all five rows.
    form->ProcessMessagesCall = [&] {
        if (++rounds == 2)
            StopFlag = true;
    };
    form->LoadSerie(nullptr, 2, false, treeItem);
    // The flag is global and would end the loads of later tests too.
    StopFlag = false;
    EXPECT_EQ(store.HasSerieBilder(2)->ImageCount, 5);
    EXPECT_EQ(std::string(store.GetDATA(2, 1)->Name()), "#R1");
    EXPECT_EQ(std::string(store.GetDATA(2, 2)->Name()), "");
}

TEST_F(LoadSerieTest, SlotReleasedDuringTheLoadIsNotMadeAgain)
{
    FakeArchive archive;
    listArchiveRows(4);
    // Released once the images are being loaded (the load has said so in
    // its log): the making of the records also lets messages through when
    // it takes long, as it may on a busy machine, and a release there ends
    // the load before any image.
    devodirtest::LogCapture log;
    form->ProcessMessagesCall = [&] {
        // The log is the only sign the hook has of the phase the load is in.
        if (log.count("Series loaded:") > 0)
            store.UnloadSeries(2);
    };
    form->LoadSerie(nullptr, 2, false, treeItem);
    EXPECT_EQ(store.HasSerieBilder(2), nullptr);
    EXPECT_EQ(store.SlotEntryCount(2), 0u);
    EXPECT_EQ(log.count("was released while it was loading"), 1u);
}

// The records of a long series are made with the windows answering; a
// handler that releases the slot meanwhile ends the load, and nothing of it
// stays.
TEST_F(LoadSerieTest, TheSlotReleasedWhileTheRecordsOfALongSeriesAreMadeEndsTheLoad)
{
    FakeArchive archive;
    // With this many rows the message loop turns while the records are still being made, which the
    // hook below depends on.
    listArchiveRows(500);
    int calls = 0;
    bool duringRecords = false;
    form->ProcessMessagesCall = [&] {
        if (++calls != 1)
            return;
        const SerieBilder* record = store.HasSerieBilder(2);
        // The record exists but its image count is still 0: the count is filled in only after the
        // image records, so this tells the phase apart from the loading of images.
        duringRecords = record != nullptr && record->ImageCount == 0;
        store.UnloadSeries(2);
    };
    devodirtest::LogCapture log;
    form->LoadSerie(nullptr, 2, false, treeItem);
    EXPECT_TRUE(duringRecords);
    EXPECT_EQ(store.HasSerieBilder(2), nullptr);
    EXPECT_EQ(store.SlotEntryCount(2), 0u);
    EXPECT_EQ(log.count("was released while its records were made"), 1u);
    // No file of it was asked for.
    EXPECT_TRUE(archive.control.added.empty());
}

// The log names where a series went; a scout loaded beside a series names
// the series it serves instead of "no viewport".
TEST_F(LoadSerieTest, TheLogNamesTheSeriesAScoutIsLoadedFor)
{
    FakeArchive archive;
    listArchiveRows(2);
    devodirtest::LogCapture log(QV_LOG_INFO);
    form->LoadSerie(nullptr, 2, false, treeItem);
    ASSERT_NE(store.HasSerieBilder(2), nullptr);
    // The listed rows carry neither number nor description, so the record gets both by hand for
    // the scout's log line to quote.
    store.HasSerieBilder(2)->SeriesNumber = 7;
    store.HasSerieBilder(2)->SeriesDescription = "Thorax Lunge";
    // listArchiveRows adds to the list, so without this the scout would be loaded with three rows
    // instead of one.
    list().clear();
    listArchiveRows(1);
    form->LoadSerie(nullptr, 2 + COMPANION_SLOT_OFFSET, false, treeItem);
    // The count runs over both loads: the first series accounts for the one line, so the scout's
    // load must not have written it again.
    EXPECT_EQ(log.count("into no viewport"), 1u) << log.text();
    EXPECT_EQ(log.count("images, as the scout of series 7 \"Thorax Lunge\""), 1u) << log.text();
}

TEST_F(LoadSerieTest, ScoutFlagOfTheFirstRowMarksTheSeries)
{
    FakeArchive archive;
    listArchiveRows(2);
    // Only the first of the two rows is marked, and that decides for the whole series.
    list()[0].ScoutLines = true;
    form->LoadSerie(nullptr, 2, false, treeItem);
    EXPECT_TRUE(store.HasSerieBilder(2)->ScoutLinesAlways);
}

TEST_F(LoadSerieTest, TheScoutFlagIsTheLoadedRowsEvenWhenTheListIsRefilledMeanwhile)
{
    FakeArchive archive;
    listArchiveRows(2);
    list()[0].ScoutLines = true;
    bool refilled = false;
    form->ProcessMessagesCall = [&] {
        // The hook runs at each turn of the message loop, but the list is to change only once.
        if (refilled)
            return;
        refilled = true;
        // Another series is listed while this one loads (its first row no scout).
        list().clear();
        // Clearing the list destroys the rows the load began with, so the load must not reach back
        // into the list for them after a message turn.
        listArchiveRows(3);
    };
    form->LoadSerie(nullptr, 2, false, treeItem);
    ASSERT_TRUE(refilled);
    EXPECT_TRUE(store.HasSerieBilder(2)->ScoutLinesAlways);
}

TEST_F(LoadSerieTest, StructMemRefusesSlotsOutsideTheStore)
{
    devodirtest::LogCapture log;
    // One slot above the range and one below it; each is refused with a log line and without a
    // record.
    form->Loader->GetStructMem(999, 3);
    form->Loader->GetStructMem(-2, 3);
    EXPECT_EQ(store.EntryCount(), 0u);
    EXPECT_EQ(log.count("GetStructMem: no series slot"), 2u);
    form->Loader->GetStructMem(10, 3);
    EXPECT_TRUE(store.HasSerieBilder(10));
    EXPECT_TRUE(store.HasDataChange(10, 3));
}

// ---- decoded objects

class DecodedObjects : public ReadingForm
{
protected:
    DecodedObjects() { CacheMammos = true; }

    // Makes a block of 16 equal bytes, so that its first byte tells later which block, or a copy
    // of which, a lookup returned. A movable block is known by its handle and has to be locked
    // before its bytes can be written.
    HGLOBAL block(uint8_t fill)
    {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
        auto* bytes = static_cast<uint8_t*>(GlobalLock(h));
        std::fill(bytes, bytes + 16, fill);
        GlobalUnlock(h);
        return h;
    }
    static uint8_t firstByte(HGLOBAL h)
    {
        // The value is copied out before the unlock, as the pointer is good only while the block
        // is locked.
        const uint8_t value = *static_cast<uint8_t*>(GlobalLock(h));
        GlobalUnlock(h);
        return value;
    }
    // Gives the image its name and its object. The tests do not free a block passed in here, only
    // what an unshared lookup or the cache hands back to them.
    void loadImage(int32_t slot, int32_t image, const char* name, HGLOBAL object)
    {
        store.GetDATA(slot, image)->SetName(name);
        store.SetHDO(slot, image, object, true);
    }
};

TEST_F(DecodedObjects, TheLowerImageKeyOfTwoMatchesIsClonedForAnUnsharedCaller)
{
    allocate(2, 2);
    allocate(4, 1);
    // Loaded in the reverse of the expected order: slot 4 comes first, yet image 2 of slot 2 must
    // win, so the key decides and not the time of loading.
    loadImage(4, 1, "/a.dcm", block(4));
    loadImage(2, 2, "/a.dcm", block(2));
    loadImage(2, 1, "/b.dcm", block(1));
    HGLOBAL clone = form->Loader->FindDecodedObject("/a.dcm", false);
    ASSERT_TRUE(IsRealHdo(clone));
    // A different handle with the same content: the caller gets a copy it has to free, and the
    // slot keeps its own block.
    EXPECT_NE(clone, store.PeekHDO(2, 2));
    EXPECT_EQ(firstByte(clone), 2);
    GlobalFree(clone);
    EXPECT_EQ(form->Loader->FindDecodedObject("/c.dcm", false), nullptr);
    EXPECT_EQ(form->Loader->FindDecodedObject("", false), nullptr);
}

// Only the whole name matches: not a name that starts or ends the same, nor
// one with a terminator inside it.
TEST_F(DecodedObjects, OnlyTheWholeNameMatches)
{
    allocate(2, 1);
    loadImage(2, 1, "/a.dcm", block(1));
    struct Case
    {
        std::string name;
        bool found;
    };
    // The lengths 7 and 6 are given explicitly because a string built from the bare literal would
    // end at the terminator. A comparison that stops there would take "/a.dcm" plus terminator for
    // a match. The last name is longer than a record can hold.
    for (const Case& c : {Case{"/a.dcm", true}, Case{"/a.dc", false}, Case{"/a.dcmx", false},
                          Case{std::string("/a.dcm\0", 7), false}, Case{std::string("/a\0dcm", 6), false},
                          Case{std::string(tagDATA::SIZE + 5, 'a'), false}}) {
        // The length labels the case, since some of the names contain a terminator and would print
        // cut short.
        SCOPED_TRACE(c.name.size());
        // The shared lookup makes no copy, so nothing has to be freed and the same entry serves
        // the next case.
        EXPECT_EQ(form->Loader->FindDecodedObject(TQVString(c.name), true) != nullptr, c.found);
    }
}

TEST_F(DecodedObjects, SharedCallerGetsTheEntryItselfAlsoAMovedOutOne)
{
    allocate(2, 2);
    store.GetDATA(2, 1)->SetName("/a.dcm");   // no object: passed over
    // A marker instead of a block: the object has been moved out of memory, and a shared caller is
    // told so by getting the marker itself.
    loadImage(2, 2, "/a.dcm", HdoMarker(HDO_OUTSOURCED));
    EXPECT_TRUE(IsHdo(form->Loader->FindDecodedObject("/a.dcm", true), HDO_OUTSOURCED));
    // The marker is no allocated block, so it is taken off the image before the store is torn
    // down.
    store.SetHDO(2, 2, nullptr, false);
}

TEST_F(DecodedObjects, SharedLookupLeavesTheCachedObjectInTheCache)
{
    allocate(2, 1);
    HGLOBAL object = block(7);
    loadImage(2, 1, "/m.dcm", object);
    form->Loader->addtoHDOCache("/m.dcm", object, 1, 2);   // the cache takes it over
    ASSERT_EQ(store.PeekHDO(2, 1), nullptr);
    // The image itself no longer holds an object, so this handle can only have come from the
    // cache.
    EXPECT_EQ(form->Loader->FindDecodedObject("/m.dcm", true), object);
    // Still cached: the unshared caller takes it out, and owns it.
    HGLOBAL taken = form->Loader->FindDecodedObject("/m.dcm", false);
    // The same handle and no clone: the cache gives up its entry, which is why the next lookup
    // finds nothing and the block is freed here.
    EXPECT_EQ(taken, object);
    EXPECT_EQ(form->Loader->getHDOfromCache("/m.dcm", false), nullptr);
    GlobalFree(taken);
}

TEST_F(DecodedObjects, SharedLookupWithMemoryExtensionKeepsThePagesCopy)
{
    store.MemoryExtensionOn = [] { return true; };
    allocate(2, 1);
    HGLOBAL object = block(9);
    loadImage(2, 1, "/p.dcm", object);
    form->Loader->addtoHDOCache("/p.dcm", object, 1, 2);   // a copy in pages; the image keeps its object
    ASSERT_EQ(store.PeekHDO(2, 1), object);
    // The image still has its real object, yet the marker comes back, so the cache entry goes
    // before the image's own object.
    EXPECT_TRUE(IsHdo(form->Loader->FindDecodedObject("/p.dcm", true), HDO_OUTSOURCED));
    // Fetching from the cache turns the pages back into a real block, which belongs to the caller;
    // the 9 shows that the content survived.
    HGLOBAL taken = form->Loader->getHDOfromCache("/p.dcm", true);
    ASSERT_TRUE(IsRealHdo(taken));
    EXPECT_EQ(firstByte(taken), 9);
    GlobalFree(taken);
    // The cache is emptied while the memory extension is still on, as its entries were made under
    // it.
    form->Loader->clearHDOCache();
    store.MemoryExtensionOn = nullptr;
}

} // namespace

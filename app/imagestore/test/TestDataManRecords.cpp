/*
 * Checks when TDataMan creates records, what they start with, and who owns the objects hung on
 * them. The Has lookups report what is there, while the Get lookups fill a gap, so a test that
 * looks for absence has to use Has or the entry counters. An image without a handle costs six
 * entries and a series one, and most tests prove "nothing else happened" by comparing such totals.
 * Tests on the shared fixture also read the library's lists of objects given back, while the
 * others use a bare store of their own.
 */
#include "ImageStoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using DataManStore = storetest::StoreFixture;

using storetest::StoreFixture;
using storetest::TraceLog;

TEST(DataManRecords, NewRecordsHaveTheirDefaults)
{
    TDataMan store;
    store.AllocSeries(4, 2);
    // Has is used here because Get would create a missing record and so hide that AllocSeries had
    // not made it.
    const SerieBilder* series = store.HasSerieBilder(4);
    ASSERT_NE(series, nullptr);
    // AllocSeries makes the records but leaves the count at 0, so setting ImageCount is a separate
    // step for whoever loads the images.
    EXPECT_EQ(series->ImageCount, 0);
    EXPECT_EQ(series->ScoutImage, -1);
    EXPECT_EQ(series->SourceSeries, -1);
    EXPECT_EQ(series->EdgeDivisor, 12);
    EXPECT_EQ(series->EdgeStrength, 1);
    EXPECT_TRUE(series->SeriesAnnotations.empty());

    for (int32_t image = 0; image <= 2; ++image) {
        const DataChange* change = store.HasDataChange(4, image);
        ASSERT_NE(change, nullptr) << image;
        EXPECT_EQ(change->FrameCount, 1);
        EXPECT_EQ(change->CurrentFrame, 0);
        for (int16_t slot = 0; slot < DataChange::ORIENTATION_SLOTS; ++slot)
            EXPECT_EQ(change->Orientation[slot], slot);
        // Texts are composed when the image is shown or printed.
        EXPECT_EQ(change->ScreenOverlay, nullptr);
        EXPECT_EQ(change->PrintOverlay, nullptr);
        EXPECT_EQ(change->ServerDataset, nullptr);
        EXPECT_EQ(change->KeptImage, nullptr);
        // Five records and frame 0 each; no handle, no bitmap.
        EXPECT_EQ(store.PeekHDO(4, image), nullptr);
        EXPECT_EQ(store.ImageEntryCount(4, image), 6u) << image;
    }
    // count 2 gives images 0, 1 and 2 (count + 1 images).
    EXPECT_EQ(store.HasDataChange(4, 3), nullptr);
    // One series record plus three images of six entries gives 19; a higher total would mean a
    // record stored under the slot that the loop above did not ask about.
    EXPECT_EQ(store.SlotEntryCount(4), 1u + 3u * 6u);
}

TEST(DataManRecords, SharedRecordsStartZero)
{
    TDataMan store;
    const tagCtrl* ctrl = store.GetControlStruct(0, 1);
    const tagCW* cw = store.GetCWStruct(0, 1);
    const tagData* data = store.GetDataStruct(0, 1);
    const tagDATA* file = store.GetDATA(0, 1);
    // Fatal on purpose, since the lines below read through all four pointers.
    ASSERT_TRUE(ctrl && cw && data && file);
    EXPECT_EQ(ctrl->Source, 0);
    EXPECT_EQ(ctrl->Width, 0);
    EXPECT_EQ(cw->Centre, 0);
    EXPECT_TRUE(cw->Table.empty());
    EXPECT_EQ(data->Modality[0], '\0');
    EXPECT_TRUE(file->Name().empty());
}

TEST(DataManRecords, FileNameIsCutAtACharacterBoundary)
{
    tagDATA record;
    EXPECT_TRUE(record.SetName("/data/ü.dcm"));
    EXPECT_EQ(record.Name(), "/data/ü.dcm");
    // 2662 ASCII bytes and a two-byte character would need 2665 bytes.
    const std::string longName = std::string(2662, 'a') + "ü";
    EXPECT_FALSE(record.SetName(longName));
    // The character is dropped whole. Keeping just its first byte would fit, but would leave the
    // name ending in half a UTF-8 sequence.
    EXPECT_EQ(record.Name(), std::string(2662, 'a'));
    EXPECT_EQ(record.FileName[tagDATA::SIZE - 1], '\0');
}

// Asking IsSeriesLoaded has no side effect, while GetSerieBilder does: after it the slot counts as
// loaded. The total is 7, one series record and the six entries of image 0.
TEST(DataManRecords, GetSerieBilderOnAFreeSlotLoadsItWithImageZeroOnly)
{
    TDataMan store;
    EXPECT_FALSE(store.IsSeriesLoaded(6));
    ASSERT_NE(store.GetSerieBilder(6), nullptr);
    EXPECT_TRUE(store.IsSeriesLoaded(6));
    EXPECT_NE(store.HasDataChange(6, 0), nullptr);
    EXPECT_EQ(store.HasDataChange(6, 1), nullptr);
    EXPECT_EQ(store.SlotEntryCount(6), 1u + 6u);
}

// A record lookup on a free slot goes further than GetSerieBilder does: here image 1 gets its
// records along with image 0. Image 1 then counts as loaded although ImageCount is still 0.
TEST(DataManRecords, HeaderIntoImageZeroOfAFreeSlotLoadsTheSlot)
{
    TDataMan store;
    tagData* header = store.GetDataStruct(0, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(store.IsSeriesLoaded(0));
    EXPECT_EQ(store.HasSerieBilder(0)->ImageCount, 0);
    EXPECT_NE(store.HasDataChange(0, 0), nullptr);
    EXPECT_NE(store.HasDataChange(0, 1), nullptr);
    EXPECT_FALSE(store.IsImageLoaded(0, 0));   // image 0 never counts as loaded
    EXPECT_TRUE(store.IsImageLoaded(0, 1));
}

// The lookup miss on a loaded series: only the missing image gets records;
// what callers hold stays valid and the image count stays.
TEST_F(DataManStore, MissOnALoadedSeriesCreatesOnlyThatImage)
{
    TraceLog log;
    loadSeries(3, 5);
    // Pointers, handle and entry total are taken before the miss and compared after it. Callers
    // keep such raw pointers, so creating image 10 must neither move nor replace the records of
    // image 2 or of the series.
    SerieBilder* series = store.HasSerieBilder(3);
    DataChange* held = store.GetDataChange(3, 2);
    const HGLOBAL handle = store.PeekHDO(3, 2);
    const size_t before = store.SlotEntryCount(3);

    DataChange* created = store.GetDataChange(3, 10);

    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->FrameCount, 1);
    EXPECT_EQ(store.HasSerieBilder(3), series);
    EXPECT_EQ(series->ImageCount, 5);
    EXPECT_EQ(store.GetDataChange(3, 2), held);
    EXPECT_EQ(held->ScanImageNumber, 2);
    EXPECT_EQ(store.PeekHDO(3, 2), handle);
    // Image 10: its five records and frame 0; no handle; images 6..9 and 11 untouched.
    EXPECT_EQ(store.ImageEntryCount(3, 10), 6u);
    EXPECT_EQ(store.ImageEntryCount(3, 9), 0u);
    EXPECT_EQ(store.ImageEntryCount(3, 11), 0u);
    EXPECT_EQ(store.SlotEntryCount(3), before + 6u);
    EXPECT_EQ(log.countContaining("[WARN ] Dataman GetDataChange (serie: 3, image: 10)"), 1u) << log.text();

    // A second lookup finds what the first made, values and all, without a
    // warning and without another record.
    const size_t made = store.SlotEntryCount(3);
    tagCW* window = store.GetCWStruct(3, 10);
    ASSERT_NE(window, nullptr);
    // Values that differ from the defaults show that the later lookups return this very record and
    // not a fresh one.
    window->Centre = 40;
    window->Width = 400;
    created->ScanImageNumber = 10;
    EXPECT_EQ(store.GetDataChange(3, 10), created);
    EXPECT_EQ(store.GetDataChange(3, 10)->ScanImageNumber, 10);
    EXPECT_EQ(store.GetCWStruct(3, 10), window);
    EXPECT_EQ(store.GetCWStruct(3, 10)->Centre, 40);
    EXPECT_EQ(store.GetCWStruct(3, 10)->Width, 400);
    EXPECT_EQ(store.SlotEntryCount(3), made);
    // Still the single warning of the first miss: a lookup that finds its record is silent.
    EXPECT_EQ(log.countContaining("[WARN ]"), 1u);
    // Unloading frees the image beyond the count as well.
    store.UnloadSeries(3);
    EXPECT_EQ(store.SlotEntryCount(3), 0u);
}

TEST_F(DataManStore, MissOfOneRecordCompletesTheImageWithoutReplacingWhatIsThere)
{
    loadSeries(2, 3);
    tagCW* window = store.GetCWStruct(2, 2);
    // Takes one of the image's records away, so that the next lookup misses while its neighbours
    // are still there.
    store.deleteControlStruct(TDataMan::ImageKey(2, 2));
    tagCtrl* control = store.GetControlStruct(2, 2);
    ASSERT_NE(control, nullptr);
    // The loaded control record carried the image number 2 in Frame, so 0 proves that this one is
    // new. The window still has its loaded Centre of 2, so filling the gap did not reset it.
    EXPECT_EQ(control->Frame, 0);
    EXPECT_EQ(store.GetCWStruct(2, 2), window);
    EXPECT_EQ(window->Centre, 2);
}

// One set of lookup arguments in which a single number is out of range and the other two are
// valid.
struct BadArguments
{
    int32_t series;
    int32_t image;
    int32_t frame;
};

void PrintTo(const BadArguments& c, std::ostream* os)
{
    *os << "(" << c.series << ", " << c.image << ", " << c.frame << ")";
}

class DataManBadArguments : public ::testing::TestWithParam<BadArguments>
{
};

TEST_P(DataManBadArguments, GiveNullWithAnErrorAndTouchNothing)
{
    TraceLog log;
    TDataMan store;
    const BadArguments c = GetParam();
    EXPECT_EQ(store.GetLeadBitmap(c.series, c.image, c.frame), nullptr);
    EXPECT_EQ(store.GetFrameData(c.series, c.image, c.frame), nullptr);
    // With a bad frame number the slot and image are valid, so these two lookups would succeed and
    // create records, and the entry count below would no longer be 0.
    if (c.frame == 0) {
        EXPECT_EQ(store.GetDataChange(c.series, c.image), nullptr);
        EXPECT_EQ(store.GetDATA(c.series, c.image), nullptr);
    }
    EXPECT_EQ(store.EntryCount(), 0u);
    // At least two, because the cases with a bad frame make two lookups and the others four.
    EXPECT_GE(log.countContaining("[ERROR] Dataman Get"), 2u);
}

// Image and frame numbers have 20 bits each in a frame key, so 1 << 20 is the first value that
// does not fit. FrameKey(2, 1, 1 << 20) would equal FrameKey(2, 2, 0), and FrameKey(2, 1 << 20, 0)
// would equal FrameKey(3, 0, 0): without the check a lookup would reach another image's or series'
// record.
INSTANTIATE_TEST_SUITE_P(Table, DataManBadArguments,
                         ::testing::Values(BadArguments{-1, 1, 0}, BadArguments{1000, 1, 0},
                                           BadArguments{2, -1, 0}, BadArguments{2, 1 << 20, 0},
                                           BadArguments{2, 1, -1}, BadArguments{2, 1, 1 << 20}));

TEST(DataManRecords, SlotAndImageGuards)
{
    TDataMan store;
    store.AllocSeries(999, 0);
    // The count and the records of image 4999 are both put in place, so the refusal below comes
    // from the range check and not from missing data. Images 1 to 4998 can count as loaded, and
    // slot 999 does not even with records in it.
    store.GetSerieBilder(998)->ImageCount = 4999;
    store.GetDataChange(998, 4999);
    store.GetDataChange(998, 4998);
    EXPECT_FALSE(store.IsSeriesLoaded(999));   // whatever the store holds
    EXPECT_FALSE(store.IsSeriesLoaded(-1));
    EXPECT_TRUE(store.IsSeriesLoaded(998));
    EXPECT_FALSE(store.IsImageLoaded(998, 0));
    EXPECT_FALSE(store.IsImageLoaded(998, 4999));
    EXPECT_TRUE(store.IsImageLoaded(998, 4998));
    EXPECT_FALSE(store.IsImageLoaded(999, 1));
}

TEST(DataManRecords, ReconstructionSource)
{
    TDataMan store;
    store.GetSerieBilder(2);
    SerieBilder* mpr = store.GetSerieBilder(10);
    // Being a source is not stored in slot 2 itself. It follows from another series that names
    // slot 2 and has its flag set, so it ends when the flag is cleared, even though SourceSeries
    // still says 2.
    mpr->IsReconstructed = true;
    mpr->SourceSeries = 2;
    EXPECT_TRUE(store.IsReconstructionSource(2));
    EXPECT_FALSE(store.IsReconstructionSource(10));
    mpr->IsReconstructed = false;
    EXPECT_FALSE(store.IsReconstructionSource(2));
}

TEST_F(DataManStore, FrameRecordsAreMadeOnFirstLookupWithoutTouchingTheSeries)
{
    // Unlike an image record, a frame record can exist in a slot that has no series record. Code
    // that walks loaded series would therefore not meet it, and it is deleted by its own key
    // below.
    tagFrameDataEx* frame = store.GetFrameData(7, 1, 4);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->FrameHDO, nullptr);
    EXPECT_TRUE(frame->Annotations.empty());
    EXPECT_TRUE(frame->PRGraphics.empty());
    EXPECT_EQ(store.GetFrameData(7, 1, 4), frame);
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(7, 1, 4);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(bitmap->IsAllocated());
    EXPECT_EQ(store.HasSerieBilder(7), nullptr);
    // A frame's own object and annotations go with its record.
    frame->FrameHDO = storetest::patternBlock(64, 3);
    frame->Annotations.push_back(std::make_unique<storetest::StoredAnnotation>(AnnotationLine));
    // Real pixels are allocated so that deleting the bitmap entry has something to free.
    ASSERT_EQ(L_InitBitmap(bitmap, sizeof(BITMAPHANDLE), 4, 4, 8), LEAD_SUCCESS);
    ASSERT_EQ(L_AllocateBitmap(bitmap, 1), LEAD_SUCCESS);
    // Frame data and bitmap are two entries under the same frame key, and each delete call removes
    // its own kind. Both are needed to bring the total to 0.
    store.deleteFrameData(TDataMan::FrameKey(7, 1, 4));
    store.deleteLeadBitmap(TDataMan::FrameKey(7, 1, 4));
    EXPECT_EQ(store.EntryCount(), 0u);
}

TEST_F(DataManStore, ImageRecordsGiveTheLibraryItsObjectsBack)
{
    DataChange* change = store.GetDataChange(1, 1);
    auto* first = new VoiLutParam;
    auto* second = new VoiLutParam;
    // The record takes over both tables. CurrentVoiLut merely points at one in the list, so it
    // must not be given back a second time: the expected list names each table once.
    change->VoiLutParmList = {first, second};
    change->CurrentVoiLut = second;
    change->DisplayFileFormat = storetest::fakeObject<DcmFileFormat>(1);
    // Display and kept object may be one and the same, and then it goes back once. Comparing the
    // two pointers is what prevents a double delete.
    change->KeptFileFormat = storetest::fakeObject<DcmFileFormat>(1);   // the same object
    change->KeptImage = storetest::fakeObject<ZvDecodedImage>(2);
    store.deleteMyDataChange(TDataMan::ImageKey(1, 1));
    EXPECT_EQ(storetest::library().deletedVoiLuts, (std::vector<VoiLutParam*>{first, second}));
    EXPECT_EQ(storetest::library().deletedFileFormats,
              (std::vector<DcmFileFormat*>{storetest::fakeObject<DcmFileFormat>(1)}));
    EXPECT_EQ(storetest::library().deletedImages,
              (std::vector<ZvDecodedImage*>{storetest::fakeObject<ZvDecodedImage>(2)}));
    EXPECT_EQ(store.HasDataChange(1, 1), nullptr);

    // A kept object other than the display object goes back too.
    DataChange* other = store.GetDataChange(1, 1);
    other->DisplayFileFormat = storetest::fakeObject<DcmFileFormat>(3);
    other->KeptFileFormat = storetest::fakeObject<DcmFileFormat>(4);
    store.deleteMyDataChange(TDataMan::ImageKey(1, 1));
    // One object from the first delete and two from this one, as the library's list is not cleared
    // in between.
    EXPECT_EQ(storetest::library().deletedFileFormats.size(), 3u);
}

} // namespace

// Loading an image for display: where its object comes from, the display
// flags that follow the series, and the alignment of mammography images.

#include "../../loading/test/FakeArchive.h"
#include "BitmapsTestSupport.h"

#include "MammographyMode.h"
#include "SettingsGlobals.h"
#include "TItemData.h"
#include "ViewerTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>

namespace {

using bitmapstest::BitmapsFixture;
using readingtest::FakeArchive;
using viewertest::ScopedGlobal;

// Returns the whole file as an unlocked movable block, the form in which a test gives the fake
// archive its answer.
HGLOBAL blockOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Gives each test a series with images 1 and 2 in Slot; image 3 and other slots stay absent, which
// the test for missing images relies on.
class LoadImageTest : public BitmapsFixture
{
protected:
    LoadImageTest()
    {
        allocate(Slot, 2);
        // An archive that does not answer ends the wait soon.
        world.loader->ArchiveWaitLimitMs = 50;
    }
    // Some tests hand the series the address of a local TItemData, which no longer exists when
    // this runs. Clearing the pointer here covers a test that left before its own reset, and it
    // happens before the base fixture is torn down.
    ~LoadImageTest() override
    {
        if (store.HasSerieBilder(Slot) != nullptr)
            store.GetSerieBilder(Slot)->ItemData = nullptr;
    }
    void name(int32_t image, const std::string& text) { store.GetDATA(Slot, image)->SetName(text); }
    // Matches only at the start of a request, so "12345" finds "12345..." but not "#12345"; the
    // tests use this to tell whether the hash was sent along.
    bool asked(const FakeArchive& archive, const std::string& start)
    {
        for (const TQVString& request : archive.data.asked)
            if (request.rfind(start, 0) == 0)
                return true;
        return false;
    }
};

TEST_F(LoadImageTest, AHashBeforeTheLastPartAsksTheArchiveForTheRest)
{
    ASSERT_TRUE(useRealLibrary());
    FakeArchive archive;
    // The answer is filed under the text after the hash: "C:\cache\#12345" has to be requested as
    // "12345".
    archive.data.answers["12345"] = blockOfFile(devodirtest::pydicomFile("CT_small.dcm").string());
    name(1, "C:\\cache\\#12345");
    // Starts off, so that finding it on afterwards proves LoadImage set it.
    viewer->SwitchButtonsOn = false;

    viewer->LoadImage(Slot, 1);
    EXPECT_TRUE(asked(archive, "12345"));
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(Slot, 1)));
    EXPECT_EQ(std::string(header(1).Modality), "CT");
    EXPECT_TRUE(change(1).FollowsSeriesChanges);   // image 1 is CT
    EXPECT_TRUE(viewer->SwitchButtonsOn);
    // The window chosen at reading is restored when the image is shown.
    EXPECT_TRUE(change(1).RestoreWindow);

    // Once the object is there, nothing is read again.
    const size_t requests = archive.data.asked.size();
    viewer->LoadImage(Slot, 1);
    EXPECT_EQ(archive.data.asked.size(), requests);

    // ... and the display step builds its frame.
    viewer->LoadImageFinal(Slot, 1, 0, false);
    EXPECT_TRUE(bitmap(1, 0).IsAllocated());
}

// Without a folder the hash stays part of the request, and the archive is asked only once the
// series has an item marked as navigator item.
TEST_F(LoadImageTest, AHashNameWithoutFolderGoesToTheArchiveOnlyForNavigatorSeries)
{
    FakeArchive archive;
    name(1, "#12345");
    viewer->LoadImage(Slot, 1);
    EXPECT_TRUE(archive.data.asked.empty());
    EXPECT_EQ(store.PeekHDO(Slot, 1), nullptr);   // unreadable from disc: tried again next time

    TItemData item(nullptr);
    item.SetNavigatorItem(1);
    store.GetSerieBilder(Slot)->ItemData = &item;
    // This second attempt is possible because the first left the object null; a failed marker
    // would have ended the call before any request.
    viewer->LoadImage(Slot, 1);
    EXPECT_TRUE(asked(archive, "#12345"));
    store.GetSerieBilder(Slot)->ItemData = nullptr;
}

TEST_F(LoadImageTest, AnImageAlreadyMarkedFailedIsNotReadAgain)
{
    FakeArchive archive;
    name(1, "C:\\cache\\#12345");
    // The name alone would lead to an archive request, as in the first test, so an empty request
    // list shows that the marker stopped the call.
    store.SetHDO(Slot, 1, HdoMarker(HDO_FAILED), false);
    viewer->LoadImage(Slot, 1);
    EXPECT_TRUE(archive.data.asked.empty());
}

TEST_F(LoadImageTest, AnImageThatDoesNotExistIsLeftAlone)
{
    // Counted before the calls, so that a lookup creating a record for image 3 or slot 77 would
    // show up as a difference.
    const size_t entries = store.EntryCount();
    viewer->LoadImage(Slot, 3);
    viewer->LoadImage(77, 1);
    EXPECT_EQ(store.EntryCount(), entries);   // no records made
}

// One row of DisplayFlags. SwitchButtonsOn has no "before" column because the test starts it at
// false in each case.
struct FlagCase {
    const char* name;
    int32_t image;
    bool scoutSetting;
    bool scoutBefore;
    bool switchesAfter;
    bool scoutAfter;
};

// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisplayFlags : public LoadImageTest, public ::testing::WithParamInterface<FlagCase> {};

// For image 1 the scout setting can only turn the inset on: with the setting off, the earlier
// value stays, whether true or false. Image 2 leaves both flags as they were, even with the
// setting on.
TEST_P(DisplayFlags, OnlyImage1OfAnOrdinarySeriesSetsThem)
{
    ASSERT_TRUE(useRealLibrary());
    const FlagCase& p = GetParam();
    ScopedGlobal<bool> scout(ScoutImageInImageNew, p.scoutSetting);
    name(p.image, devodirtest::pydicomFile("MR_small.dcm").string());
    viewer->SwitchButtonsOn = false;
    viewer->ScoutInsetShown = p.scoutBefore;
    viewer->LoadImage(Slot, p.image);
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(Slot, p.image)));
    EXPECT_EQ(viewer->SwitchButtonsOn, p.switchesAfter);
    EXPECT_EQ(viewer->ScoutInsetShown, p.scoutAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayFlags,
                         ::testing::Values(FlagCase{"Image1ScoutOn", 1, true, false, true, true},
                                           FlagCase{"Image1ScoutSettingOffKeeps", 1, false, true, true, true},
                                           FlagCase{"Image1ScoutSettingOffStaysOff", 1, false, false, true, false},
                                           FlagCase{"Image2ChangesNothing", 2, true, false, false, false}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST_F(LoadImageTest, AMammographySeriesHidesTheCornerIconsAndIsAligned)
{
    ASSERT_TRUE(useRealLibrary());
    TItemData item(nullptr);
    item.SetMammo(1);
    store.GetSerieBilder(Slot)->ItemData = &item;
    name(1, devodirtest::pydicomFile("MR_small.dcm").string());
    // Both flags start on, the opposite of the expected result, so a load that left them alone
    // would fail.
    viewer->SwitchButtonsOn = true;
    viewer->ScoutInsetShown = true;
    viewer->PAN_TEMP_1->resize(400, 400);
    viewer->LoadImage(Slot, 1);
    EXPECT_FALSE(viewer->SwitchButtonsOn);
    EXPECT_FALSE(viewer->ScoutInsetShown);
    EXPECT_DOUBLE_EQ(change(1).FitPercent, 625.0);   // fitted: 64 pixels in 400
    store.GetSerieBilder(Slot)->ItemData = nullptr;
}

// ---- alignment -------------------------------------------------------------------------

struct AlignCase {
    const char* name;
    int32_t side;
    int32_t mode;
    // Image 1 is 600 x 800, image 2 400 x 400, the tile 400 x 400.
    int32_t panX1, panY1, panX2, panY2;
    double zoomOffset;
    // True when only the fit may change; the pan and zoom columns of that row are then not
    // compared.
    bool untouched;
};

void PrintTo(const AlignCase& c, std::ostream* os)
{
    *os << c.name;
}

class Alignment : public BitmapsFixture, public ::testing::WithParamInterface<AlignCase> {};

// Image 1 fits by its height, 400 / 800 = 50 percent, giving 300 x 400 with 50 pixels free on
// either side. In mode 1 it moves by 50 * 250 = 12500, negative for side 1 and positive for side
// 2, which closes one gap. Modes 5 and 6 expect 25000 and 50000, or 100 and 200 pixels. Image 2
// fills the tile at 100 percent and expects no pan in any row.
TEST_P(Alignment, ImagesMoveAgainstTheSideTheirBreastFaces)
{
    const AlignCase& p = GetParam();
    allocate(Slot, 2);
    for (const int32_t i : {1, 2}) {
        store.GetDataChange(Slot, i);
        // These start values match no expected result, so a field that the alignment failed to
        // write is noticed.
        change(i).PanX = 77;
        change(i).PanY = 88;
        change(i).ZoomOffset = 1.5;
    }
    header(1).DisplayWidth = 600;
    header(1).DisplayHeight = 800;
    header(2).DisplayWidth = 400;
    header(2).DisplayHeight = 400;
    store.GetSerieBilder(Slot)->MammoSide = p.side;
    ScopedGlobal<int32_t> mode(MammographyMode, p.mode);
    viewer->PAN_TEMP_1->resize(400, 400);

    viewer->AlignSeriesImages();

    EXPECT_DOUBLE_EQ(change(1).FitPercent, 50.0);
    EXPECT_DOUBLE_EQ(change(2).FitPercent, 100.0);
    // The fit checks above run for this case too: without a side the images are still refitted,
    // but pan and zoom offset keep their start values.
    if (p.untouched) {
        EXPECT_EQ(change(1).PanX, 77);
        EXPECT_EQ(change(1).PanY, 88);
        EXPECT_DOUBLE_EQ(change(1).ZoomOffset, 1.5);
        return;
    }
    EXPECT_EQ(change(1).PanX, p.panX1);
    EXPECT_EQ(change(1).PanY, p.panY1);
    EXPECT_EQ(change(2).PanX, p.panX2);
    EXPECT_EQ(change(2).PanY, p.panY2);
    // Every image's zoom offset comes from image 1's fit.
    EXPECT_DOUBLE_EQ(change(1).ZoomOffset, p.zoomOffset);
    // Image 2 has a different fit, 100 percent, yet expects the same offset as image 1.
    EXPECT_DOUBLE_EQ(change(2).ZoomOffset, p.zoomOffset);
}

// 250 tile-relative units per pixel in a 400-pixel tile; image 1's fit is
// 300 x 400 at left edge 50.
INSTANTIATE_TEST_SUITE_P(Cases, Alignment,
                         ::testing::Values(AlignCase{"RightBreastMode1", 1, 1, -12500, 0, 0, 0, 0.0, false},
                                           AlignCase{"LeftBreastMode1", 2, 1, 12500, 0, 0, 0, 0.0, false},
                                           AlignCase{"LeftBreastMode5", 2, 5, -25000, -50000, 0, 0, 12500.0, false},
                                           AlignCase{"RightBreastMode6", 1, 6, 25000, -50000, 0, 0, 12500.0, false},
                                           AlignCase{"NoSideOnlyRefits", 0, 5, 0, 0, 0, 0, 0.0, true}),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

// Uses the base fixture directly, so no series is allocated and the store starts empty; a count of
// zero afterwards shows that the lookup of slot 40 created nothing.
TEST_F(BitmapsFixture, AlignmentWithoutALoadedSeriesDoesNothing)
{
    viewer->SeriesSlot = 40;
    viewer->AlignSeriesImages();
    EXPECT_EQ(store.EntryCount(), 0u);
}

} // namespace

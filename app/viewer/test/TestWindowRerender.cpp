// The viewer's window on an image: the choice between rendering the window
// and the two paint adjustments, and re-rendering with the kept objects.

#include "RenderFormTestSupport.h"
#include "SettingsGlobals.h"
#include "StoredOrientation.h"
#include "TFORM_MAIN.h"
#include "ViewerControllerCalls.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A stand-in for the imaging library's render: draws the pattern in file
// orientation (6 x 4) and records what it was given.
struct RenderRecord {
    // Counts successful and failed renders alike, because it goes up before status is looked at.
    int calls = 0;
    // Set negative by a test to make the next render fail; the same value is then returned to the
    // caller.
    int16_t status = 0;
    int32_t keepFile = -1;
    int32_t keepImage = -1;
    DcmFileFormat* keptFileIn = nullptr;
    ZvDecodedImage* keptImageIn = nullptr;
    // The address the caller passed, kept so a test can compare it with the field it should point
    // to; the fake writes nothing through it.
    DcmFileFormat** laterFile = nullptr;
    DcmFileFormat* keptFileOut = nullptr;     // what the library leaves
    ZvDecodedImage* keptImageOut = nullptr;
    int32_t frame = -1;
    std::vector<DcmFileFormat*> deletedFiles;
    std::vector<ZvDecodedImage*> deletedImages;
};

// One record for the whole program, reached through a function because the fake entries capture
// nothing and have no other way to share state with a test.
RenderRecord& render()
{
    static RenderRecord record;
    return record;
}

// Gives a distinct address to compare, with no object behind it: the result must not be read
// through or deleted. Each T has its own storage, and the same n gives the same pointer again, so
// a test can call it anew instead of keeping the value. n must stay within 0 to 15.
template <class T>
T* fakeObject(int n)
{
    static char storage[16];
    return reinterpret_cast<T*>(&storage[n]);
}

int16_t fakeGenerate(HGLOBAL, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW*, tagFrameData*, VoiLutParam*, const char*,
                     std::string* stateText, std::string*, DcmFileFormat** laterFile, DcmFileFormat** keptFile,
                     ZvDecodedImage** keptImage, int32_t keepFile, int32_t keepImage, DensityRequest*)
{
    RenderRecord& r = render();
    ++r.calls;
    r.frame = ctrl->Frame;
    r.keepFile = keepFile;
    r.keepImage = keepImage;
    r.keptFileIn = *keptFile;
    r.keptImageIn = *keptImage;
    r.laterFile = laterFile;
    // Fails before the bitmap and the kept pointers are touched, so the caller still holds exactly
    // what it passed in.
    if (r.status < 0) {
        *stateText = "Fehler";
        return r.status;
    }
    rendertest::fillPattern(*bitmap, 6, 4);
    // Without the keep flag the caller's pointer stays as it was; with it, the pointer is
    // replaced, by null too if the test set no object to leave.
    if (keepFile != 0)
        *keptFile = r.keptFileOut;
    if (keepImage != 0)
        *keptImage = r.keptImageOut;
    return 0;
}

class WindowFixture : public RenderFormFixture
{
protected:
    WindowFixture() : viewer(nullptr, NewViewerContext(), 0, 0, 200, 200, 1, 0)
    {
        // The record outlives each test, so counts and deletions from an earlier one would
        // otherwise show up here.
        render() = RenderRecord{};
        form->ImagingEntries.P_GenerateLeadBitmap = fakeGenerate;
        form->ImagingEntries.P_DeleteFileFormat = [](DcmFileFormat* object) -> int16_t {
            render().deletedFiles.push_back(object);
            return 0;
        };
        form->ImagingEntries.P_DeleteImage = [](ZvDecodedImage* image) -> int16_t {
            render().deletedImages.push_back(image);
            return 0;
        };
        // 6 x 4 is the size of the pattern fakeGenerate draws, so a re-render fits the loaded
        // bitmap.
        loadSeries(2, 1, 1, 6, 4);
    }
    ~WindowFixture() override
    {
        // The fake objects are no library's to give back.
        if (DataChange* change = store.HasDataChange(2, 1)) {
            // This body runs before the members and the base class are destroyed. Clearing the
            // pointers here keeps later cleanup from handing fake addresses to a delete, and
            // CurrentVoiLut from pointing at voi once that member is gone.
            change->KeptFileFormat = nullptr;
            change->KeptImage = nullptr;
            change->DisplayFileFormat = nullptr;
            change->CurrentVoiLut = nullptr;
        }
    }
    DataChange* change() { return store.HasDataChange(2, 1); }

    TFORM_MAIN viewer;
    VoiLutParam voi;
};

} // namespace

namespace {

struct WindowKindCase {
    std::string name;
    bool colour;
    int kind;               // -1: no window entry
    bool selected;
    bool usesWindowLevel;
    bool useBitmapWindow;
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const WindowKindCase& c) { return out << c.name; }

class WindowKinds : public RenderFormFixture, public ::testing::WithParamInterface<WindowKindCase>
{};

} // namespace

TEST_P(WindowKinds, RenderedOrPaintAdjusted)
{
    const WindowKindCase& c = GetParam();
    loadSeries(2, 1, 1, 6, 4);
    VoiLutParam entry;
    // Kind -1 cannot be held in the unsigned field; it becomes 0 here, and the entry is then not
    // attached at all.
    entry.Kind = uint8_t(c.kind < 0 ? 0 : c.kind);
    DataChange* change = store.HasDataChange(2, 1);
    change->ColorImage = c.colour;
    change->CurrentVoiLut = c.kind < 0 ? nullptr : &entry;
    change->WindowSelected = c.selected;
    TFORM_MAIN viewer(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 0);
    EXPECT_EQ(c.usesWindowLevel, form->UsesWindowLevel(2, 1));
    EXPECT_EQ(c.useBitmapWindow, viewer.UseBitmapWindow(2, 1));
    // The entry is a local of this test, so the record must let go of it before it goes out of
    // scope.
    change->CurrentVoiLut = nullptr;
}

// Grey images without an entry or with kind 0, 3 or 5 use window and level and are rendered. Kinds
// 1 and 6 do not use window and level; the kind 1 pair shows that such a table is rendered only
// while WindowSelected is set. Colour images answer false to both questions, even when selected.
// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WindowKinds,
    ::testing::Values(WindowKindCase{"NoEntry", false, -1, false, true, true},
                      WindowKindCase{"FileWindow", false, 0, false, true, true},
                      WindowKindCase{"AutoLevel", false, 3, false, true, true},
                      WindowKindCase{"LutJustChosen", false, 1, true, false, true},
                      WindowKindCase{"LutRendered", false, 1, false, false, false},
                      WindowKindCase{"NamedLutRendered", false, 6, false, false, false},
                      WindowKindCase{"NamedKindFive", false, 5, false, true, true},
                      WindowKindCase{"Colour", true, -1, true, false, false},
                      WindowKindCase{"ColourWithWindow", true, 0, false, false, false}),
    [](const ::testing::TestParamInfo<WindowKindCase>& info) { return info.param.name; });

TEST_F(WindowFixture, ColourImageChangesWindowThroughThePaintAdjustmentsOnly)
{
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(2, 1, 0);
    L_InitBitmap(bitmap, sizeof(BITMAPHANDLE), 4, 2, 24);
    L_AllocateBitmap(bitmap, 1);
    // Bytes run from 40 to 160 in a cycle of 7, which does not line up with the 3 bytes of a
    // pixel, so the channels differ from one another.
    for (size_t k = 0; k < bitmap->Data.size(); ++k)
        bitmap->Data[k] = uint8_t(40 + 20 * (k % 7));
    const std::vector<uint8_t> pixels = bitmap->Data;
    const QImage plain = rendertest::painted(*bitmap);
    change()->ColorImage = true;
    // Both flags are set first so that finding them false afterwards proves that applying the
    // window cleared them.
    change()->WindowChanged = true;
    store.GetFrameData(2, 1, 0)->FrameWindowChanged = true;
    form->SetImageWindowValues(2, 1, 300, -100);

    viewer.ApplyWindowToImage(2, 1);
    EXPECT_EQ(0, render().calls);
    // Both values arrive with their sign turned: 300 becomes contrast -300 and -100 becomes
    // intensity 100.
    EXPECT_EQ(-300, L_GetPaintContrast(bitmap));
    EXPECT_EQ(100, L_GetPaintIntensity(bitmap));
    EXPECT_EQ(pixels, bitmap->Data);
    EXPECT_FALSE(change()->WindowChanged);
    EXPECT_FALSE(store.GetFrameData(2, 1, 0)->FrameWindowChanged);

    // On screen: contrast -300 (factor 0.7 about 127.5), intensity +100
    // (+25.5) for every channel.
    const QImage shown = rendertest::painted(*bitmap);
    ASSERT_NE(plain, shown);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const QRgb before = plain.pixel(x, y);
            const QRgb after = shown.pixel(x, y);
            // For example 40 gives 127.5 - 61.25 + 25.5 = 91.75, so 92, and 160 gives 175.75, so
            // 176. The pattern's values stay clear of both clamp ends.
            auto adjusted = [](int v) { return std::clamp(int(std::lround(127.5 + (v - 127.5) * 0.7 + 25.5)), 0, 255); };
            EXPECT_EQ(adjusted(qRed(before)), qRed(after));
            EXPECT_EQ(adjusted(qGreen(before)), qGreen(after));
            EXPECT_EQ(adjusted(qBlue(before)), qBlue(after));
        }
}

TEST_F(WindowFixture, LookupTableRenderedOnceRightAfterItWasChosen)
{
    voi.Kind = 1;
    voi.Centre = 2000;
    voi.Width = 4000;
    change()->CurrentVoiLut = &voi;
    // Works once: the first call renders the table and clears the flag, so the second call leaves
    // the render count at 1 and goes through the paint adjustments.
    change()->WindowSelected = true;
    viewer.ApplyWindowToImage(2, 1);
    EXPECT_EQ(1, render().calls);
    EXPECT_FALSE(change()->WindowSelected);

    viewer.ApplyWindowToImage(2, 1);
    EXPECT_EQ(1, render().calls);
    const tagCW* cw = store.GetCWStruct(2, 1);
    EXPECT_EQ(2000, cw->Centre);   // the entry's values
    EXPECT_EQ(4000, cw->Width);
    // Width 4000 and centre 2000 would give -4000 and -2000; both end at the limit of -1000.
    EXPECT_EQ(-1000, L_GetPaintContrast(store.GetLeadBitmap(2, 1, 0)));   // clamped by the bitmap
    EXPECT_EQ(-1000, L_GetPaintIntensity(store.GetLeadBitmap(2, 1, 0)));
}

TEST_F(WindowFixture, ReRenderWithoutKeepGivesTheKeptObjectsBack)
{
    // The two file objects get different numbers, so giving back the display file instead of the
    // kept one would be noticed.
    change()->KeptFileFormat = fakeObject<DcmFileFormat>(1);
    change()->KeptImage = fakeObject<ZvDecodedImage>(2);
    change()->DisplayFileFormat = fakeObject<DcmFileFormat>(3);
    store.GetFrameData(2, 1, 0)->FrameWindowChanged = true;
    viewer.ApplyWindowToImage(2, 1);
    ASSERT_EQ(1, render().calls);
    EXPECT_EQ(0, render().keepFile);
    // Null on entry shows that the old file was given back before the render, not after it.
    EXPECT_EQ(nullptr, render().keptFileIn);
    EXPECT_EQ(&change()->DisplayFileFormat, render().laterFile);
    EXPECT_EQ(std::vector<DcmFileFormat*>{fakeObject<DcmFileFormat>(1)}, render().deletedFiles);
    EXPECT_EQ(std::vector<ZvDecodedImage*>{fakeObject<ZvDecodedImage>(2)}, render().deletedImages);
    EXPECT_EQ(nullptr, change()->KeptFileFormat);
    EXPECT_EQ(nullptr, change()->KeptImage);
    EXPECT_FALSE(store.GetFrameData(2, 1, 0)->FrameWindowChanged);

    // A kept file that is the display step's file object is not given back twice.
    change()->KeptFileFormat = change()->DisplayFileFormat;
    render().deletedFiles.clear();
    viewer.ApplyWindowToImage(2, 1);
    EXPECT_TRUE(render().deletedFiles.empty());
    EXPECT_EQ(nullptr, change()->KeptFileFormat);
}

TEST_F(WindowFixture, AfterAWindowingDragTheKeptObjectsGoFromRenderToRender)
{
    // Naming this image as the one last dragged is what turns the keep flags on; the previous test
    // leaves these fields alone and gets 0.
    viewer.WindowDragSeries = 2;
    viewer.WindowDragImage = 1;
    change()->KeptFileFormat = fakeObject<DcmFileFormat>(1);
    // The render leaves the same file it was given, so there is nothing to delete, while the image
    // is new and must come back as input to the next render.
    render().keptFileOut = fakeObject<DcmFileFormat>(1);
    render().keptImageOut = fakeObject<ZvDecodedImage>(5);
    viewer.ApplyWindowToImage(2, 1);
    EXPECT_EQ(1, render().keepFile);
    EXPECT_EQ(1, render().keepImage);
    EXPECT_EQ(fakeObject<DcmFileFormat>(1), render().keptFileIn);
    EXPECT_EQ(fakeObject<ZvDecodedImage>(5), change()->KeptImage);
    viewer.ApplyWindowToImage(2, 1);
    EXPECT_EQ(fakeObject<ZvDecodedImage>(5), render().keptImageIn);
    EXPECT_TRUE(render().deletedFiles.empty());
    EXPECT_TRUE(render().deletedImages.empty());

    // Multi-frame images never keep; their kept objects stay with the record.
    change()->FrameCount = 2;
    // Frames count from 0, so this is the second of the two.
    change()->CurrentFrame = 1;
    rendertest::fillPattern(*store.GetLeadBitmap(2, 1, 1), 6, 4);
    viewer.ApplyWindowToImage(2, 1);
    EXPECT_EQ(0, render().keepFile);
    EXPECT_EQ(1, render().frame);
    EXPECT_EQ(fakeObject<ZvDecodedImage>(5), change()->KeptImage);
    EXPECT_TRUE(render().deletedImages.empty());
}

TEST_F(WindowFixture, ReRenderedBitmapIsInvertedAndTurnedOnceAndKeepsTheShownSize)
{
    DataChange* c = change();
    // The quarter turn makes the 6 x 4 image 4 wide and 6 high, which the check on DisplayWidth
    // confirms before the re-render.
    PermuteOrientation(c->Orientation, OrientationOperation::TurnPlus90);
    form->ApplyStoredTransforms(2, 1, false);
    c->Inverted = true;
    // The flag only records the state, so the pixels are inverted by hand to match it.
    L_InvertBitmap(store.GetLeadBitmap(2, 1, 0));
    const QImage before = rendertest::painted(*store.GetLeadBitmap(2, 1, 0));
    ASSERT_EQ(4, store.GetDataStruct(2, 1)->DisplayWidth);

    form->SetImageWindowValues(2, 1, 500, 50);
    viewer.ApplyWindowToImage(2, 1);
    const BITMAPHANDLE* bitmap = store.GetLeadBitmap(2, 1, 0);
    // The fake has drawn the plain 6 x 4 pattern again, so the pictures agree only if the viewer
    // inverted and turned it exactly once. A second inversion would cancel the first, and a
    // missing turn would leave it 6 wide.
    EXPECT_EQ(before, rendertest::painted(*bitmap));
    EXPECT_EQ(store.GetDataStruct(2, 1)->DisplayWidth, bitmap->Width);
    EXPECT_EQ(store.GetDataStruct(2, 1)->DisplayHeight, bitmap->Height);
    EXPECT_FALSE(c->WindowChanged);

    // A render that fails leaves the bitmap as it was: not inverted or
    // turned a second time.
    render().status = -7;
    form->SetImageWindowValues(2, 1, 600, 60);
    viewer.ApplyWindowToImage(2, 1);
    EXPECT_EQ(before, rendertest::painted(*store.GetLeadBitmap(2, 1, 0)));
    // The flag is cleared after a failed render too, so the change does not stay pending.
    EXPECT_FALSE(c->WindowChanged);
}

TEST_F(WindowFixture, ImagesThatAreNotLoadedAreLeftAlone)
{
    // Asking for an unknown image or series must not create a record for it in the store.
    const size_t entries = store.EntryCount();
    viewer.ApplyWindowToImage(2, 2);
    viewer.ApplyWindowToImage(999, 1);
    EXPECT_EQ(0, render().calls);
    EXPECT_EQ(entries, store.EntryCount());
}

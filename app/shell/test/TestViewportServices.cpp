// The controller form's viewport services: the stored turns and flips per
// slot, repainting one image everywhere, prefetching from the image server,
// emptying all viewports, deleting the active image, unloading the series,
// the menu band's slide-in, the side panel at the left edge and the series
// slots the viewer windows show.

#include "DevodirTestSupport.h"
#include "MonitorBands.h"
#include "MonitorLayoutEngines.h"
#include "ProgramContext.h"
#include "ViewportServices.h"
#include "../../viewer/test/DriverTestSupport.h"

#include "MonitorWindowsEdgeBar.h"
#include "MouseToolState.h"
#include "QVAnnotationPointList.h"
#include "TElScrollBar.h"
#include "TImage.h"
#include "TItemData.h"
#include "TMonitorFormular.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "ViewerSeriesSlots.h"
#include "ViewerWindowGrid.h"

#include <functional>
#include <numeric>
#include <string>
#include <vector>

using namespace drivertest;

namespace {

// The viewport background the repaint and clearing tests install and then look for. It is the same
// colour as the QColor(10, 120, 200) they compare with, so a tile whose centre has this colour
// counts as empty.
constexpr COLORREF ServicesBack = RGB(10, 120, 200);

// ---- stored turns and flips per slot ----------------------------------------

enum class Op { Flip, Reverse, Turn9000, Turn27000 };

// One row of the table: which of the four orientation slots is marked active, whether it is of
// kind 2, and the picture operations this must lead to, in order. An empty list means the picture
// must come out unchanged.
struct ServiceTurnCase {
    const char* name;
    int32_t slot;    // 1 to 4
    bool kind2;
    std::vector<Op> ops;
};

std::ostream& operator<<(std::ostream& out, const ServiceTurnCase& c) { return out << c.name; }

// Runs ApplyStoredTransforms on a small asymmetric picture and compares the result with a
// reference picture that goes through the LEAD calls named in the case.
class StoredTransformsPerSlot : public DriverWithForm, public ::testing::WithParamInterface<ServiceTurnCase>
{
protected:
    // The series slot that holds the image. It has nothing to do with the orientation slot in the
    // case, which runs from 1 to 4 and is called c.slot below.
    static constexpr int32_t Slot = 2;

    // A 6 x 4 picture with every pixel different.
    static void fill(BITMAPHANDLE& bitmap)
    {
        // Eight bits per pixel, so one byte stands for one pixel in fill and in pixels. The caller
        // has to free what is allocated here, unless the bitmap belongs to the store.
        L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), 6, 4, 8);
        L_AllocateBitmap(&bitmap, 1);
        for (int32_t r = 0; r < 4; ++r) {
            uint8_t row[6];
            // A row has six pixels, fewer than the step of 10 between rows, so no value repeats:
            // row 0 holds 0 to 5 and row 3 holds 30 to 35. With repeated values a wrong flip or
            // turn could look right.
            for (int32_t x = 0; x < 6; ++x)
                row[x] = static_cast<uint8_t>(10 * r + x);
            L_PutBitmapRow(&bitmap, row, r, 6);
        }
    }
    static std::vector<uint8_t> pixels(const BITMAPHANDLE& bitmap)
    {
        // Rows are packed without gaps using the bitmap's current size, so a turned 4 x 6 picture
        // is read as six rows of four. Two pictures of different shape can therefore hold equally
        // many bytes, which is why the test compares width and height as well.
        std::vector<uint8_t> all(static_cast<size_t>(bitmap.Width * bitmap.Height));
        for (int32_t r = 0; r < bitmap.Height; ++r)
            L_GetBitmapRow(&bitmap, all.data() + static_cast<size_t>(r * bitmap.Width), r, bitmap.Width);
        return all;
    }
};

// Builds an orientation array in which one slot is active, lets the form apply it to the stored
// bitmap, and checks pixels, bitmap size and the display width against the reference.
TEST_P(StoredTransformsPerSlot, AppliesTheSlotsOperationsInOrder)
{
    const ServiceTurnCase& c = GetParam();
    loadSeries(Slot, 1);
    // Gives the image a small memory block of its own, so that the store has data for it; the
    // content of the block is never filled in here.
    store.SetHDO(Slot, 1, GlobalAlloc(0, 16), false);
    store.GetControlStruct(Slot, 1)->BitDepth = 12;
    // The display size starts out equal to the bitmap's 6 x 4, so the later check can tell whether
    // a quarter turn swapped it.
    store.GetDataStruct(Slot, 1)->DisplayWidth = 6;
    store.GetDataStruct(Slot, 1)->DisplayHeight = 4;
    // Slot k is active when o(2k-1) is 1; kind 2 when o(2k) is 2.
    int16_t values[9] = {0};
    // The numbers left for the other positions. Together with the 1 and the 2 or 3 placed below,
    // the array holds each of 1 to 8 once, so no second slot can look active. Index 0 stays 0 and
    // unused.
    std::vector<int16_t> rest{2, 3, 4, 5, 6, 7, 8};
    values[2 * c.slot - 1] = 1;
    if (c.kind2) {
        values[2 * c.slot] = 2;
        rest.erase(rest.begin());
    } else {
        values[2 * c.slot] = 3;
        // Removes the 3 that has just been placed and keeps the 2, which then lands in some other
        // position. For slot 3 of the other kind the positions 1 to 8 become 2, 4, 5, 6, 1, 3, 7,
        // 8.
        rest.erase(rest.begin() + 1);
    }
    size_t next = 0;
    // Fills the positions still at 0 from left to right with the remaining numbers, six positions
    // for six numbers, so next never runs past the end of rest.
    for (int32_t i = 1; i <= 8; ++i)
        if (values[i] == 0)
            values[i] = rest[next++];
    std::copy(std::begin(values), std::end(values), change(Slot, 1).Orientation);

    BITMAPHANDLE& bitmap = *store.GetLeadBitmap(Slot, 1, 0);
    fill(bitmap);
    BITMAPHANDLE expected{};
    // The reference starts from the same pixels as the stored bitmap, so any difference at the end
    // comes from the operations or their order.
    fill(expected);
    bool turned = false;
    // The order matters: a flip followed by a quarter turn gives a different picture from the same
    // turn followed by the flip, so the reference must follow the list exactly.
    for (Op op : c.ops) {
        switch (op) {
        case Op::Flip: ASSERT_EQ(L_FlipBitmap(&expected), LEAD_SUCCESS); break;
        case Op::Reverse: ASSERT_EQ(L_ReverseBitmap(&expected), LEAD_SUCCESS); break;
        case Op::Turn9000:
            // LEAD takes the angle in hundredths of a degree, so 9000 is a quarter turn and 27000
            // three quarters. Either one makes 4 x 6 out of 6 x 4.
            ASSERT_EQ(L_RotateBitmap(&expected, 9000, 1, 0x010000FE), LEAD_SUCCESS);
            turned = true;
            break;
        case Op::Turn27000:
            ASSERT_EQ(L_RotateBitmap(&expected, 27000, 1, 0x010000FE), LEAD_SUCCESS);
            turned = true;
            break;
        }
    }

    form->ApplyStoredTransforms(Slot, 1, false);
    EXPECT_EQ(bitmap.Width, expected.Width);
    EXPECT_EQ(bitmap.Height, expected.Height);
    EXPECT_EQ(pixels(bitmap), pixels(expected));
    // The stored display width must follow the bitmap: 4 after a quarter turn in either direction,
    // and still 6 after flips and reversals alone.
    EXPECT_EQ(store.GetDataStruct(Slot, 1)->DisplayWidth, turned ? 4 : 6);
    L_FreeBitmap(&expected);
}

// Both kinds for each of the four slots. A wrong index into the array shows up as a neighbouring
// row's operations, since no two rows expect the same list.
INSTANTIATE_TEST_SUITE_P(
    Slots, StoredTransformsPerSlot,
    ::testing::Values(ServiceTurnCase{"Slot1Kind2", 1, true, {}},
                      ServiceTurnCase{"Slot1Other", 1, false, {Op::Flip, Op::Turn27000}},
                      ServiceTurnCase{"Slot2Kind2", 2, true, {Op::Turn9000}}, ServiceTurnCase{"Slot2Other", 2, false, {Op::Flip}},
                      ServiceTurnCase{"Slot3Kind2", 3, true, {Op::Flip, Op::Reverse}},
                      ServiceTurnCase{"Slot3Other", 3, false, {Op::Flip, Op::Turn9000}},
                      ServiceTurnCase{"Slot4Kind2", 4, true, {Op::Turn27000}},
                      ServiceTurnCase{"Slot4Other", 4, false, {Op::Reverse}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- prefetching --------------------------------------------------------------

class Prefetch : public DriverWithForm
{
protected:
    static constexpr int32_t Slot = 8;

    // Two of the conditions for prefetching: the item must be a navigator item, and its server
    // name must match the name under which the fake server is set up.
    Prefetch()
    {
        item.SetNavigatorItem(1);
        item.SetServerName("prefetchsrv");
    }

    // Loads a series of the given length, ties it to the item with the server name and gives each
    // image a distinct name, so that the fake server's request list shows exactly which images
    // were asked for and in which order.
    void makeSeries(int32_t count)
    {
        loadSeries(Slot, count);
        // The series gets a plain pointer to the fixture's member, so a test that changes item
        // afterwards changes what the prefetch sees.
        store.GetSerieBilder(Slot)->ItemData = &item;
        for (int32_t i = 1; i <= count; ++i)
            store.GetDATA(Slot, i)->SetName(name(i));
    }
    static std::string name(int32_t i) { return "#/archive/img" + std::to_string(i) + ".dcm"; }
    static std::vector<TQVString> names(std::vector<int32_t> images)
    {
        std::vector<TQVString> all;
        for (int32_t i : images)
            all.emplace_back(name(i));
        return all;
    }
    // Numbers from one end to the other, both included, counting down when from is the larger:
    // range(1, 3) is 1, 2, 3 and range(3, 1) is 3, 2, 1. Equal ends give one number.
    static std::vector<int32_t> range(int32_t from, int32_t to)
    {
        std::vector<int32_t> all;
        for (int32_t i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
            all.push_back(i);
        return all;
    }

    ScopedGlobal<bool> prefetch{PrefetchImages, true};
    ScopedGlobal<bool> firstOnly{LoadOnlyFirstImage, true};
    // The window size N that the expected lists below are worked out from. Changing it shifts
    // those lists and the frame counts.
    ScopedGlobal<int32_t> window{PrefetchImageCount, 10};
    TItemData item{nullptr};
    FakeServer server{"prefetchsrv"};
};

// The images expected around image n, split by direction. The forward part starts with n itself,
// and the backward part is listed from the nearest image downwards.
struct PrefetchCase {
    int32_t n;
    std::vector<int32_t> forward;
    std::vector<int32_t> backward;
};

class PrefetchTable : public Prefetch, public ::testing::WithParamInterface<PrefetchCase>
{};

// Compares the request list as a whole, so a wrong order, a duplicate or an extra image fails just
// as a missing one does.
TEST_P(PrefetchTable, RequestsExactlyTheWindow)
{
    const PrefetchCase& c = GetParam();
    makeSeries(60);
    form->Loader->PrefetchAround(Slot, c.n);
    // Forward images come first and backward ones after them, because that is the order in which
    // the server must be asked.
    std::vector<int32_t> expected = c.forward;
    expected.insert(expected.end(), c.backward.begin(), c.backward.end());
    EXPECT_EQ(server.control.requested, names(expected));
    for (int32_t i = 1; i <= 60; ++i)
        EXPECT_EQ(change(Slot, i).Requested, std::find(expected.begin(), expected.end(), i) != expected.end()) << i;

    // A second call asks for nothing already requested.
    server.control.requested.clear();
    // The Requested flags set by the first call are what keeps this one quiet; nothing has arrived
    // in memory in between.
    form->Loader->PrefetchAround(Slot, c.n);
    EXPECT_TRUE(server.control.requested.empty());
}

// With N = 10, image 40 asks for five images forward, 40 to 44, and four backward, 39 to 36. Image
// 3 stops going back at 2, so image 1 is not asked for. Starting at image 1 the run is longer, 15
// images, and goes forward only.
INSTANTIATE_TEST_SUITE_P(Windows, PrefetchTable,
                         ::testing::Values(PrefetchCase{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}},
                                           PrefetchCase{40, {40, 41, 42, 43, 44}, {39, 38, 37, 36}},
                                           PrefetchCase{3, {3, 4, 5, 6, 7}, {2}}),
                         [](const auto& info) { return "Image" + std::to_string(info.param.n); });

TEST_F(Prefetch, StopsAtTheSeriesEnds)
{
    makeSeries(6);
    form->Loader->PrefetchAround(Slot, 5);
    // Forward from 5 there is only 6 left in a series of six. Backward the requests end at 2, as
    // in the table above, although four steps back would reach image 1.
    EXPECT_EQ(server.control.requested, names({5, 6, 4, 3, 2}));
}

TEST_F(Prefetch, EachRequirementMissingRequestsNothing)
{
    makeSeries(20);
    // Each entry breaks one condition and leaves the others alone. A new condition for prefetching
    // needs an entry here and a line in the loop that restores it.
    const std::vector<std::function<void()>> breakers{
        [] { PrefetchImages = false; },
        [] { ItemOpening = true; },
        [] { LoadOnlyFirstImage = false; },
        [this] { item.SetNavigatorItem(0); },
        [this] { item.SetServerName("nosuchserver"); },
        [this] { server.server.dataConnection = nullptr; },
    };
    for (size_t k = 0; k < breakers.size(); ++k) {
        // Everything is put back before each round, because otherwise an earlier breaker would
        // still be in force and the current one would prove nothing.
        PrefetchImages = true;
        ItemOpening = false;
        LoadOnlyFirstImage = true;
        item.SetNavigatorItem(1);
        item.SetServerName("prefetchsrv");
        // The last breaker drops the connection, so it has to be set again like the other
        // conditions. The data object stays the fake server's own.
        server.server.dataConnection = devodirtest::unowned(server.data);
        breakers[k]();
        form->Loader->PrefetchAround(Slot, 1);
        EXPECT_TRUE(server.control.requested.empty()) << k;
    }
    ItemOpening = false;
    form->Loader->PrefetchAround(NO_SERIES_SLOT, 1);
    EXPECT_TRUE(server.control.requested.empty());
}

TEST_F(Prefetch, InMemoryAndReceivedImagesAreNotQueued)
{
    makeSeries(20);
    store.SetHDO(Slot, 2, GlobalAlloc(0, 16), false);
    HGLOBAL received = GlobalAlloc(0, 16);
    // The server side already holds data for image 3, while the store does not have it yet. That
    // is a different state from image 2, whose data is in the store.
    server.data.held[name(3)] = received;
    form->Loader->PrefetchAround(Slot, 1);
    EXPECT_EQ(server.control.requested[0], name(1));
    // Images 2 and 3 are passed over without a gap in the queue, so the second request is already
    // for image 4.
    EXPECT_EQ(server.control.requested[1], name(4));
    // An image in memory is skipped before it is flagged, so its flag stays as it was.
    EXPECT_FALSE(change(Slot, 2).Requested);
    EXPECT_TRUE(change(Slot, 3).Requested);   // held already: marked without a request
    GlobalFree(received);
}

TEST_F(Prefetch, FramesAfterTheCurrentOneAreRequestedEveryTime)
{
    makeSeries(20);
    store.SetHDO(Slot, 5, GlobalAlloc(0, 16), false);   // the image itself is in memory
    DataChange& five = change(Slot, 5);
    // Ten frames of 10 x 10 pixels with 8 bits and one sample make 100 bytes per frame, so frame
    // f, counted from 0, starts at byte f * 100. The lengths and offsets expected below follow
    // from this.
    five.FrameCount = 10;
    five.CurrentFrame = 2;
    five.Rows = 10;
    five.Columns = 10;
    store.GetDataStruct(Slot, 5)->BitsAllocated = 8;
    store.GetDataStruct(Slot, 5)->SamplesPerPixel = 1;
    // Marks the whole series as requested so that no image requests mix into the list; what
    // remains are the frame requests.
    for (int32_t i = 1; i <= 20; ++i)
        change(Slot, i).Requested = true;

    form->Loader->PrefetchAround(Slot, 5);
    // N div 2 = 5: frames 3 to 6; each request is "name|length|offset".
    const std::vector<TQVString> frames{name(5) + "|100|300", name(5) + "|100|400", name(5) + "|100|500",
                                        name(5) + "|100|600"};
    EXPECT_EQ(server.control.requested, frames);
    for (int32_t f = 3; f <= 6; ++f)
        EXPECT_TRUE(store.GetFrameData(Slot, 5, f)->FrameRequested) << f;
    server.control.requested.clear();
    form->Loader->PrefetchAround(Slot, 5);
    // Unlike images, frames are asked for again although FrameRequested is already set, so the
    // same four requests must come a second time.
    EXPECT_EQ(server.control.requested, frames);

    // The last frame is requested too: near the end of a ten-frame image
    // frames 8 and 9 (counted from 0), of a two-frame image its second one.
    server.control.requested.clear();
    // Four frames after 7 would reach 11, but the image ends at frame 9, so two requests remain.
    five.CurrentFrame = 7;
    form->Loader->PrefetchAround(Slot, 5);
    EXPECT_EQ(server.control.requested, (std::vector<TQVString>{name(5) + "|100|800", name(5) + "|100|900"}));
    server.control.requested.clear();
    five.FrameCount = 2;
    // With two frames the current one is 0 and the last is 1, which begins at byte 100. This
    // catches an upper limit that is one too low.
    five.CurrentFrame = 0;
    form->Loader->PrefetchAround(Slot, 5);
    EXPECT_EQ(server.control.requested, (std::vector<TQVString>{name(5) + "|100|100"}));

    // An image whose bitmap could not be built gets no frame requests.
    server.control.requested.clear();
    five.bInvalidFile = true;
    form->Loader->PrefetchAround(Slot, 5);
    EXPECT_TRUE(server.control.requested.empty());
}

TEST_F(Prefetch, ShownSeriesArePrefetchedWhileTheBusyFlagIsLiftedForThem)
{
    makeSeries(20);
    TFORM_MAIN* hidden = makeViewer(1, Slot);
    // Hiding the window must not matter: the viewer still has its series assigned, and that is
    // enough for it to be prefetched.
    hidden->Hide();
    ItemOpening = true;
    form->Viewports->PrefetchShownSeries();
    EXPECT_EQ(server.control.requested, names(range(1, 15)));
    // The flag is lifted for the prefetch and must be back afterwards, since the opening that set
    // it is still running.
    EXPECT_TRUE(ItemOpening);
    server.control.requested.clear();
    for (int32_t i = 1; i <= 20; ++i)
        change(Slot, i).Requested = false;
    // Shows that the guard really is in force again: the flags were cleared just above, so the
    // busy flag is what stops a direct call.
    form->Loader->PrefetchAround(Slot, 1);
    EXPECT_TRUE(server.control.requested.empty());
}

TEST_F(Prefetch, ResetRequestedFlagsAsksAgainForWhatNeverArrived)
{
    makeSeries(20);
    TFORM_MAIN* viewer = makeViewer(1, Slot);
    (void)viewer;
    for (int32_t i = 1; i <= 20; ++i)
        change(Slot, i).Requested = true;
    // Image 4 has arrived while its neighbours are flagged but missing, which is the difference
    // the reset has to recognise.
    store.SetHDO(Slot, 4, GlobalAlloc(0, 16), false);
    form->ResetRequestedFlags();
    // Not busy: the shown series is prefetched again at once.
    EXPECT_TRUE(change(Slot, 4).Requested);
    // The window from image 1 again, 1 to 15, without image 4, which is in memory. The old flags
    // would have suppressed the whole list had they not been cleared.
    EXPECT_EQ(server.control.requested, names({1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    // Busy: the flags are cleared, the server event runs with the flag
    // lifted, the opening under way stays guarded, and nothing is prefetched.
    server.control.requested.clear();
    ItemOpening = true;
    // Starts as true so that the check also fails if the event is never dispatched.
    bool openingDuringEvent = true;
    form->Calls.DispatchServerEvent = [&] { openingDuringEvent = ItemOpening; };
    form->ResetRequestedFlags();
    EXPECT_FALSE(openingDuringEvent);
    EXPECT_TRUE(ItemOpening);
    EXPECT_TRUE(server.control.requested.empty());
    EXPECT_FALSE(change(Slot, 16).Requested);
    EXPECT_TRUE(change(Slot, 4).Requested);
}

// ---- repainting, clearing and deleting ------------------------------------------

class Viewports : public DriverWithForm
{
protected:
    // Both globals are set for the length of one test: a known background colour to recognise
    // empty tiles by, and no scroll cache.
    ScopedGlobal<uint32_t> back{colViewportBack, ServicesBack};
    ScopedGlobal<bool> cache{UseScrollCache, false};
    // The colour in the middle of a tile's picture. It differs from the background once an image
    // is painted there, so one pixel is enough to tell a painted tile from an empty one.
    static QColor centre(TImage* tile) { return tile->Picture().pixelColor(tile->Picture().rect().center()); }
};

// Three viewers: two show series 2 at different scroll positions and one shows series 4.
// Repainting image 3 of series 2 must find the right tile in the first two and leave the third
// alone.
TEST_F(Viewports, RepaintImageEverywherePaintsTheTileShowingIt)
{
    makeImages(2, 8);
    makeImages(4, 8);
    TFORM_MAIN* a = makeViewer(5, 2, 400, 300, 0);
    TFORM_MAIN* b = makeViewer(5, 2, 400, 300, 1);
    TFORM_MAIN* other = makeViewer(5, 4, 400, 300, 2);
    for (TFORM_MAIN* v : {a, b, other})
        v->UpdateScrollRange();
    // One scroll step moves on by two images here, so this viewer begins with image 3 while the
    // first one begins with image 1.
    b->ScrollBar1->SetPosition(1);
    for (TFORM_MAIN* v : {a, b, other}) {
        // Emptying the tiles and setting Smooth gives a known start: a painted tile or a cleared
        // flag afterwards can come from the repaint alone.
        v->ClearTileBitmaps();
        v->Smooth = true;
    }
    const QColor background(10, 120, 200);

    form->ViewerGrid->RepaintImageEverywhere(2, 3, false);
    EXPECT_FALSE(a->Smooth);
    EXPECT_FALSE(b->Smooth);
    EXPECT_TRUE(other->Smooth);
    EXPECT_NE(centre(a->FindTile(3)), background);
    EXPECT_EQ(centre(a->FindTile(1)), background);
    EXPECT_NE(centre(b->FindTile(1)), background);   // image 3 is tile 1 at position 1
    EXPECT_EQ(centre(b->FindTile(3)), background);
    for (int32_t t = 1; t <= 4; ++t)
        EXPECT_EQ(centre(other->FindTile(t)), background) << t;

    // An image off the screen and slot 999 paint nothing.
    a->ClearTileBitmaps();
    // At position 0 the four tiles show images 1 to 4, so image 8 has no tile to be painted in.
    form->ViewerGrid->RepaintImageEverywhere(2, 8, true);
    form->ViewerGrid->RepaintImageEverywhere(NO_SERIES_SLOT, 1, true);
    for (int32_t t = 1; t <= 4; ++t)
        EXPECT_EQ(centre(a->FindTile(t)), background) << t;
}

TEST_F(Viewports, ClearAllViewportsKeepsASeriesAPrintPageShows)
{
    makeImages(2, 9);
    makeImages(4, 9);
    TFORM_MAIN* a = makeViewer(5, 2, 400, 300, 0);
    TFORM_MAIN* b = makeViewer(5, 4, 400, 300, 1);
    a->Selected = true;
    for (TFORM_MAIN* v : {a, b}) {
        v->UpdateScrollRange();
        // Paints the tiles first; otherwise the background found after the clearing would prove
        // nothing.
        v->RepaintTiles(0, true);
    }
    // Stands in for the print pages and claims series 2. Its viewer is emptied all the same, but
    // the series must stay loaded, while series 4 is released.
    form->PrintPagesKeepSeriesCall = [](int32_t slot) { return slot == 2; };

    form->Viewports->ClearAllViewports();
    EXPECT_TRUE(form->IsSeriesLoaded(2));
    EXPECT_FALSE(form->IsSeriesLoaded(4));
    for (TFORM_MAIN* v : {a, b}) {
        EXPECT_EQ(v->SeriesSlot, NO_SERIES_SLOT);
        EXPECT_FALSE(v->Selected);
        EXPECT_EQ(v->ScrollBar1->Max(), 0);
        EXPECT_EQ(centre(v->FindTile(1)), QColor(10, 120, 200));
    }
}

TEST_F(Viewports, ClearAllViewportsLetsGoOfAnAnnotationBeingDrawnOnAReleasedSeries)
{
    makeImages(4, 3);
    TFORM_MAIN* viewer = makeViewer(5, 4, 400, 300, 0);
    viewer->UpdateScrollRange();
    TAnnotationList& annotations = store.GetFrameData(4, 1, 0)->Annotations;
    annotations.push_back(std::make_unique<QVAnnotationFloat>(AnnotationAngle));
    // The list owns the annotation and this is a plain pointer to it. Releasing the series
    // destroys the list, so the pointer must be reset on the way or it would dangle.
    CurrentAnnotation = annotations.back().get();

    form->Viewports->ClearAllViewports();
    ASSERT_FALSE(form->IsSeriesLoaded(4));
    EXPECT_EQ(CurrentAnnotation, nullptr);
    // A move over the emptied viewer reaches no freed annotation.
    viewer->PAN_TEMP_1_MouseMove(viewer->PAN_TEMP_1, TShiftState(), 100, 100);
    EXPECT_EQ(CurrentAnnotation, nullptr);
}

// Every path that frees an annotation (its frame, image or series, or the
// annotation alone) while it is the one being drawn lets go of it: the next
// pointer move over a viewer must not reach freed memory.
struct FreedAnnotationCase {
    const char* name;
    // Where the annotation lives: a frame's list of image 2 of series 2 (the
    // active image), its presentation graphics, or the series' own list.
    TAnnotationList& (*list)(TDataMan& store);
    // Gets both the form and the store, because some paths go through the viewport services and
    // others free the data directly in the store.
    std::function<void(TNEWDATAFORM&, TDataMan&)> action;
};

class FreedAnnotation : public Viewports, public ::testing::WithParamInterface<FreedAnnotationCase>
{
};

TEST_P(FreedAnnotation, IsLetGoOfWhileBeingDrawn)
{
    makeImages(2, 3);
    TFORM_MAIN* viewer = makeViewer(1, 2, 400, 300, 0);
    viewer->Selected = true;
    viewer->UpdateScrollRange();
    // Image 2 is the one that holds the frame lists used below, so deleting the active image
    // destroys the annotation with it.
    change(2, 2).ActiveImage = true;
    TAnnotationList& annotations = GetParam().list(store);
    annotations.push_back(std::make_unique<QVAnnotationFloat>(AnnotationAngle));
    CurrentAnnotation = annotations.back().get();
    // A second place that remembers the annotation, together with its viewer and the number 2. It
    // has to be reset along with CurrentAnnotation, and both are checked.
    OpenAnnotationOwner = OpenAnnotationPlace{CurrentAnnotation, viewer, 2};

    GetParam().action(*form, store);
    EXPECT_EQ(CurrentAnnotation, nullptr);
    EXPECT_EQ(OpenAnnotationOwner.Annotation, nullptr);
    // A move over the viewer reaches no freed annotation.
    viewer->PAN_TEMP_1_MouseMove(viewer->PAN_TEMP_1, TShiftState(), 100, 100);
    EXPECT_EQ(CurrentAnnotation, nullptr);
}

namespace {
TAnnotationList& frameAnnotations(TDataMan& store) { return store.GetFrameData(2, 2, 0)->Annotations; }
TAnnotationList& frameGraphics(TDataMan& store) { return store.GetFrameData(2, 2, 0)->PRGraphics; }
TAnnotationList& seriesAnnotations(TDataMan& store) { return store.GetSerieBilder(2)->SeriesAnnotations; }
} // namespace

// The rows that pop or clear a list call no service at all, so letting go cannot be left to the
// services: it must happen when the annotation or its list entry goes away. A new path that frees
// annotations belongs in this table.
INSTANTIATE_TEST_SUITE_P(
    Paths, FreedAnnotation,
    ::testing::Values(
        FreedAnnotationCase{"ActiveImageDeleted", frameAnnotations,
                            [](TNEWDATAFORM& f, TDataMan&) { f.Viewports->DeleteActiveImage(); }},
        FreedAnnotationCase{"SeriesRemovedFromItsViewport", frameAnnotations,
                            [](TNEWDATAFORM& f, TDataMan&) { f.Viewports->UnLoadSeries(); }},
        FreedAnnotationCase{"StoreUnloadsTheSeries", frameAnnotations,
                            [](TNEWDATAFORM&, TDataMan& s) { s.UnloadSeries(2); }},
        FreedAnnotationCase{"StoreUnloadsTheImage", frameAnnotations,
                            [](TNEWDATAFORM&, TDataMan& s) { s.UnloadImage(2, 2); }},
        FreedAnnotationCase{"StoreUnloadsImages", frameAnnotations,
                            [](TNEWDATAFORM&, TDataMan& s) { s.UnloadImages(2, {1, 2}); }},
        FreedAnnotationCase{"StoreFreesTheFrame", frameAnnotations,
                            [](TNEWDATAFORM&, TDataMan& s) { s.deleteFrameData(TDataMan::FrameKey(2, 2, 0)); }},
        FreedAnnotationCase{"OneAnnotationDeleted", frameAnnotations,
                            [](TNEWDATAFORM&, TDataMan& s) { frameAnnotations(s).pop_back(); }},
        FreedAnnotationCase{"FrameAnnotationsCleared", frameAnnotations,
                            [](TNEWDATAFORM&, TDataMan& s) { frameAnnotations(s).clear(); }},
        FreedAnnotationCase{"PresentationGraphicsReplaced", frameGraphics,
                            [](TNEWDATAFORM&, TDataMan& s) { frameGraphics(s).clear(); }},
        FreedAnnotationCase{"SeriesAnnotationOfAnUnloadedSeries", seriesAnnotations,
                            [](TNEWDATAFORM&, TDataMan& s) { s.UnloadSeries(2); }},
        FreedAnnotationCase{"ViewportsEmptied", frameAnnotations,
                            [](TNEWDATAFORM& f, TDataMan&) { f.Viewports->ClearAllViewports(); }}),
    [](const ::testing::TestParamInfo<FreedAnnotationCase>& info) { return std::string(info.param.name); });

TEST_F(Viewports, DeleteActiveImageOnTheLastImageEmptiesTheViewport)
{
    makeImages(2, 1);
    TFORM_MAIN* viewer = makeViewer(1, 2);
    viewer->Selected = true;
    change(2, 1).ActiveImage = true;
    viewer->RepaintTiles(0, true);
    // Makes sure the tile was painted before the deletion, so that the background afterwards means
    // it was emptied.
    ASSERT_NE(centre(viewer->FindTile(1)), QColor(10, 120, 200));

    // With no image left the whole viewport is reset: its series slot, the tile, the paint bitmap,
    // and the flag that has the scout redrawn.
    form->Viewports->DeleteActiveImage();
    EXPECT_EQ(viewer->SeriesSlot, NO_SERIES_SLOT);
    EXPECT_EQ(centre(viewer->FindTile(1)), QColor(10, 120, 200));
    EXPECT_TRUE(viewer->ScoutRedrawFlag);
    EXPECT_EQ(viewer->PaintBitmap, nullptr);
}

TEST_F(Viewports, DeleteActiveImageMakesTheNextOneActive)
{
    makeImages(2, 3);
    TFORM_MAIN* viewer = makeViewer(1, 2);
    viewer->Selected = true;
    viewer->UpdateScrollRange();
    // The active image is the last of three, so there is none after it and the activity must move
    // back to image 2.
    change(2, 3).ActiveImage = true;
    form->Viewports->DeleteActiveImage();
    EXPECT_EQ(viewer->SeriesSlot, 2);
    EXPECT_EQ(store.HasSerieBilder(2)->ImageCount, 2);
    EXPECT_TRUE(change(2, 2).ActiveImage);
    // With one tile, two remaining images need the scroll positions 0 and 1, so the maximum drops
    // to 1 with the image count.
    EXPECT_EQ(viewer->ScrollBar1->Max(), 1);

    // While the viewport loads, and without an active image, nothing happens.
    viewer->Loading = true;
    // The viewport still has an active image here, so Loading alone must stop the deletion.
    form->Viewports->DeleteActiveImage();
    EXPECT_EQ(store.HasSerieBilder(2)->ImageCount, 2);
    viewer->Loading = false;
    // The opposite case: loading is over but no image is active, so there is nothing to delete and
    // the count stays at 2.
    change(2, 2).ActiveImage = false;
    form->Viewports->DeleteActiveImage();
    EXPECT_EQ(store.HasSerieBilder(2)->ImageCount, 2);
}

TEST_F(Viewports, UnLoadSeriesReleasesTheSeriesAndItsCompanion)
{
    devodirtest::LogCapture log;
    makeImages(2, 4);
    // The companion sits in the slot after the series, here 3 after 2. No viewer shows it, so it
    // would stay loaded if releasing looked at viewers alone.
    loadSeries(3, 1);
    TFORM_MAIN* viewer = makeViewer(5, 2);
    viewer->Selected = true;
    viewer->UpdateScrollRange();
    form->Viewports->UnLoadSeries();
    EXPECT_FALSE(form->IsSeriesLoaded(2));
    EXPECT_FALSE(form->IsSeriesLoaded(3));
    EXPECT_EQ(viewer->SeriesSlot, NO_SERIES_SLOT);
    EXPECT_EQ(viewer->ScrollBar1->Max(), 0);
    // Two slots are released, but the deletion is logged once.
    EXPECT_EQ(log.count("ExecDeleteSeries"), 1u);
    // An empty selected viewport stays empty.
    form->Viewports->UnLoadSeries();
    EXPECT_EQ(viewer->SeriesSlot, NO_SERIES_SLOT);
}

// ---- what the services are handed --------------------------------------------------

// Emptying viewports walks the viewer table and reads the store of the
// context the form hands, not the program's: a viewer that only the handed
// table holds is emptied, and the series released are those the handed store
// holds (there the companion of series 2 is loaded as well; in the program's
// store it is not).
struct HandedClearCase {
    // Each case builds its own service from the handed context and records the callbacks in calls,
    // which are then compared in order.
    const char* name;
    std::function<void(ProgramContext& context, ViewerWindowGrid& grid, std::vector<std::string>& calls)> clear;
    std::vector<std::string> calls;
};

class HandedClear : public Viewports, public ::testing::WithParamInterface<HandedClearCase>
{
};

TEST_P(HandedClear, WalksTheHandedTableAndStore)
{
    // One monitor is enough to cover the first row of the handed table, where the viewer is put.
    ScopedGlobal<int32_t> monitors{MonitorCount, 1};
    makeImages(2, 2);
    TFORM_MAIN* viewer = makeViewer(1, 2);
    viewer->UpdateScrollRange();
    // Taken out of the program's table, so code that walks the global grid would miss this viewer
    // and leave its series slot set.
    ViewportGrid[0][0] = nullptr;
    ViewerTable handedTable{};
    handedTable[0][0] = viewer;
    TDataMan handedStore;
    // Series 2 and its companion 3 are loaded here, but only series 2 in the program's store. The
    // release calls therefore show which of the two stores was asked.
    for (int32_t slot : {2, 3}) {
        handedStore.AllocSeries(slot, 1);
        handedStore.GetSerieBilder(slot)->ImageCount = 1;
    }
    ProgramContext context(handedTable);
    context.Store = &handedStore;
    std::vector<std::string> calls;

    GetParam().clear(context, *form->ViewerGrid, calls);
    EXPECT_EQ(viewer->SeriesSlot, NO_SERIES_SLOT);
    EXPECT_EQ(viewer->ScrollBar1->Max(), 0);
    // An exact comparison, so an unexpected callback fails as well as a missing or misplaced one.
    EXPECT_EQ(calls, GetParam().calls);
    EXPECT_TRUE(store.IsSeriesLoaded(2)) << "the program's store is not touched";
}

INSTANTIATE_TEST_SUITE_P(
    Clearing, HandedClear,
    ::testing::Values(
        HandedClearCase{"AllViewports",
                        [](ProgramContext& context, ViewerWindowGrid& grid, std::vector<std::string>& calls) {
                            // All four callbacks record themselves, although two are expected.
                            // Emptying all viewports must leave the releasing to
                            // ReleaseUnprintedSeries and must not call ReleaseSeries or
                            // RemoveLoadedImage itself.
                            ViewportServices services(
                                context, grid,
                                ViewportServiceCalls{
                                    .ForgetMammographyStudy = [&] { calls.push_back("ForgetMammographyStudy"); },
                                    .ReleaseUnprintedSeries = [&] { calls.push_back("ReleaseUnprintedSeries"); },
                                    .RemoveLoadedImage = [&](int32_t,
                                                             int32_t) { calls.push_back("RemoveLoadedImage"); },
                                    .ReleaseSeries = [&](int32_t) { calls.push_back("ReleaseSeries"); }});
                            services.ClearAllViewports();
                        },
                        {"ForgetMammographyStudy", "ReleaseUnprintedSeries"}},
        HandedClearCase{"OneMonitor",
                        [](ProgramContext& context, ViewerWindowGrid& grid, std::vector<std::string>& calls) {
                            MonitorLayoutEngines engines(context, grid, [&](int32_t slot) {
                                calls.push_back("ReleaseSeries(" + std::to_string(slot) + ")");
                            });
                            // Monitors count from 0 here. The callback runs once for the series
                            // and once for its companion, in that order, since the handed store
                            // has both loaded.
                            engines.ClearMonitorViewports(0);
                        },
                        {"ReleaseSeries(2)", "ReleaseSeries(3)"}}),
    [](const ::testing::TestParamInfo<HandedClearCase>& info) { return std::string(info.param.name); });

// ---- what the INFO log tells ------------------------------------------------------

// One INFO line per thing done in the viewports, naming it.
struct ViewportLogCase {
    const char* name;
    std::function<void(TNEWDATAFORM&)> action;
    const char* line;
};

class ViewportLog : public Viewports, public ::testing::WithParamInterface<ViewportLogCase>
{
};

TEST_P(ViewportLog, OneInfoLineNamesWhatWasDone)
{
    makeImages(2, 3);
    TFORM_MAIN* viewer = makeViewer(1, 2);
    viewer->Selected = true;
    viewer->UpdateScrollRange();
    change(2, 2).ActiveImage = true;
    // The log names the series as the user knows it, not by its slot.
    DataMan->GetSerieBilder(2)->SeriesNumber = 4;
    // Number 4 differs from slot 2 on purpose: a line that printed the slot instead of the series
    // number would not match.
    DataMan->GetSerieBilder(2)->SeriesDescription = "Lunge";
    // Created after the set-up, so lines written while loading the series and building the viewer
    // are not counted.
    devodirtest::LogCapture log(QV_LOG_INFO);
    GetParam().action(*form);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(log.count(GetParam().line), 1u) << log.text();
    for (const std::string& line : lines)
        EXPECT_NE(line.find_first_not_of(" \t"), std::string::npos) << "an empty line in\n" << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ViewportLog,
    ::testing::Values(
        ViewportLogCase{"DeletedImage", [](TNEWDATAFORM& f) { f.Viewports->DeleteActiveImage(); },
                        "Image 2 of series 4 \"Lunge\" deleted from the viewer"},
        ViewportLogCase{"EmptiedViewports", [](TNEWDATAFORM& f) { f.Viewports->ClearAllViewports(); },
                        "Viewports emptied"},
        ViewportLogCase{"RemovedSeries", [](TNEWDATAFORM& f) { f.Viewports->UnLoadSeries(); },
                        "The series 4 \"Lunge\" removed from its viewport"},
        // The layout itself is the monitor windows' tests' business: here no
        // monitor takes it.
        ViewportLogCase{"Layout",
                        [](TNEWDATAFORM& f) {
                            ScopedGlobal<int32_t> none{MonitorCount, 0};
                            // The -1 in place of a monitor index addresses all monitors, as the
                            // expected line says. With the monitor count at 0 for this call, what
                            // remains to be checked is the log line.
                            f.SetLayoutOnMonitors(4, -1);
                        },
                        "Layout 4 set on every monitor"}),
    [](const ::testing::TestParamInfo<ViewportLogCase>& info) { return std::string(info.param.name); });

// ---- menu band and side panels ---------------------------------------------------

TEST_F(DriverWithForm, TopEdgeSlidesTheMenuBandInAndHideTopFormsHidesIt)
{
    ScopedGlobal<bool> hide(HideTopMenu, true);
    ScopedGlobal<bool> slide(TopMenuSlideIn, true);
    // The frame is declared before the scoped globals and the bar, so it is destroyed after them:
    // the global slots are restored first, and the bar on the stack leaves its parent before the
    // frame deletes its children.
    auto monitorFrame = std::make_unique<TMonitorFormular>(nullptr);
    monitorFrame->resize(800, 600);
    auto* band =
        new TNEWTOPFORM_R(monitorFrame.get(), MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
    band->MonitorIndex = 1;
    // The band is 40 high and starts at -40, so it lies just above the visible area; sliding in
    // means moving it to 0.
    band->setGeometry(0, -40, 800, 40);
    band->hide();
    ScopedGlobal<TMonitorFormular*> frameSlot(MonitorFrames[1], monitorFrame.get());
    ScopedGlobal<TNEWTOPFORM_R*> bandSlot(MenuBands[1], band);
    EdgeBar bar(monitorFrame.get(), QColor(Qt::gray));
    // The sender's tag picks the monitor, so it has to match index 1, under which the frame and
    // the band are entered above.
    bar.Tag = 1;

    form->Bands->TopBottomMove(&bar);
    // Uses isHidden and not isVisible, because the frame itself is never shown and Qt reports
    // children of an unshown parent as not visible.
    EXPECT_FALSE(band->isHidden());
    EXPECT_EQ(band->y(), 0);
    form->Bands->HideTopForms();
    EXPECT_TRUE(band->isHidden());

    // The band itself as the sender; and nothing while sliding is off.
    form->Bands->TopBottomMove(band);
    EXPECT_FALSE(band->isHidden());
    band->hide();
    // Assigned directly; the scoped global above restores the earlier value when the test ends.
    TopMenuSlideIn = false;
    form->Bands->TopBottomMove(&bar);
    EXPECT_TRUE(band->isHidden());
}

TEST_F(DriverWithForm, TheLeftEdgeBringsTheAutoHiddenSidePanelBesideANarrowedBand)
{
    ScopedGlobal<bool> autoHide(SidePanelAutoHide, true);
    auto monitorFrame = std::make_unique<TMonitorFormular>(nullptr);
    monitorFrame->resize(1000, 700);
    auto* panel = new TNEWPANELFORM(monitorFrame.get(), 1);
    // With Qt::Widget the panel becomes a child inside the frame and not a window of its own, so
    // its position is relative to the frame and it takes part in the stacking checked below.
    panel->setParent(monitorFrame.get(), Qt::Widget);
    panel->setGeometry(1, 0, 249, 700);
    panel->Hide();
    auto* band =
        new TNEWTOPFORM_R(monitorFrame.get(), MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
    band->setParent(monitorFrame.get(), Qt::Widget);
    band->setGeometry(0, 0, 1000, 40);
    // Created last, so it lies above the panel and covers the whole frame until the panel is
    // raised.
    auto* viewerOnTop = new QWidget(monitorFrame.get());
    viewerOnTop->setGeometry(0, 0, 1000, 700);
    ScopedGlobal<TMonitorFormular*> frameSlot(MonitorFrames[1], monitorFrame.get());
    ScopedGlobal<TNEWTOPFORM_R*> bandSlot(MenuBands[1], band);
    ScopedGlobal<TNEWPANELFORM*> panelSlot(SidePanels[1], panel);
    EdgeBar bar(monitorFrame.get(), QColor(Qt::black));
    bar.Tag = 1;

    form->Bands->ShowSidePanelAtEdge(&bar);
    EXPECT_FALSE(panel->isHidden());
    // In front of the viewers that share its frame.
    const QObjectList& stacking = monitorFrame->children();
    // Qt draws later siblings over earlier ones, and raising a widget moves it to the end of its
    // parent's child list, so the index shows what lies in front.
    EXPECT_GT(stacking.indexOf(panel), stacking.indexOf(viewerOnTop));
    // The panel covers x from 1 with a width of 249, so it ends at 250. The band starts there and
    // keeps the remaining 1000 - 250 = 750.
    EXPECT_EQ(band->geometry(), QRect(250, 0, 750, 40));

    form->Bands->HideSidePanels();
    EXPECT_TRUE(panel->isHidden());
    // Hiding the panel must give the band its full width back, or a gap would remain at the left.
    EXPECT_EQ(band->geometry(), QRect(0, 0, 1000, 40));

    // A panel that stays (disc mode) is not the edge's business.
    SidePanelAutoHide = false;
    form->Bands->ShowSidePanelAtEdge(&bar);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(band->geometry(), QRect(0, 0, 1000, 40));
}

TEST_F(DriverWithForm, ViewerSeriesSlotsListTheShowingWindowsInMonitorAndWindowOrder)
{
    auto savedGrid = ViewportGrid;
    // Empties the whole table so that the windows placed below are the ones the lists can contain.
    for (auto& row : ViewportGrid)
        row.fill(nullptr);
    // Puts a window with a given slot and visibility at a chosen place in the table, whatever its
    // number as a viewer.
    auto place = [&](size_t monitor, size_t index, int32_t slot, bool shown) {
        auto* window = makeViewer(1, slot, 100, 100, index);
        window->SeriesSlot = slot;
        window->setVisible(shown);
        ViewportGrid[monitor][index] = window;
    };
    // The windows are placed out of order on purpose, so the order of the result must come from
    // walking the table and not from when they were created.
    place(1, 0, 7, true);
    place(0, 3, 2, true);
    place(0, 1, 5, false);
    place(0, 0, NO_SERIES_SLOT, true);
    place(0, 2, 4, true);

    // Monitor 0 gives 5, 4 and 2 from windows 1, 2 and 3, and monitor 1 adds 7. Window 0 has no
    // series and is left out. The hidden window with series 5 counts as long as the second
    // argument is false.
    EXPECT_EQ(::ViewerSeriesSlots(ViewportGrid, false), (std::vector<int32_t>{5, 4, 2, 7}));
    EXPECT_EQ(::ViewerSeriesSlots(ViewportGrid, true), (std::vector<int32_t>{4, 2, 7}));
    ViewportGrid = savedGrid;
}

} // namespace

// Showing a study's hanging sets on the monitors: which set goes to which
// monitor and how the index moves on, the placed series and their Options
// (synchronisation, inversion, orientation), the active viewport, and the
// overlay and cursor on every way out. Series placements are noted at the
// series opener unless a case needs the series really loaded.

#include "../../shell/test/loading/ItemOpenTestSupport.h"
#include "SeriesPager.h"
#include "../../viewer/test/ViewerTestSupport.h"
#include "HangingTestSupport.h"

#include "QVException.h"
#include "StoredOrientation.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using itemopentest::ItemOpenForm;

// A hand-made hanging set: layout code, and per viewport from 1 the tile
// layout, the placed child (-1: none) and the Options.
struct SetViewport
{
    int32_t child = -1;
    int32_t options = 0;
    int32_t tiles = 1;
};

IQVDataset* HangingSet(int32_t code, const std::vector<SetViewport>& viewports)
{
    auto* set = new QVDicomDataset();
    hangingtest::put(*set, MonitorLayoutTag(1), code);
    for (size_t m = 0; m < viewports.size(); ++m) {
        const auto viewport = static_cast<int32_t>(m + 1);
        hangingtest::put(*set, TileLayoutTag(1, viewport), viewports[m].tiles);
        hangingtest::put(*set, ViewportOptionsTag(1, viewport), viewports[m].options);
        if (viewports[m].child >= 0)
            hangingtest::put(*set, PlacedSeriesTag(viewport), viewports[m].child);
    }
    return set;
}

class HangingApply : public ItemOpenForm
{
protected:
    HangingApply()
    {
        hangingtest::application();
        makeMonitors(2);
        patient = addPatient();
        study = addLocalStudy(patient, "CT");
    }

    // Placements noted at the series opener instead of loading.
    void notePlacements()
    {
        form->OpenCalls.ImageLoadHandlerSeries = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool) {
            placed.push_back({item, viewer});
        };
    }

    void sets(const std::vector<IQVDataset*>& list)
    {
        for (IQVDataset* set : list)
            dataOf(study)->HangingDatasets.push_back(set);
    }

    int32_t count(const std::string& text) const
    {
        return static_cast<int32_t>(std::count(calls.begin(), calls.end(), text));
    }

    SerieBilder* shownSeries(int32_t monitor, int32_t j) { return store.HasSerieBilder(V(monitor, j)->SeriesSlot); }

    // Orientation values of image i of the series a viewer shows.
    std::vector<int16_t> orientation(TFORM_MAIN* viewer, int32_t image)
    {
        const DataChange* change = store.GetDataChange(viewer->SeriesSlot, image);
        return std::vector<int16_t>(change->Orientation + 1, change->Orientation + 9);
    }

    TElTreeItem* patient = nullptr;
    TElTreeItem* study = nullptr;
    std::vector<std::pair<TElTreeItem*, TFORM_MAIN*>> placed;
};

TEST_F(HangingApply, FourSetsOnTwoMonitorsShowTwoPerCallUntilTheListEnds)
{
    notePlacements();
    std::vector<TElTreeItem*> series;
    for (int32_t k = 0; k < 4; ++k)
        series.push_back(addCtSeries(study, 1));
    sets({HangingSet(0, {{0}}), HangingSet(1, {{-1}, {1}}), HangingSet(0, {{2}}), HangingSet(0, {{3}})});
    devodirtest::LogCapture log(QV_LOG_INFO);

    form->ImageLoadHandlerHanging(study, nullptr, false);
    EXPECT_EQ(placed, (std::vector<std::pair<TElTreeItem*, TFORM_MAIN*>>{{series[0], V(0, 0)}, {series[1], V(1, 1)}}));
    EXPECT_EQ(dataOf(study)->NextHanging, 2);
    EXPECT_EQ(MonitorFrames[1]->Tag, 1);
    placed.clear();
    form->ImageLoadHandlerHanging(study, nullptr, false);
    EXPECT_EQ(placed, (std::vector<std::pair<TElTreeItem*, TFORM_MAIN*>>{{series[2], V(0, 0)}, {series[3], V(1, 0)}}));
    EXPECT_EQ(dataOf(study)->NextHanging, 4);
    placed.clear();
    form->ImageLoadHandlerHanging(study, nullptr, false);
    EXPECT_TRUE(placed.empty());
    EXPECT_EQ(dataOf(study)->NextHanging, 4);

    EXPECT_EQ(log.count("ImageLoadHandler hanging called"), 3u);
    EXPECT_EQ(log.count("ImageLoadHandler hanging monitor called"), 4u);
    EXPECT_EQ(count("ShowOnMonitor -1"), 3);
    EXPECT_EQ(count("Hide"), 3);
    EXPECT_EQ(count("Cursor busy"), 3);
    EXPECT_EQ(count("Cursor reset"), 3);
    EXPECT_EQ(count("ReportShownStudyToServer"), 3);
    EXPECT_EQ(count("RepaintActivePage"), 3);
}

TEST_F(HangingApply, AViewerOfOneMonitorTakesTheNextSetThereOnly)
{
    notePlacements();
    TElTreeItem* first = addCtSeries(study, 1);
    TElTreeItem* second = addCtSeries(study, 1);
    sets({HangingSet(1, {{0}, {1}}), HangingSet(0, {{1}})});
    form->ImageLoadHandlerHanging(study, V(1, 0), false);
    EXPECT_EQ(placed, (std::vector<std::pair<TElTreeItem*, TFORM_MAIN*>>{{first, V(1, 0)}, {second, V(1, 1)}}));
    EXPECT_EQ(dataOf(study)->NextHanging, 1);
    EXPECT_EQ(MonitorFrames[1]->Tag, 1);
    EXPECT_NE(MonitorFrames[0]->Tag, 1);
}

TEST_F(HangingApply, PlacedSeriesAreLoadedWithTheirOptionsAndTheLastOneSelected)
{
    TElTreeItem* turned = addCtSeries(study, 3, "Turned");
    TElTreeItem* synced = addCtSeries(study, 2, "Synced");
    addCtSeries(study, 2, "Plain");
    sets({HangingSet(1, {{0, 34}, {1, 1}}), HangingSet(0, {{2, 0}})});
    form->ImageLoadHandlerHanging(study, nullptr, false);

    ASSERT_EQ(shownItem(0, 0), turned);
    ASSERT_EQ(shownItem(0, 1), synced);
    ASSERT_EQ(shownItem(1, 0), study->Child(2));
    // 34: inverted and turned by +90 degrees, every image alike.
    SerieBilder* first = shownSeries(0, 0);
    EXPECT_FALSE(first->SyncScroll);
    for (int32_t image = 1; image <= 3; ++image) {
        EXPECT_TRUE(store.GetDataChange(V(0, 0)->SeriesSlot, image)->Inverted) << image;
        EXPECT_EQ(orientation(V(0, 0), image), (std::vector<int16_t>{7, 8, 1, 2, 3, 4, 5, 6})) << image;
    }
    EXPECT_TRUE(shownSeries(0, 1)->SyncScroll);
    EXPECT_FALSE(store.GetDataChange(V(0, 1)->SeriesSlot, 1)->Inverted);
    EXPECT_FALSE(shownSeries(1, 0)->SyncScroll);
    // The last viewport loaded (monitor 1's) is the active one, image 1.
    EXPECT_EQ(LastActiveSeries, V(1, 0)->SeriesSlot);
    EXPECT_EQ(LastActiveImage, 1);
    EXPECT_TRUE(store.GetDataChange(V(1, 0)->SeriesSlot, 1)->ActiveImage);
}

TEST_F(HangingApply, OptionsSavedFromAnImageHangItInTheSameState)
{
    addCtSeries(study, 2);
    sets({HangingSet(0, {{0}})});
    form->ImageLoadHandlerHanging(study, nullptr, false);
    TFORM_MAIN* viewer = V(0, 0);
    ASSERT_NE(viewer->SeriesSlot, NO_SERIES_SLOT);
    // Image 1 in its file's orientation, image 2 otherwise.
    auto unturned = [&] {
        for (int32_t image = 1; image <= 2; ++image) {
            DataChange* change = store.GetDataChange(viewer->SeriesSlot, image);
            for (int16_t i = 1; i <= 8; ++i)
                change->Orientation[i] = static_cast<int16_t>(image == 1 ? i : 9 - i);
        }
    };
    // The Options the save form writes for each state of image 1.
    const std::pair<int32_t, OrientationState> cases[] = {
        {0, OrientationState::FileOrientation}, {12, OrientationState::FlipTurn27000},
        {2, OrientationState::Turn9000},        {16, OrientationState::Flip},
        {24, OrientationState::FlipReverse},    {10, OrientationState::FlipTurn9000},
        {4, OrientationState::Turn27000},       {8, OrientationState::Reverse},
    };
    for (const auto& [options, state] : cases) {
        SCOPED_TRACE(options);
        unturned();
        form->ApplyViewportOptions(viewer, options);
        OrientationValues values{};
        const DataChange* first = store.GetDataChange(viewer->SeriesSlot, 1);
        for (int i = 0; i < 9; ++i)
            values[i] = first->Orientation[i];
        EXPECT_EQ(OrientationStateOf(values), state);
        // Any change gives every image image 1's values.
        if (options != 0) {
            EXPECT_EQ(orientation(viewer, 2), orientation(viewer, 1));
        }
    }
    // +90 and -90: back where image 1 started, on every image.
    unturned();
    form->ApplyViewportOptions(viewer, 6);
    EXPECT_EQ(orientation(viewer, 1), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(orientation(viewer, 2), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(HangingApply, IndexesThatNameAReportOrNoChildLeaveTheirViewportEmpty)
{
    TElTreeItem* report = tree.Items().AddChild(study, "Befund");
    newRecord(report, newRow(), false)->SetReport(1);
    addCtSeries(study, 1);
    ASSERT_EQ(study->Child(0), report);
    sets({HangingSet(3, {{0, 32}, {40}, {1}})});
    form->ImageLoadHandlerHanging(study, nullptr, false);
    EXPECT_EQ(V(0, 0)->SeriesSlot, NO_SERIES_SLOT);
    EXPECT_EQ(V(0, 1)->SeriesSlot, NO_SERIES_SLOT);
    EXPECT_EQ(shownItem(0, 2), study->Child(1));
}

TEST_F(HangingApply, AFailingSeriesLoadStillHidesTheOverlayAndResetsTheCursor)
{
    addCtSeries(study, 1);
    sets({HangingSet(0, {{0}})});
    form->OpenCalls.ImageLoadHandlerSeries = [](TElTreeItem*, TFORM_MAIN*, bool) {
        throw std::runtime_error("no series");
    };
    EXPECT_THROW(form->ImageLoadHandlerHanging(study, nullptr, false), std::runtime_error);
    EXPECT_EQ(count("Hide"), 1);
    EXPECT_EQ(calls.back(), "Hide");
    EXPECT_EQ(count("Cursor reset"), 1);
}

} // namespace

namespace {

// A stored protocol of two monitors with the series rules of their
// viewports.
std::unique_ptr<QVDicomDataset> TwoMonitorProtocol(int32_t code1, const std::vector<std::string>& rules1,
                                                   int32_t code2, const std::vector<std::string>& rules2)
{
    auto record = hangingtest::LayoutRecord(code1, rules1, code2, rules2);
    for (size_t m = 0; m < rules1.size(); ++m)
        hangingtest::put(*record, TileLayoutTag(1, static_cast<int32_t>(m + 1)), 1);
    for (size_t m = 0; m < rules2.size(); ++m)
        hangingtest::put(*record, TileLayoutTag(2, static_cast<int32_t>(m + 1)), 1);
    return record;
}

class HangingStudyPath : public HangingApply
{
protected:
    HangingStudyPath() : savedHangings(Hangings)
    {
        saved.keep(HangingSeriesDescriptionCaseInsensitive);
        HangingSeriesDescriptionCaseInsensitive = true;
        Hangings = &manager;
        for (const char* caption : {"A", "B", "C", "D"}) {
            TElTreeItem* item = addCtSeries(study, 1, caption);
            dataOf(item)->SetSeriesDescription(caption);
            series.push_back(item);
        }
        // The real hanging road, with the protocols the server would give.
        ItemOpenCalls& c = form->OpenCalls;
        c.ResetHangingSets = nullptr;
        c.ApplyHangingProtocols = nullptr;
        c.ImageLoadHandlerHanging = nullptr;
        c.ReadStudyHangings = [this](TElTreeItem*) {
            manager.ClearLayoutPages();
            manager.AddLayoutPage(TwoMonitorProtocol(1, {"A", "B"}, 0, {"C"}));
            manager.AddLayoutPage(TwoMonitorProtocol(0, {"D"}, 1, {"B", "A"}));
            return true;
        };
        form->Paging->FindSeriesItemCall = [this](int32_t slot) -> TElTreeItem* {
            const SerieBilder* record = store.HasSerieBilder(slot);
            return record != nullptr ? record->TreeItem : nullptr;
        };
    }
    ~HangingStudyPath() override { Hangings = savedHangings; }

    // The series shown in viewports 1 and 2 of monitors 0 and 1.
    std::vector<TElTreeItem*> screens()
    {
        return {shownItem(0, 0), shownItem(0, 1), shownItem(1, 0), shownItem(1, 1)};
    }

    THangings manager{nullptr, form->Context.Viewers};
    THangings* savedHangings;
    std::vector<TElTreeItem*> series;
};

TEST_F(HangingStudyPath, OpeningAStudyShowsItsFirstProtocolAndPagingStepsThroughTheRest)
{
    form->ImageLoadHandler(study, nullptr, true);
    const std::vector<TElTreeItem*> first{series[0], series[1], series[2], nullptr};
    const std::vector<TElTreeItem*> second{series[3], nullptr, series[1], series[0]};
    EXPECT_EQ(screens(), first);
    form->Paging->ShowNextSeriesPage(V(0, 0));
    EXPECT_EQ(screens(), second);
    form->Paging->ShowPreviousSeriesPage(V(0, 0));
    EXPECT_EQ(screens(), first);
}

TEST_F(HangingStudyPath, AFailingLoadWhilePagingIsLoggedAndThePagingEnds)
{
    form->ImageLoadHandler(study, nullptr, true);
    ASSERT_EQ(screens()[0], series[0]);
    form->OpenCalls.ImageLoadHandlerSeries = [](TElTreeItem*, TFORM_MAIN*, bool) {
        throw QVException("Serie nicht lesbar", __FILE__, __LINE__);
    };
    calls.clear();
    devodirtest::LogCapture log;
    form->Paging->ShowNextSeriesPage(V(0, 0));
    EXPECT_EQ(log.count("ImageLoadHandler qv exception: "), 1u);
    EXPECT_EQ(count("Hide"), 1);
    EXPECT_EQ(count("Cursor reset"), 1);
    EXPECT_FALSE(ItemOpening);
    EXPECT_EQ(dataOf(study)->NextHanging, 3);
}

TEST_F(HangingStudyPath, ControlHeldOrHangingOffLaysTheStudyOutWithoutProtocols)
{
    struct Case
    {
        const char* name;
        uint16_t control;
        bool enabled;
    };
    for (const Case& c : {Case{"Control held", 0x8000, true}, Case{"hanging off", 0, false}}) {
        SCOPED_TRACE(c.name);
        controlKey = c.control;
        HangingEnabled = c.enabled;
        form->ImageLoadHandler(study, nullptr, true);
        // 2 x 2 on monitor 0 in tree order.
        EXPECT_EQ((std::vector<TElTreeItem*>{shownItem(0, 0), shownItem(0, 1), shownItem(0, 2), shownItem(0, 3)}),
                  series);
        EXPECT_TRUE(dataOf(study)->HangingDatasets.empty());
    }
}

} // namespace

namespace {

TEST_F(HangingApply, LayoutNineFillsTwoRowsOfFourAndLaysTheNinthViewportOutHidden)
{
    notePlacements();
    std::vector<SetViewport> viewports;
    for (int32_t k = 0; k < 8; ++k) {
        addCtSeries(study, 1);
        viewports.push_back({k, 0, 2});
    }
    viewports.push_back({-1, 0, 3});
    sets({HangingSet(9, viewports)});
    form->ImageLoadHandlerHanging(study, V(0, 0), false);
    ASSERT_EQ(placed.size(), 8u);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(placed[static_cast<size_t>(k)], std::make_pair(study->Child(k), V(0, k))) << k;
        EXPECT_EQ(V(0, k)->TileLayoutCode, 2) << k;
    }
    EXPECT_EQ(Shown(0), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(V(0, 0)->y(), V(0, 3)->y());
    EXPECT_GT(V(0, 4)->y(), V(0, 3)->y());
    EXPECT_EQ(V(0, 8)->TileLayoutCode, 3);
}

TEST_F(HangingApply, OptionsWithoutSynchronisationLeaveTheNextSeriesOfAViewportUnsynced)
{
    addCtSeries(study, 1);
    addCtSeries(study, 1);
    sets({HangingSet(0, {{0, 1}}), HangingSet(0, {{1, 0}})});
    form->ImageLoadHandlerHanging(study, V(0, 0), false);
    ASSERT_EQ(shownItem(0, 0), study->Child(0));
    EXPECT_TRUE(shownSeries(0, 0)->SyncScroll);
    form->ImageLoadHandlerHanging(study, V(0, 0), false);
    ASSERT_EQ(shownItem(0, 0), study->Child(1));
    EXPECT_FALSE(shownSeries(0, 0)->SyncScroll);
}

} // namespace

namespace {

constexpr const char* TwoMonitorsShotVariable = "DEVODIR_HANGING_TWO_MONITORS_SHOT";

// Where a viewer's picture has its bright pixels, as the share of them in
// its right half and in its top half (0 to 1); its share of bright pixels.
struct Brightness
{
    double right = 0;
    double top = 0;
    double bright = 0;
};

Brightness BrightnessOf(const QImage& picture)
{
    int64_t bright = 0, right = 0, top = 0;
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) > 60) {
                ++bright;
                right += x >= picture.width() / 2 ? 1 : 0;
                top += y < picture.height() / 2 ? 1 : 0;
            }
    Brightness b;
    if (bright > 0) {
        b.right = static_cast<double>(right) / static_cast<double>(bright);
        b.top = static_cast<double>(top) / static_cast<double>(bright);
    }
    b.bright = static_cast<double>(bright) / static_cast<double>(std::max(1, picture.width() * picture.height()));
    return b;
}

class HangingTwoMonitorsShotChild : public HangingApply
{
};

TEST_F(HangingTwoMonitorsShotChild, DISABLED_ATurnedAndAnInvertedViewportBesideAPlainMonitor)
{
    const char* out = std::getenv(TwoMonitorsShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of HangingTwoMonitorsShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    // Two full-HD monitors side by side.
    FreeMonitors();
    makeMonitors(2, 1920, 1080);
    for (int32_t k = 0; k < 4; ++k)
        addCtSeries(study, 2);
    sets({HangingSet(3, {{0, 2}, {1, 32}, {2, 0}, {-1}}), HangingSet(1, {{3, 0}, {-1}})});
    form->ImageLoadHandlerHanging(study, nullptr, false);
    // The messages sent to the window thread are served as the two monitors'
    // frames come on the screen.
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen([] {
        ServeSentMessages();
        return true;
    }));
    // The marker block of the turned viewport at the top right, of the
    // plain ones at the top left; the inverted one mostly bright.
    const Brightness turned = BrightnessOf(V(0, 0)->grab().toImage());
    const Brightness inverted = BrightnessOf(V(0, 1)->grab().toImage());
    const Brightness plain = BrightnessOf(V(0, 2)->grab().toImage());
    EXPECT_GT(turned.right, 0.6);
    EXPECT_GT(turned.top, 0.6);
    EXPECT_LT(plain.right, 0.4);
    EXPECT_GT(plain.top, 0.6);
    EXPECT_GT(inverted.bright, 0.4);
    EXPECT_LT(plain.bright, 0.2);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;
}

TEST(HangingTwoMonitorsShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run = viewertest::runShotChild(
        TwoMonitorsShotVariable, "hanging-two-monitors.png", "HangingTwoMonitorsShotChild.*", "3840x1080");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    EXPECT_EQ(picture.size(), QSize(3840, 1080));
}

} // namespace

// Cine playback: the steps over images and frames driven directly, the
// pacing with injected elapsed times, the interval from the images, the
// form's buttons, and real playback threads stopped by Stop, by unloading
// the series and by a failing step.

#include "DevodirTestSupport.h"
#include "MonitorLayoutEngines.h"
#include "LayoutTestSupport.h"
#include "../../ui/test/FormLayoutCheck.h"

#include "CinePlayback.h"
#include "GlobalMemory.h"
#include "TCineForm.h"
#include "TImage.h"
#include "VclControls.h"
#include "WinGuiThread.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

using layouttest::LayoutFixture;
using layouttest::Record;
using viewertest::ScopedGlobal;

namespace {

// The element texts the fake imaging library answers, by (group, element).
std::map<std::pair<uint16_t, uint16_t>, std::string>& elementTexts()
{
    static std::map<std::pair<uint16_t, uint16_t>, std::string> texts;
    return texts;
}

int16_t fakeGetDOString(HGLOBAL, uint16_t group, uint16_t element, char* buffer, int32_t maxLength)
{
    const auto found = elementTexts().find({group, element});
    if (found == elementTexts().end())
        return -1;
    const std::string& text = found->second;
    const size_t n = std::min(text.size(), static_cast<size_t>(maxLength));
    text.copy(buffer, n);
    buffer[n] = '\0';
    return 0;
}

size_t threadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

class CinePlaybackTest : public LayoutFixture
{
protected:
    CinePlaybackTest() : LayoutFixture(viewertest::FixtureContext::Own) {}

    void SetUp() override
    {
        SetMonitors({Record(0, 0, 0, 1920, 1080)});
        MakeMonitors();
        form->Layouts->SetMonitorLayout(0, 3);
        cine = std::make_unique<TCineForm>(nullptr, 0);
        elementTexts().clear();
    }
    void TearDown() override
    {
        for (int32_t j = 0; j < 16; ++j)
            V(0, j)->StopCine();
        cine.reset();
        elementTexts().clear();
    }

    // Viewer 0 shows n images in the tile layout, scrolled to the position.
    TFORM_MAIN* Playing(int32_t n, int32_t tileCode = 1, int32_t position = 0)
    {
        LoadSeries(Slot, n);
        TFORM_MAIN* viewer = V(0, 0);
        viewer->SeriesSlot = Slot;
        viewer->TileLayoutCode = tileCode;
        viewer->LayoutTiles(tileCode);
        viewer->UpdateScrollRange();
        viewer->ScrollBar1->SetPosition(position);
        viewer->CineRepaintCall = [this, viewer] { shown.push_back(viewer->TileImageIndex(viewer->PAN_TEMP_1)); };
        return viewer;
    }

    // Steps the playback k times and gives what was shown.
    std::vector<int32_t> Steps(TFORM_MAIN* viewer, CineStepState& state, int32_t k)
    {
        shown.clear();
        viewer->CineRunning = true;
        for (int32_t i = 0; i < k; ++i)
            EXPECT_TRUE(viewer->CineStep(state)) << i;
        return shown;
    }

    // Serves the hand-offs of the threads until the condition holds (at most
    // a generous while, so that a fault fails instead of hanging).
    template <class Condition>
    bool ServeUntil(Condition condition)
    {
        const auto limit = std::chrono::steady_clock::now() + devodirtest::WaitBound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            ServeSentMessages();
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static constexpr int32_t Slot = 6;
    std::unique_ptr<TCineForm> cine;
    std::vector<int32_t> shown;
};

} // namespace

TEST_F(CinePlaybackTest, ImagesStepForwardOrTurnBackAtTheEnd)
{
    TFORM_MAIN* viewer = Playing(5, 1, 2);
    CineStepState state = viewer->MakeCineState(cine.get(), false);
    EXPECT_EQ(state.Image, 3);
    EXPECT_EQ(Steps(viewer, state, 4), (std::vector<int32_t>{4, 5, 1, 2}));

    viewer->ScrollBar1->SetPosition(2);
    cine->cbRunBackward->setChecked(true);
    state = viewer->MakeCineState(cine.get(), false);
    EXPECT_EQ(Steps(viewer, state, 7), (std::vector<int32_t>{4, 5, 4, 3, 2, 1, 2}));
    EXPECT_TRUE(viewer->CineRunning);
    // Each step paints in the quality the form asks for.
    EXPECT_TRUE(viewer->Smooth);
    cine->cbSmooth->setChecked(false);
    Steps(viewer, state, 1);
    EXPECT_FALSE(viewer->Smooth);
}

TEST_F(CinePlaybackTest, FramesOfOneImageStepForwardOrTurnBack)
{
    struct Case {
        bool backward;
        std::vector<int32_t> frames;
    };
    const Case cases[] = {
        {false, {1, 2, 3, 0, 1}},
        {true, {1, 2, 3, 2, 1, 0, 1}},
    };
    TFORM_MAIN* viewer = Playing(3);
    DataChange* change = store.GetDataChange(Slot, 1);
    change->FrameCount = 4;
    for (const Case& c : cases) {
        change->CurrentFrame = 0;
        cine->cbRunBackward->setChecked(c.backward);
        CineStepState state = viewer->MakeCineState(cine.get(), true);
        std::vector<int32_t> frames;
        viewer->CineRunning = true;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            ASSERT_TRUE(viewer->CineStep(state));
            frames.push_back(change->CurrentFrame);
        }
        EXPECT_EQ(frames, c.frames) << c.backward;
        // The bar stays where it is.
        EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
    }
}

TEST_F(CinePlaybackTest, ASingleImageOrFramePlaysOneStepAndStops)
{
    for (bool frames : {false, true}) {
        TFORM_MAIN* viewer = Playing(1);
        CineStepState state = viewer->MakeCineState(cine.get(), frames);
        shown.clear();
        viewer->CineRunning = true;
        EXPECT_TRUE(viewer->CineStep(state)) << frames;
        EXPECT_FALSE(viewer->CineRunning) << frames;
        EXPECT_EQ(shown.size(), 1u) << frames;
        // A stopped playback takes no further step.
        EXPECT_FALSE(viewer->CineStep(state)) << frames;
        EXPECT_EQ(shown.size(), 1u) << frames;
    }
}

TEST_F(CinePlaybackTest, WithTwoColumnsTheBarStopsWhileTheCounterRunsOn)
{
    TFORM_MAIN* viewer = Playing(5, 2);
    ASSERT_EQ(viewer->TileCols(), 2);
    ASSERT_EQ(viewer->ScrollBar1->Max(), 2);
    CineStepState state = viewer->MakeCineState(cine.get(), false);
    viewer->CineRunning = true;
    std::vector<std::pair<int32_t, int32_t>> steps;
    for (int32_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(viewer->CineStep(state));
        steps.emplace_back(state.Image, viewer->ScrollBar1->Position());
    }
    const std::vector<std::pair<int32_t, int32_t>> expected{{2, 1}, {3, 2}, {4, 2}, {5, 2}, {1, 0}, {2, 1}};
    EXPECT_EQ(steps, expected);
}

TEST_F(CinePlaybackTest, AGoneSeriesOrAFailingStepEndsThePlaybackWithTheFlagClear)
{
    TFORM_MAIN* viewer = Playing(5);
    CineStepState state = viewer->MakeCineState(cine.get(), false);
    viewer->CineRepaintCall = [] { throw std::runtime_error("paint failed"); };
    viewer->CineRunning = true;
    EXPECT_FALSE(viewer->CineStep(state));
    EXPECT_FALSE(viewer->CineRunning);

    viewer->CineRepaintCall = nullptr;
    store.UnloadSeries(Slot);
    viewer->CineRunning = true;
    EXPECT_FALSE(viewer->CineStep(state));
    EXPECT_FALSE(viewer->CineRunning);
}

TEST_F(CinePlaybackTest, TheWarningShowsAtTheTenthLateStepAndHidesWhenOnTime)
{
    TFORM_MAIN* viewer = Playing(5);
    viewer->CineInterval = 20;
    CineStepState state = viewer->MakeCineState(cine.get(), false);
    for (int32_t i = 1; i <= 9; ++i) {
        EXPECT_EQ(viewer->CinePace(state, 30000), 0);
        EXPECT_TRUE(cine->NoSpeedWarning->isHidden()) << i;
    }
    EXPECT_EQ(viewer->CinePace(state, 20000), 0);
    EXPECT_FALSE(cine->NoSpeedWarning->isHidden());
    EXPECT_EQ(viewer->CinePace(state, 45000), 0);
    EXPECT_FALSE(cine->NoSpeedWarning->isHidden());
    EXPECT_EQ(viewer->CinePace(state, 5500), 15000);
    EXPECT_TRUE(cine->NoSpeedWarning->isHidden());
    EXPECT_EQ(state.Late, 0);
}

TEST_F(CinePlaybackTest, TheRateComesFromFrameTimeThenTheConfiguredElementThenTheDefault)
{
    form->ImagingEntries.P_GetDOString = &fakeGetDOString;
    TFORM_MAIN* viewer = Playing(3);
    store.SetHDO(Slot, 1, GlobalAlloc(0, 16), false);
    struct Case {
        const char* frameTime;
        int32_t group;
        int32_t element;
        const char* elementText;
        int32_t rate;
    };
    const Case cases[] = {
        {"33.3", 0, 0, nullptr, 33},
        {"33.3", 0x0009, 0x0010, "80", 33},
        {nullptr, 0x0009, 0x0010, "80.9", 80},
        {"0", 0x0009, 0x0010, "40", 40},
        {nullptr, 0, 0x0010, "80", 50},
        {nullptr, 0x0009, 0, "80", 50},
        {"abc", 0, 0, nullptr, 50},
        {nullptr, 0, 0, nullptr, 50},
    };
    ScopedGlobal<int32_t> rate(CineFrequenceDefault, 50);
    for (const Case& c : cases) {
        elementTexts().clear();
        if (c.frameTime != nullptr)
            elementTexts()[{0x0018, 0x1063}] = c.frameTime;
        if (c.elementText != nullptr)
            elementTexts()[{0x0009, 0x0010}] = c.elementText;
        ScopedGlobal<int32_t> group(CineFrequenceGroup, c.group);
        ScopedGlobal<int32_t> element(CineFrequenceElement, c.element);
        EXPECT_EQ(viewer->GetCineRate(), c.rate) << (c.frameTime ? c.frameTime : "-") << " " << c.group;
    }
    // A viewer without a series has the default.
    EXPECT_EQ(V(0, 1)->GetCineRate(), 50);

    // The form takes the rate when it is shown for the selected viewport.
    elementTexts()[{0x0018, 0x1063}] = "33.3";
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    cine->Show();
    EXPECT_EQ(cine->Speed->Position(), 32);
    EXPECT_EQ(cine->Label6->text().toStdString(), "33 ms");
    EXPECT_EQ(viewer->CineInterval, 33);
}

TEST_F(CinePlaybackTest, StopActsOnTheViewerSelectedWhenItIsPressed)
{
    Playing(5);
    V(0, 0)->CineRunning = true;
    V(0, 1)->CineRunning = true;
    form->ViewerGrid->SelectViewport(V(0, 1), nullptr, true, true);
    cine->SpeedButton20->click();
    EXPECT_FALSE(V(0, 1)->CineRunning);
    EXPECT_TRUE(V(0, 0)->CineRunning);
    V(0, 0)->CineRunning = false;
}

TEST_F(CinePlaybackTest, TheStartWithoutAnActiveImageTakesTheFirstTile)
{
    TFORM_MAIN* viewer = Playing(5, 1, 3);
    store.GetDataChange(Slot, 4)->FrameCount = 3;
    EXPECT_EQ(viewer->GetActiveImageIndex(), -1);
    EXPECT_EQ(viewer->CineStartImage(), 4);
    EXPECT_EQ(viewer->CineImageFrameCount(), 3);
    // An empty viewer never asks for an image below 1.
    EXPECT_EQ(V(0, 2)->CineStartImage(), 1);
    EXPECT_EQ(V(0, 2)->CineImageFrameCount(), 1);
}

TEST_F(CinePlaybackTest, ARealThreadPlaysUntilStopAndStartsOnlyOnce)
{
    TFORM_MAIN* viewer = Playing(5);
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    cine->cbAutoSpeed->setChecked(false);
    cine->SpeedChange(0);
    ASSERT_EQ(viewer->CineInterval, 1);
    const size_t before = threadCount();

    cine->SpeedButton27->click();
    EXPECT_TRUE(viewer->CineRunning);
    EXPECT_TRUE(viewer->CinePlaybackExists());
    ASSERT_TRUE(ServeUntil([&] { return shown.size() >= 6; }));
    // Tile 1 shows the images one after another, around from the last.
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(shown[i], shown[i - 1] % 5 + 1) << i;
    const size_t playing = threadCount();
    EXPECT_EQ(playing, before + 1);
    cine->SpeedButton27->click();
    EXPECT_EQ(threadCount(), playing);

    cine->SpeedButton20->click();
    EXPECT_FALSE(viewer->CineRunning);
    ASSERT_TRUE(ServeUntil([&] { return threadCount() == before; }));
    viewer->StopCine();
    EXPECT_FALSE(viewer->CinePlaybackExists());
    EXPECT_FALSE(viewer->CineRunning);

    // A finished playback is joined by the next Start.
    cine->SpeedButton27->click();
    EXPECT_TRUE(viewer->CineRunning);
    ASSERT_TRUE(ServeUntil([&] { return shown.size() >= 8; }));
    viewer->StopCine();
    EXPECT_EQ(threadCount(), before);
}

// Stopped, the playback leaves the image it shows active, whether the
// scroll repaint is deferred to its timer or runs at once: the other
// viewports' scout lines follow the active image. Without the deferred
// repaint nothing caught up, and the first image played stayed active.
class CineStopActiveImage : public CinePlaybackTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CineStopActiveImage, TheStoppedImageBecomesTheActiveOne)
{
    ScopedGlobal<bool> deferred(RedrawImagesAsynchrone, GetParam());
    // Enough images that the few steps played never come round to the first.
    TFORM_MAIN* viewer = Playing(10);
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    ASSERT_TRUE(store.GetDataChange(Slot, 1)->ActiveImage);
    cine->cbAutoSpeed->setChecked(false);
    cine->SpeedButton27->click();
    ASSERT_TRUE(ServeUntil([&] { return shown.size() >= 3; }));
    // Steps run on this thread and look at the flag first: none follows.
    cine->SpeedButton20->click();
    const int32_t stopped = viewer->TileImageIndex(viewer->PAN_TEMP_1);
    ASSERT_NE(stopped, 1);
    EXPECT_TRUE(ServeUntil([&] { return store.GetDataChange(Slot, stopped)->ActiveImage; }))
        << "image " << stopped << " is shown, not active";
    EXPECT_FALSE(store.GetDataChange(Slot, 1)->ActiveImage);
    viewer->StopCine();
}

INSTANTIATE_TEST_SUITE_P(Redraws, CineStopActiveImage, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Deferred" : "AtOnce");
                         });

TEST_F(CinePlaybackTest, UnloadingThePlayingSeriesStopsAndJoinsItsThread)
{
    store.BeforeSeriesUnload = [](int32_t slot) { TFORM_MAIN::StopCineOfSeries(slot); };
    TFORM_MAIN* viewer = Playing(5);
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    cine->cbAutoSpeed->setChecked(false);
    const size_t before = threadCount();
    cine->SpeedButton27->click();
    ASSERT_TRUE(ServeUntil([&] { return shown.size() >= 2; }));
    store.UnloadSeries(Slot);
    EXPECT_FALSE(viewer->CineRunning);
    EXPECT_FALSE(viewer->CinePlaybackExists());
    EXPECT_EQ(threadCount(), before);
    store.BeforeSeriesUnload = nullptr;
}

TEST_F(CinePlaybackTest, AThreadWhoseStepThrowsEndsWithTheFlagClear)
{
    TFORM_MAIN* viewer = Playing(5);
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    cine->cbAutoSpeed->setChecked(false);
    int32_t steps = 0;
    viewer->CineRepaintCall = [&steps] {
        if (++steps == 3)
            throw std::runtime_error("paint failed");
    };
    const size_t before = threadCount();
    cine->SpeedButton27->click();
    ASSERT_TRUE(ServeUntil([&] { return threadCount() == before; }));
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(viewer->CineRunning);
    viewer->StopCine();
    EXPECT_FALSE(viewer->CinePlaybackExists());
}

TEST_F(CinePlaybackTest, TheFormIsLaidOutWithItsTexts)
{
    EXPECT_EQ(cine->Speed->maximum(), 500);
    EXPECT_EQ(cine->Speed->Position(), 50);
    EXPECT_EQ(cine->Label6->text().toStdString(), "50 ms");
    EXPECT_TRUE(cine->NoSpeedWarning->isHidden());
    EXPECT_EQ(cine->NoSpeedWarning->text().toStdString(), "Geschwindigkeit unterschritten");
    EXPECT_FALSE(cine->cbRunBackward->isChecked());
    EXPECT_TRUE(cine->cbSmooth->isChecked());
    EXPECT_TRUE(cine->cbSmooth->isHidden());
    EXPECT_TRUE(cine->cbAutoSpeed->isChecked());
    EXPECT_EQ(cine->SpeedButton27->toolTip().toStdString(), "Start");
    EXPECT_EQ(cine->SpeedButton20->toolTip().toStdString(), "Stop");
    EXPECT_NE(cine->Handle(), nullptr);
}

// The skinned form at the program's font size (14 points, the caption 32
// pixels high): no text cut at its end or covered by the track bar, the
// caption or another text, whatever the numbered texts say.
TEST_F(CinePlaybackTest, AtTheProgramsFontSizeEveryTextOfTheSkinnedFormIsWhole)
{
    const uitest::ProgramFontSize size(14);
    TCineForm skinned(nullptr, 1);
    EXPECT_EQ(uitest::LayoutFaults(skinned, SkinTitleSize), std::vector<std::string>{});
    // The speed stays readable when it grows to three digits.
    skinned.SpeedChange(499);
    EXPECT_EQ(skinned.Label6->text().toStdString(), "500 ms");
    EXPECT_EQ(uitest::LayoutFaults(skinned, SkinTitleSize), std::vector<std::string>{});
}

// The skin shapes its window to the form's size: the form grows to its
// texts after the skin came, and its own show and resize handlers must not
// take the skin's place, or the window shows only the corner it had first
// (263 x 182 of 380 x 218, the bar's right part and "Geschwindigkeit
// automatisch" cut away).
TEST_F(CinePlaybackTest, TheSkinnedFormsShapeCoversTheWholeForm)
{
    const uitest::ProgramFontSize size(14);
    TCineForm skinned(nullptr, 1);
    // The form's size reaches the skin with the show.
    skinned.show();
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return !skinned.mask().isEmpty();
    })) << "the skin gave the window no shape";
    const QRegion shape = skinned.mask();
    for (QWidget* control : std::initializer_list<QWidget*>{skinned.Label6, skinned.Label76, skinned.cbAutoSpeed}) {
        const QRect place = control->geometry();
        EXPECT_TRUE(shape.contains(place.bottomRight())) << control->objectName().toStdString() << " cut away";
    }
    EXPECT_TRUE(shape.contains(QPoint(skinned.width() - 1, skinned.height() - 1)));
}

// The automatic speed comes from the images at Start; a speed set on the
// bar by hand switches it off, so the playback keeps the bar's speed.
TEST_F(CinePlaybackTest, ASpeedSetOnTheBarByHandHoldsAtStart)
{
    form->ImagingEntries.P_GetDOString = &fakeGetDOString;
    TFORM_MAIN* viewer = Playing(3);
    store.SetHDO(Slot, 1, GlobalAlloc(0, 16), false);
    elementTexts()[{0x0018, 0x1063}] = "33.3";
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    ASSERT_TRUE(cine->cbAutoSpeed->isChecked());
    // Start without a hand on the bar: the images' speed.
    cine->StartStopCine(viewer);
    EXPECT_EQ(viewer->CineInterval, 33);
    viewer->StopCine();

    // The End key on the bar, as a person presses it.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(cine->Speed, &end);
    EXPECT_EQ(cine->Speed->Position(), 500);
    EXPECT_FALSE(cine->cbAutoSpeed->isChecked());
    EXPECT_EQ(cine->Label6->text().toStdString(), "501 ms");
    cine->StartStopCine(viewer);
    EXPECT_EQ(viewer->CineInterval, 501);
    EXPECT_EQ(cine->Speed->Position(), 500);
    viewer->StopCine();

    // Ticked again, the images' speed comes back at the next Start.
    cine->cbAutoSpeed->setChecked(true);
    cine->StartStopCine(viewer);
    EXPECT_EQ(viewer->CineInterval, 33);
    viewer->StopCine();
}

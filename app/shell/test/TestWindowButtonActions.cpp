// What the skin's window buttons do in the program: pin the top menu, show
// the start screen on the band's monitor, minimise and close the program,
// and the corner strip of the monitor layouts.

#include "TestMonitorWindowsSupport.h"
#include "TestShellSupport.h"

#include "LayoutShellCalls.h"
#include "MenuBandCalls.h"
#include "ProcessEntry.h"
#include "SettingsGlobals.h"
#include "StartScreen.h"
#include "TIniFile.h"
#include "TDevodirHint.h"
#include "TImage.h"
#include "TMonitorFormular.h"
#include "TNEWTOPFORM_R.h"
#include "TVistaOptik.h"

#include <gmock/gmock.h>

using namespace shelltest;
using monitortest::MakeRecord;
using monitortest::MonitorSettingsScope;
using ::testing::Contains;

namespace {

class WindowButtonActions : public ::testing::Test
{
protected:
    WindowButtonActions()
    {
        controller.form->Calls.RelayoutMonitors = [this](TNEWTOPFORM_R*, TMonitorFormular*) {
            controller.calls.push_back("RelayoutMonitors");
        };
        DiscMode = false;
    }
    ~WindowButtonActions() override
    {
        StartScreen = nullptr;
        Application->SetMinimized(false);
    }

    // Monitor i's frame and band, the band's 165-pixel button strip drawn.
    TImage* bandOn(int32_t monitor)
    {
        auto* frame = new TMonitorFormular();
        MonitorFrames[static_cast<size_t>(monitor)] = frame;
        auto* band = new TNEWTOPFORM_R(
            frame, MenuBandCommandCalls(controller.form->Context.Viewers, controller.form->Context.Store));
        band->MonitorIndex = monitor;
        band->resize(400, 97);
        MenuBands[static_cast<size_t>(monitor)] = band;
        // The band's own strip, which its build made.
        TImage* strip = band->WindowButtonStrip;
        SkinOf(band)->DrawBandButtons(strip);
        return strip;
    }

    static void click(TImage* image, int32_t x)
    {
        image->OnMouseEnter();
        image->OnMouseDown(Qt::LeftButton, {}, x, 8);
        image->OnMouseUp(Qt::LeftButton, {}, x, 8);
    }

    IsolatedEnvironment environment;
    MonitorSettingsScope monitors;
    RecordingController controller;
};

TEST_F(WindowButtonActions, ThePinShowsEveryBandAndStoresHideTopMenu)
{
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, 1), MakeRecord(1, 1920, 0, 1920, 1080, 2)});
    TImage* strip = bandOn(0);
    bandOn(1);
    HideTopMenu = true;
    TVistaOptik* skin = SkinOf(MenuBands[0]);
    skin->SetPinned(false);
    ASSERT_FALSE(MenuBands[0]->isVisible());

    // Button 4 of the 165-pixel strip lies at 2.
    click(strip, 2 + 10);
    EXPECT_TRUE(skin->Pinned());
    EXPECT_FALSE(HideTopMenu);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(MenuBands[static_cast<size_t>(i)]->isVisible()) << i;
        EXPECT_TRUE(SkinOf(MenuBands[static_cast<size_t>(i)])->Pinned()) << i;
    }
    TIniFile ini(environment.config().file("zuvor.ini"));
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "HideTopMenu", -1), 0);

    // In disc mode the pin changes its look only.
    DiscMode = true;
    click(strip, 2 + 10);
    EXPECT_FALSE(skin->Pinned());
    EXPECT_FALSE(HideTopMenu);
    EXPECT_EQ(TIniFile(environment.config().file("zuvor.ini")).ReadInteger("ViewerSettings", "HideTopMenu", -1), 0);
}

TEST_F(WindowButtonActions, TheStartScreenButtonShowsItOnTheBandsMonitor)
{
    TStartScreen screen;
    StartScreen = &screen;
    // After the start screen, which reads the monitor table afresh.
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, 1), MakeRecord(1, 1920, 0, 1920, 1080, 2)});
    TImage* first = bandOn(0);
    TImage* second = bandOn(1);
    const struct
    {
        TImage* strip;
        QPoint centre;
    } cases[] = {{first, {960, 540}}, {second, {1920 + 960, 540}}};
    for (const auto& c : cases) {
        screen.hide();
        // Button 3 of the 165-pixel strip lies at 38.
        click(c.strip, 38 + 10);
        EXPECT_TRUE(screen.isVisible());
        EXPECT_LE(std::abs(screen.geometry().center().x() - c.centre.x()), 1);
        EXPECT_LE(std::abs(screen.geometry().center().y() - c.centre.y()), 1);
    }

    // The corner strip stands on the second frame: its start screen there.
    auto* corner = new TImage(MonitorFrames[1]);
    corner->setGeometry(0, 0, 1920, 20);
    PaintSkinHeader(corner);
    screen.hide();
    click(corner, 1920 - 54 - 37 - 37 + 10);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_LE(std::abs(screen.geometry().center().x() - (1920 + 960)), 1);
}

TEST_F(WindowButtonActions, TheMinimiseButtonMinimisesTheProgram)
{
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, 1)});
    TImage* strip = bandOn(0);
    MonitorFrames[0]->show();
    MenuBands[0]->show();
    // Button 2 of the 165-pixel strip lies at 74.
    click(strip, 74 + 10);
    EXPECT_TRUE(Application->Minimized());
    EXPECT_TRUE(MonitorFrames[0]->isMinimized());
    EXPECT_TRUE(MenuBands[0]->isMinimized());
}

TEST_F(WindowButtonActions, TheDiscModeStripShowsThreeButtonsAndTheFirstClosesTheProgram)
{
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, 1)});
    DiscMode = true;
    auto* frame = new TMonitorFormular();
    MonitorFrames[0] = frame;
    frame->resize(1920, 1080);
    auto* strip = new TImage(frame);
    EXPECT_EQ(SkinScaleFactor(), 1.0);
    strip->setGeometry(0, 0, 1920, static_cast<int>(20 * SkinScaleFactor()));
    PaintSkinHeader(strip);
    const QImage& picture = strip->Picture();
    ASSERT_EQ(picture.size(), QSize(1920, 20));
    // Black backs up to the cells, which start at button 3 (1792).
    EXPECT_EQ(picture.pixel(1791, 14) & 0xFFFFFFu, 0u);
    EXPECT_NE(picture.pixel(1792, 14) & 0xFFFFFFu, 0u);
    EXPECT_EQ(picture.pixel(1, 10) & 0xFFFFFFu, 0u);
    const std::array<QRect, 4> rects = TVistaOptik::CornerButtonRects(1920);
    EXPECT_EQ(rects[0].x(), 1866);
    EXPECT_EQ(rects[1].x(), 1829);
    EXPECT_EQ(rects[2].x(), 1792);

    click(strip, 1866 + 10);
    EXPECT_THAT(controller.calls, Contains("EndProcess(-99)"));
}

TEST_F(WindowButtonActions, TheControllerMakesEveryHintShowInTheSkinsWindow)
{
    ASSERT_TRUE(Application->HintWindowClass);
    const std::unique_ptr<THintWindow> window = Application->HintWindowClass();
    EXPECT_NE(dynamic_cast<TDevodirHint*>(window.get()), nullptr);
}

} // namespace

// The monitor windows: frames, side panels, edge bars, menu bands and viewer
// windows as the start-up builds them, and the two frame handlers.

#include "TestMonitorWindowsSupport.h"

#include "TElPageControl.h"
#include "TVPControls.h"

#include "MonitorWindowsEdgeBar.h"
#include "LayoutMetrics.h"
#include "ProgramContext.h"
#include "SkinPictures.h"
#include "TDragDropViewport.h"
#include "TDragForm.h"
#include "TImage.h"
#include "TNEWTOPFORM_R.h"
#include "WinWindows.h"

#include <QDir>
#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace monitortest;
using namespace shelltest;

namespace {

// Every edge bar of a frame, in the order they were made (left, then top).
std::vector<EdgeBar*> EdgeBars(TMonitorFormular* frame)
{
    // Qt lists children in the order they were added until a raise() or lower() moves one. Index 0
    // therefore means the left bar and index 1 the top bar only while neither is restacked against
    // the other.
    std::vector<EdgeBar*> bars;
    for (QObject* child : frame->children())
        if (auto* bar = dynamic_cast<EdgeBar*>(child))
            bars.push_back(bar);
    return bars;
}

// Reads the colour set in the palette, not a painted pixel, so the checks work without a repaint.
QColor Background(QWidget* widget)
{
    return widget->palette().color(QPalette::Window);
}

// Shared ground for the window tests. Each test starts from the same global settings, fills the
// monitor table, lets the real builder create the windows and then reads the program's window
// tables. The builder's outward calls are replaced by recorders that append one line each to
// `calls`, so a test can compare both which calls were made and their order.
class MonitorWindowsTest : public ::testing::Test
{
protected:
    // The body runs after the members below are built, so the scope, the context and the builder
    // are constructed before application() is called here.
    MonitorWindowsTest()
    {
        application();
        // These settings are globals shared by the whole test binary. A test that needs another
        // value sets it before CreateMonitorWindows.
        SidePanelWidth = 0;
        // The checks below derive from this value: the band is 97 - 1 = 96 pixels high, the
        // viewers begin at y = 97, and each is (1080 - 97) / 2 = 491 pixels high, rounded down.
        MenuBandHeight = 97;
        HideTopMenu = true;
        SidePanelAutoHide = true;
        MoveableMonitors = false;
        // This start layout comes back as the second number of the recorded
        // "SetMonitorLayout(0,3)".
        VPstart = 3;
        AllowMonitorResize = false;
        frmReportBrowserWidth = 0;
        frmReportBrowserHeight = 0;
        ForceLayout = false;
        builder.Calls.SetMonitorLayout = [this](int32_t monitor, int32_t layout) {
            calls.push_back("SetMonitorLayout(" + std::to_string(monitor) + "," + std::to_string(layout) + ")");
        };
        // The Tag of an edge bar is the index of its monitor, so the recorded number tells whose
        // bar called. The cast is unchecked and relies on the builder passing one of its edge
        // bars.
        builder.Calls.ShowSidePanelAtEdge = [this](QWidget* bar) {
            calls.push_back("ShowSidePanelAtEdge(" + std::to_string(static_cast<EdgeBar*>(bar)->Tag) + ")");
        };
        builder.Calls.TopBottomMove = [this](QWidget* bar) {
            calls.push_back("TopBottomMove(" + std::to_string(static_cast<EdgeBar*>(bar)->Tag) + ")");
        };
        builder.Calls.RebuildMenuBand = [this](TNEWTOPFORM_R* band) {
            calls.push_back("RebuildMenuBand(" + std::to_string(band->MonitorIndex) + ")");
        };
        // The second number is 1 when the frame handed over is the one that stands in the table
        // under the band's own index, and 0 when band and frame do not match.
        builder.Calls.RelayoutMonitors = [this](TNEWTOPFORM_R* band, TMonitorFormular* frame) {
            calls.push_back("RelayoutMonitors(" + std::to_string(band->MonitorIndex) + ","
                            + std::to_string(frame == MonitorFrames[static_cast<size_t>(band->MonitorIndex)]) + ")");
        };
        // Without a skin picture a resize has none to replace. The skin test puts a picture of its
        // own here.
        builder.Calls.SkinBackground = [] { return nullptr; };
    }

    static void TwoFullHdMonitors()
    {
        // The numbers are index, left, top, width, height and menu side. The second monitor starts
        // at x = 1920, where the first ends, so a mix-up of the two shows in the left edge.
        MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, 1), MakeRecord(1, 1920, 0, 1920, 1080, 2)});
    }

    static void settle()
    {
        // Handling one event can post further ones, such as a resize that follows a show, so a
        // single pass might stop too early.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The side panels write their tools switch into the configuration
    // folder: the test's own, never the user's.
    devodirtest::TempFolder configFolder{"devodir-monitor-windows"};
    // Members are built in the order they are declared. The folder has to stand above this line,
    // which takes its path, and both have to stand above the builder.
    devodirtest::ScopedEnv configEnv{"KV_CFG_PATH", configFolder.path()};
    MonitorSettingsScope scope;
    // The windows go into the program's table, which the checks read.
    ProgramContext context{ViewportGrid};
    // Built from the context, so it must stay declared below it.
    MonitorWindowBuilder builder{context};
    std::vector<std::string> calls;
};

// The viewers of a monitor are not spread out by the builder: each gets the same upper left
// quarter below the band, and the layout call that follows is only recorded here.
TEST_F(MonitorWindowsTest, TwoFullHdMonitorsGiveEveryViewerTheSameRectangle)
{
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();

    for (size_t i = 0; i < 2; ++i) {
        TMonitorFormular* frame = MonitorFrames[i];
        ASSERT_NE(frame, nullptr);
        for (size_t j = 0; j < ViewportsPerMonitor; ++j) {
            TFORM_MAIN* viewer = ViewportGrid[i][j];
            ASSERT_NE(viewer, nullptr) << i << "," << j;
            EXPECT_EQ(viewer->BoundsLeft, 0);
            EXPECT_EQ(viewer->BoundsTop, 97);
            EXPECT_EQ(viewer->BoundsWidth, 960);
            // Half of the height below the band: (1080 - 97) / 2 = 491.5, cut to 491.
            EXPECT_EQ(viewer->BoundsHeight, 491);
            // The number counts from 1 and the caption from 0: the viewer at j = 3 is "Viewport 3"
            // with number 4.
            EXPECT_EQ(viewer->ViewerNumber, static_cast<int32_t>(j) + 1);
            EXPECT_EQ(viewer->Caption(), "Viewport " + std::to_string(j));
            EXPECT_EQ(viewer->MonitorIndex, static_cast<int32_t>(i));
            EXPECT_EQ(viewer->SeriesSlot, 999);
            EXPECT_TRUE(viewer->KeyPreview);
            EXPECT_EQ(viewer->parentWidget(), frame);
            EXPECT_FALSE(viewer->isWindow());
            // isHidden() tells that the viewer itself was not shown. Testing isVisible() for false
            // would also pass if merely the frame were hidden.
            EXPECT_TRUE(viewer->isHidden());
        }
    }
    // Slots without a monitor record have to stay null, because the program takes a null frame as
    // an unused monitor.
    for (size_t i = 2; i < MonitorSlots; ++i) {
        EXPECT_EQ(MonitorFrames[i], nullptr);
        EXPECT_EQ(ViewportGrid[i][0], nullptr);
    }
    // Comparing the whole list also proves that building the windows triggers none of the other
    // recorded calls.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetMonitorLayout(0,3)", "SetMonitorLayout(1,3)"}));
}

// A window manager raising a window that belongs to no frame (only to the
// program) restacks every window of the program in an order of its own: the
// drag pictures that follow the pointer over the viewers belong to the frame
// of the monitor they are shown on, as the tool forms do.
TEST_F(MonitorWindowsTest, TheDragPicturesBelongToTheFrameOfTheMonitorTheyAreShownOn)
{
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    settle();
    TDragDropViewport viewport(nullptr);
    TDragForm form;
    // Both pictures are created without a frame, so the parent checked below can only have been
    // chosen when they were moved or shown.
    const std::pair<QWidget*, std::string> pictures[] = {{&viewport, "TDragDropViewport"}, {&form, "TDragForm"}};
    for (const auto& [picture, name] : pictures) {
        for (size_t monitor = 0; monitor < 2; ++monitor) {
            SCOPED_TRACE(name + " on monitor " + std::to_string(monitor));
            // The centre of the frame lies clearly on one monitor, so the choice does not depend
            // on how a picture across two monitors is treated.
            picture->move(MonitorFrames[monitor]->geometry().center());
            picture->show();
            // A widget has a window handle only once its native window exists, so this must hold
            // before the next line follows the pointer.
            ASSERT_NE(picture->windowHandle(), nullptr);
            EXPECT_EQ(picture->windowHandle()->transientParent(), MonitorFrames[monitor]->windowHandle());
            // The same picture is shown again on the second monitor. Hiding it first makes that a
            // new show, which has to pick the other frame instead of keeping the first.
            picture->hide();
        }
    }
}

TEST_F(MonitorWindowsTest, FramesCoverTheirMonitorsWithoutBorder)
{
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    settle();

    const QRect expected[] = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    for (size_t i = 0; i < 2; ++i) {
        TMonitorFormular* frame = MonitorFrames[i];
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isWindow());
        EXPECT_TRUE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(frame->isVisible());
        // geometry() leaves out any window border, so the border is checked through the frameless
        // flag above. Together they say that the frame fills its monitor exactly.
        EXPECT_EQ(frame->geometry(), expected[i]);
        EXPECT_EQ(frame->Caption(), "Devodir - Quorvel GmbH & CoKG");
        EXPECT_EQ(frame->Tag, -1);
        EXPECT_TRUE(frame->KeyPreview);
        EXPECT_EQ(Background(frame), QColor(Qt::black));
        EXPECT_TRUE(static_cast<bool>(frame->OnClose));
        EXPECT_TRUE(IsWindow(frame->Handle()));
        EXPECT_EQ(GetWindowClassName(frame->Handle()), "TMonitorFormular");
    }
    // Looks the frame up by its class name alone, the way code without a handle to it would.
    EXPECT_NE(FindWindowA("TMonitorFormular"), nullptr);
}

TEST_F(MonitorWindowsTest, EdgeBarsLieAlongTheLeftAndTopEdges)
{
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    settle();

    for (size_t i = 0; i < 2; ++i) {
        const std::vector<EdgeBar*> bars = EdgeBars(MonitorFrames[i]);
        ASSERT_EQ(bars.size(), 2u);
        EdgeBar* left = bars[0];
        EdgeBar* top = bars[1];
        // One pixel wide over the full height. Both bars start at (0, 0) and share that corner
        // pixel.
        EXPECT_EQ(left->geometry(), QRect(0, 0, 1, 1080));
        EXPECT_EQ(Background(left), QColor(Qt::black));
        EXPECT_EQ(left->Tag, static_cast<intptr_t>(i));
        EXPECT_EQ(top->geometry(), QRect(0, 0, 1920, 1));
        EXPECT_EQ(Background(top), QColor(102, 102, 102));
        EXPECT_EQ(top->Tag, static_cast<intptr_t>(i));
        EXPECT_TRUE(left->isVisible());
        EXPECT_TRUE(top->isVisible());

        // The handlers are called directly, so no pointer has to travel over a strip of one pixel.
        // The left bar must ask for the side panel and the top bar for the menu band.
        left->OnMouseMove();
        top->OnMouseMove();
    }
    // The two layout calls come first because both frames were built before the loop touched a
    // bar. After them follow left and top for each monitor in turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetMonitorLayout(0,3)", "SetMonitorLayout(1,3)",
                                               "ShowSidePanelAtEdge(0)", "TopBottomMove(0)",
                                               "ShowSidePanelAtEdge(1)", "TopBottomMove(1)"}));
}

// AllowMonitorResize is false here, so the bar has to follow its frame even when a resize is not
// taken over into the monitor table.
TEST_F(MonitorWindowsTest, TopBarFollowsTheWidthOfItsFrame)
{
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1280, 1024, 1)});
    builder.CreateMonitorWindows();
    settle();
    MonitorFrames[0]->resize(1000, 700);
    ASSERT_TRUE(pumpUntil([] { return MonitorFrames[0]->width() == 1000; }));
    EXPECT_EQ(EdgeBars(MonitorFrames[0])[1]->geometry(), QRect(0, 0, 1000, 1));
}

TEST_F(MonitorWindowsTest, MenuBandSpansTheFrameAndIsHiddenWithHideTopMenu)
{
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    settle();
    for (size_t i = 0; i < 2; ++i) {
        TNEWTOPFORM_R* band = MenuBands[i];
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->parentWidget(), MonitorFrames[i]);
        EXPECT_FALSE(band->isWindow());
        // The band ends one pixel above the viewers: it covers the rows 0 to 95, and the viewers
        // start at 97.
        EXPECT_EQ(band->geometry(), QRect(0, 0, 1920, 96));
        EXPECT_EQ(band->MonitorIndex, static_cast<int32_t>(i));
        EXPECT_FALSE(band->isVisible());
        // The band gets a mouse handler only when the monitors are moveable, so in this fixed
        // set-up it has to stay empty.
        EXPECT_FALSE(static_cast<bool>(band->OnMouseDown));
    }
}

TEST_F(MonitorWindowsTest, MenuBandIsShownWithoutHideTopMenu)
{
    HideTopMenu = false;
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    settle();
    // A child is visible only if its frame is too, so this also shows that the frames are up.
    EXPECT_TRUE(MenuBands[0]->isVisible());
    EXPECT_TRUE(MenuBands[1]->isVisible());
}

TEST_F(MonitorWindowsTest, SidePanelsStayUnplacedWithoutAWidth)
{
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    for (size_t i = 0; i < 2; ++i) {
        TNEWPANELFORM* panel = SidePanels[i];
        ASSERT_NE(panel, nullptr);
        // parent() gives the owner, which deletes the panel with the frame. The panel is
        // nevertheless a window of its own, as the next check says, because a width of 0 gives it
        // no place inside the frame.
        EXPECT_EQ(panel->parent(), MonitorFrames[i]) << "owned by the frame";
        EXPECT_TRUE(panel->isWindow()) << "not placed into the frame";
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->MonitorNumber, static_cast<int32_t>(i));
        // The layout page was built knowing the monitor.
        TVPControls* buttons = TVPControls::OnPage(panel->VPPage->Pages(0));
        ASSERT_NE(buttons, nullptr);
        // The Tag carries the monitor index, so the page would act on the wrong monitor if it were
        // built before the panel knew its number.
        EXPECT_EQ(buttons->Tag, static_cast<intptr_t>(i));
    }
}

// One placement of the side panel on a 1920 x 1080 monitor with a panel width of 300.
struct SidePanelCase
{
    const char* name;
    // 1 puts the panel on the left; the cases with 2 and 0 both expect it on the right.
    int32_t menu;
    bool hideTopMenu;
    // An auto-hiding panel is placed like the others but starts hidden.
    bool autoHide;
    // In coordinates of the frame, since the panel is its child. The panel is 300 - 1 = 299 wide;
    // on the left it starts at x = 1, beside the edge bar, and on the right at 1920 - 300 - 1 =
    // 1619.
    QRect expected;
    bool visible;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as the struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const SidePanelCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SidePanelPlacement : public MonitorWindowsTest, public ::testing::WithParamInterface<SidePanelCase>
{
};

TEST_P(SidePanelPlacement, FollowsTheSideValueAndTheMenuBand)
{
    const SidePanelCase& c = GetParam();
    // The width, the band and the auto-hide switch have to be set before the windows are built,
    // because the placement is worked out from them during the build.
    SidePanelWidth = 300;
    HideTopMenu = c.hideTopMenu;
    SidePanelAutoHide = c.autoHide;
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, c.menu)});
    builder.CreateMonitorWindows();
    settle();

    TNEWPANELFORM* panel = SidePanels[0];
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), MonitorFrames[0]);
    // With a width the panel becomes a real child of the frame, unlike in
    // SidePanelsStayUnplacedWithoutAWidth.
    EXPECT_FALSE(panel->isWindow());
    EXPECT_EQ(panel->geometry(), c.expected);
    EXPECT_EQ(panel->isVisible(), c.visible);
    EXPECT_EQ(panel->MonitorNumber, 0);
    // The viewers leave room for the panel.
    EXPECT_EQ(ViewportGrid[0][0]->BoundsLeft, 300);
    // (1920 - 300) / 2 = 810. All four cases expect the same viewer rectangle, also with the panel
    // on the right or hidden.
    EXPECT_EQ(ViewportGrid[0][0]->BoundsWidth, (1920 - 300) / 2);
}

// The last argument turns the case name into part of the test name, so the names must be unique
// and made of letters, digits or underscores. With the band shown, the panel starts at 97 and
// loses the same 97 pixels of height.
INSTANTIATE_TEST_SUITE_P(
    Cases, SidePanelPlacement,
    ::testing::Values(SidePanelCase{"LeftWithHiddenBand", 1, true, false, QRect(1, 0, 299, 1080), true},
                      SidePanelCase{"RightWithHiddenBand", 2, true, false, QRect(1619, 0, 299, 1080), true},
                      SidePanelCase{"RightBelowTheBand", 2, false, false, QRect(1619, 97, 299, 1080 - 97), true},
                      SidePanelCase{"AnyOtherSideIsRight", 0, true, true, QRect(1619, 0, 299, 1080), false}),
    [](const ::testing::TestParamInfo<SidePanelCase>& info) { return std::string(info.param.name); });

// The last value of the second record marks it as not in use. Its table slots must stay null and
// no layout may be set for it.
TEST_F(MonitorWindowsTest, MonitorsNotInUseGetNoWindows)
{
    MonitorSettingsScope::SetMonitors(
        {MakeRecord(0, 0, 0, 1920, 1080, 1), MakeRecord(1, 1920, 0, 1920, 1080, 2, false)});
    builder.CreateMonitorWindows();
    EXPECT_NE(MonitorFrames[0], nullptr);
    EXPECT_EQ(MonitorFrames[1], nullptr);
    EXPECT_EQ(MenuBands[1], nullptr);
    EXPECT_EQ(SidePanels[1], nullptr);
    EXPECT_EQ(ViewportGrid[1][15], nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"SetMonitorLayout(0,3)"});
}

TEST_F(MonitorWindowsTest, ReportWindowAndPortalViewerBelongToTheFirstFrame)
{
    frmReportBrowserWidth = 894;
    frmReportBrowserHeight = 629;
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    ASSERT_NE(ReportForm, nullptr);
    ASSERT_NE(PortalViewer, nullptr);
    EXPECT_EQ(ReportForm->parent(), MonitorFrames[0]);
    // The report window is owned by the first frame but stays a window of its own, while the
    // portal viewer below is placed inside that frame.
    EXPECT_TRUE(ReportForm->isWindow());
    EXPECT_FALSE(ReportForm->isVisible());
    EXPECT_EQ(ReportForm->size(), QSize(894, 629));
    EXPECT_EQ(PortalViewer->parentWidget(), MonitorFrames[0]);
    EXPECT_FALSE(PortalViewer->isVisible());
}

TEST_F(MonitorWindowsTest, ASecondBuildReplacesTheFrames)
{
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    // A QPointer turns null when its object is deleted, so it can be asked after the second build,
    // when a plain pointer would dangle.
    QPointer<TMonitorFormular> first = MonitorFrames[0];
    QPointer<TFORM_MAIN> viewer = ViewportGrid[0][3];
    builder.CreateMonitorWindows();
    // The test runs no events after the second build, so the old frame has to be deleted at once.
    // With deleteLater() the pointer would still be set here.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(viewer.isNull());
    ASSERT_NE(MonitorFrames[0], nullptr);
    EXPECT_EQ(ViewportGrid[0][3]->parentWidget(), MonitorFrames[0]);
}

TEST_F(MonitorWindowsTest, FramesRefuseToBeMinimised)
{
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    // 1 means that the frame handled the command itself and so stays up; 0 for maximising means it
    // did not step in.
    EXPECT_EQ(SendMessageA(MonitorFrames[0]->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0), 1);
    EXPECT_EQ(SendMessageA(MonitorFrames[0]->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0), 0);
}

TEST_F(MonitorWindowsTest, MoveableMonitorsAreSizeableAndDraggedByTheirBand)
{
    MoveableMonitors = true;
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    settle();

    for (size_t i = 0; i < 2; ++i) {
        TMonitorFormular* frame = MonitorFrames[i];
        EXPECT_FALSE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
        // A moveable frame starts with this fixed size instead of that of its monitor, and with a
        // border to drag it by.
        EXPECT_EQ(frame->size(), QSize(800, 540));
        EXPECT_TRUE(frame->isVisible());
        ASSERT_TRUE(static_cast<bool>(MenuBands[i]->OnMouseDown));
    }

    std::vector<size_t> moved;
    // Replaces the real window move, which needs a pressed mouse button and a window manager, by a
    // note of which frame was asked.
    for (size_t i = 0; i < 2; ++i)
        MonitorFrames[i]->StartSystemMove = [&moved, i] {
            moved.push_back(i);
            return true;
        };
    // Goes through the handler the builder attached to the band: a press on band 1 must move frame
    // 1 and no other.
    MenuBands[1]->OnMouseDown(Qt::LeftButton, QPoint(5, 5));
    EXPECT_EQ(moved, std::vector<size_t>{1});
    EXPECT_EQ(builder.TopFormMouseDown(MenuBands[0]), 0);
    EXPECT_EQ(moved, (std::vector<size_t>{1, 0}));

    // Anything but a band moves nothing.
    EXPECT_EQ(builder.TopFormMouseDown(MonitorFrames[0]), 0);
    EXPECT_EQ(builder.TopFormMouseDown(nullptr), 0);
    EXPECT_EQ(moved.size(), 2u);
}

TEST_F(MonitorWindowsTest, ResizeIsIgnoredUnlessAllowed)
{
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    settle();
    LogCapture log;
    // Drops the calls made while building, so that an empty list below speaks for the resize
    // handler alone.
    calls.clear();

    builder.MonitorFormResize(MonitorFrames[0]);
    EXPECT_TRUE(calls.empty());
    const std::string text = log.text();
    EXPECT_NE(text.find("Monitor Resize was triggert."), std::string::npos);
    EXPECT_NE(text.find("Monitor Resize is disabled."), std::string::npos);
    // The record keeps its numbers, so a refused resize leaves nothing behind for a later save.
    EXPECT_EQ(*MonitorTable[0], MakeRecord(0, 0, 0, 1920, 1080, 1));
}

TEST_F(MonitorWindowsTest, ResizeRebuildsTheBandForTheNewWidth)
{
    // The default band measures for this test.
    struct Measures
    {
        // Member initialisers run before the constructor body, so the old values are kept before
        // the new ones are set. The destructor puts them back even when an ASSERT leaves the test
        // early.
        int32_t row = NaviIconHeight;
        int32_t tabs = MenuButtonSize;
        Measures() { NaviIconHeight = 65, MenuButtonSize = 32; }
        ~Measures() { NaviIconHeight = row, MenuButtonSize = tabs; }
    } measures;
    AllowMonitorResize = true;
    TwoFullHdMonitors();
    // Puts the default call back in place of the recorder, because this test needs the band to be
    // rebuilt for real.
    builder.Calls.RebuildMenuBand = MonitorWindowCalls().RebuildMenuBand;
    builder.CreateMonitorWindows();
    settle();
    TNEWTOPFORM_R* band = MenuBands[1];
    ASSERT_NE(band, nullptr);
    ASSERT_NE(band->WindowButtonStrip, nullptr);
    // The strip is tied to the right edge, 165 pixels before it: x = 1755 on 1920 pixels and 1435
    // on 1600.
    EXPECT_EQ(band->WindowButtonStrip->x(), 1920 - 165);

    MonitorFrames[1]->setGeometry(1920, 0, 1600, 900);
    ASSERT_TRUE(pumpUntil([] { return MonitorFrames[1]->width() == 1600; }));
    // The width can already be right while the events that rebuild the band are still waiting.
    settle();
    EXPECT_EQ(band->WindowButtonStrip->x(), 1600 - 165);
    // Section 1's sixteen buttons centred on 1600 pixels: (1600 - 994) / 2.
    std::vector<int> lefts;
    // Direct children only, and of these the pictures with a Tag of 0 or more; pictures with a
    // negative Tag do not count as buttons here.
    for (TImage* image : band->findChildren<TImage*>(Qt::FindDirectChildrenOnly))
        if (image->Tag >= 0)
            lefts.push_back(image->x());
    // Must stop the test on a wrong count, since min_element of an empty list could not be read.
    ASSERT_EQ(lefts.size(), 16u);
    EXPECT_EQ(*std::min_element(lefts.begin(), lefts.end()), 303);
    // The other monitor's band keeps its width.
    EXPECT_EQ(MenuBands[0]->WindowButtonStrip->x(), 1920 - 165);
}

TEST_F(MonitorWindowsTest, ResizeStoresAFrameLargerThan200)
{
    AllowMonitorResize = true;
    TwoFullHdMonitors();
    builder.CreateMonitorWindows();
    settle();
    TMonitorFormular* frame = MonitorFrames[1];
    // The frame's Tag holds the layout that a resize sets again. 5 differs from the start layout
    // 3, so the call "SetMonitorLayout(1,5)" can only come from here.
    frame->Tag = 5;

    calls.clear();
    // Exactly 200 is still refused although the height of 600 would do; 201 x 201 below is the
    // smallest size taken.
    frame->setGeometry(1920, 0, 200, 600);
    ASSERT_TRUE(pumpUntil([&] { return frame->width() == 200; }));
    settle();
    EXPECT_EQ(*MonitorTable[1], MakeRecord(1, 1920, 0, 1920, 1080, 2)) << "200 pixels wide is too small";
    EXPECT_TRUE(calls.empty());

    frame->setGeometry(2000, 10, 201, 201);
    ASSERT_TRUE(pumpUntil([&] { return frame->width() == 201 && frame->height() == 201; }));
    settle();
    // Position and size come from the frame, while the index 1 and the menu side 2 stay as they
    // were.
    EXPECT_EQ(*MonitorTable[1], MakeRecord(1, 2000, 10, 201, 201, 2));
    ASSERT_FALSE(calls.empty());
    // The relayout has to come last, after the band and the layout are renewed. The other two
    // calls are looked up anywhere in the list, as their number and order are left open.
    EXPECT_EQ(calls.back(), "RelayoutMonitors(1,1)");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RebuildMenuBand(1)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetMonitorLayout(1,5)"), calls.end());
    EXPECT_TRUE(ForceLayout);
    EXPECT_EQ(*MonitorTable[0], MakeRecord(0, 0, 0, 1920, 1080, 1));

    // Not one of the frames: nothing happens.
    calls.clear();
    TForm stranger;
    builder.MonitorFormResize(&stranger);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MonitorWindowsTest, ResizeReloadsTheSkinBackgroundFromTheProgramFolderAtLeast1200)
{
    AllowMonitorResize = true;
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 800, 600, 1)});
    builder.CreateMonitorWindows();
    settle();

    // The skin lies in the program's folder; the program runs from another
    // current folder, which holds a skin of another colour.
    TempFolder folder;
    QDir().mkpath(QString::fromStdString(folder.file("skin")));
    QImage source(64, 48, QImage::Format_RGB32);
    // One even colour survives any scaling, so a single pixel is enough to tell which file was
    // loaded.
    source.fill(QColor(28, 55, 55));
    ASSERT_TRUE(source.save(QString::fromStdString(folder.file("skin/aurorabig.bmp")), "BMP"));
    SetSkinFolder(folder.file("skin"));
    TempFolder elsewhere;
    QDir().mkpath(QString::fromStdString(elsewhere.file("skin")));
    QImage decoy(64, 48, QImage::Format_RGB32);
    decoy.fill(Qt::blue);
    ASSERT_TRUE(decoy.save(QString::fromStdString(elsewhere.file("skin/aurorabig.bmp")), "BMP"));
    const QString previous = QDir::currentPath();
    // From here on a path relative to the current folder would find the blue decoy, so only a load
    // from the skin folder gives the expected colour.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(elsewhere.path())));

    QImage skin(10, 10, QImage::Format_RGB32);
    skin.fill(Qt::red);
    // The picture is handed out by address and replaced in place, so it must live until the resize
    // has been handled.
    builder.Calls.SkinBackground = [&skin] { return &skin; };
    MonitorFrames[0]->setGeometry(0, 0, 1600, 900);
    // The result is kept and checked only after the current folder and the skin folder are put
    // back. An ASSERT here would leave the test with both still changed for the tests that follow.
    const bool resized = pumpUntil([] { return MonitorFrames[0]->width() == 1600; });
    settle();
    QDir::setCurrent(previous);
    SetSkinFolder("");
    ASSERT_TRUE(resized);

    // The width follows the frame, but the height of 900 is raised to 1200. The picture set above
    // was 10 x 10, so the size also proves that it was replaced.
    EXPECT_EQ(skin.size(), QSize(1600, 1200));
    // The skin's alpha (1 on every pixel) leaves the colour as it is.
    EXPECT_EQ(skin.pixelColor(800, 600), QColor(28, 55, 55, 1));
}

} // namespace

// The loading overlay: its grids per layout code, the state pictures, where
// it shows, when it does not, and its rounded shape.

#include "TestMonitorSetupSupport.h"

#include "GlyphResources.h"
#include "LayoutShellCalls.h"
#include "SettingsGlobals.h"
#include "TImage.h"
#include "TPanel.h"
#include "TTopLoad.h"
#include "TVistaOptik.h"

#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// The monitors of a test (1920 x 1080 each, side by side) and the overlay's
// settings, restored afterwards.
class TopLoadTest : public ::testing::Test
{
protected:
    // The initialisers save the settings before the body changes them. The monitor records are
    // owned by unique_ptr, so they are moved out, and this must happen before monitors(2), which
    // resets every slot.
    TopLoadTest() : savedEnabled(EnableLoadScreen), savedDefault(DefaultLoadScreen), savedCount(MonitorCount)
    {
        setuptest::application();
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            savedTable[i] = std::move(MonitorTable[i]);
        monitors(2);
        EnableLoadScreen = true;
        DefaultLoadScreen = 0;
    }
    ~TopLoadTest() override
    {
        // Moving the saved records back destroys the test's own ones, and a slot that was empty
        // before becomes null again.
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            MonitorTable[i] = std::move(savedTable[i]);
        EnableLoadScreen = savedEnabled;
        DefaultLoadScreen = savedDefault;
        MonitorCount = savedCount;
    }

    static void monitors(int32_t count)
    {
        // Every slot is emptied first so that a smaller count leaves no record of an earlier call
        // behind, as when a test goes from two monitors to one. The count must not exceed the size
        // of the table.
        for (auto& record : MonitorTable)
            record.reset();
        for (int32_t i = 0; i < count; ++i)
            MonitorTable[static_cast<size_t>(i)] =
                std::make_unique<MonitorRecord>(setuptest::Screen(1920 * i, 0, 1920, 1080));
        MonitorCount = count;
    }

    // "name x,y wxh" of every cell of a monitor panel, in child order.
    static std::vector<std::string> cells(TPanel* panel)
    {
        // One string per cell lets a single vector comparison check name, order and geometry
        // together, and a failure prints the whole grid.
        std::vector<std::string> out;
        for (TPanel* cell : panel->findChildren<TPanel*>(Qt::FindDirectChildrenOnly)) {
            const QRect g = cell->geometry();
            out.push_back(cell->objectName().toStdString() + " " + std::to_string(g.x()) + "," +
                          std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" + std::to_string(g.height()));
        }
        return out;
    }

    // Finds a cell's state image by object name: monitor 1, viewport 2 is IMG_1_VP_2 inside
    // MON_1_VP_2. The result is null when the grid has no such cell or the cell has no image, so
    // callers that dereference it must ask for a viewport the current layout code provides.
    static TImage* image(TTopLoad& overlay, int32_t monitor, int32_t viewport)
    {
        const std::string n = std::to_string(monitor) + "_VP_" + std::to_string(viewport);
        TPanel* panel = monitor == 0 ? overlay.Mon1 : overlay.Mon2;
        auto* cell = panel->findChild<TPanel*>(QString::fromStdString("MON_" + n));
        return cell == nullptr ? nullptr : cell->findChild<TImage*>(QString::fromStdString("IMG_" + n));
    }

    bool savedEnabled;
    int32_t savedDefault;
    int32_t savedCount;
    std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> savedTable;
};

TEST_F(TopLoadTest, TheFormAsBuilt)
{
    TTopLoad overlay;
    EXPECT_TRUE(overlay.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QSize(539, 286), overlay.size());
    EXPECT_EQ(TQVString("TopLoad"), overlay.Caption());
    EXPECT_EQ(QStringLiteral("Ladevorgang ..."), overlay.Label1->text());
    EXPECT_EQ(18, overlay.Label1->font().pointSize());
    EXPECT_EQ(QPoint(24, 24), overlay.Label1->pos());
    EXPECT_EQ(QRect(16, 64, 249, 193), overlay.Mon1->geometry());
    EXPECT_EQ(QRect(271, 64, 249, 193), overlay.Mon2->geometry());
    EXPECT_EQ(1, overlay.LayoutCode0);
    EXPECT_EQ(1, overlay.LayoutCode1);
    ASSERT_NE(nullptr, SkinOf(&overlay));
    EXPECT_EQ(0, SkinOf(&overlay)->GlyphNumber());
    EXPECT_FALSE(overlay.isVisible());

    // The count changes before the second overlay is built, because the width and the hidden panel
    // are checked straight after construction. The narrower 280 still holds Mon1, which ends at 16
    // + 249 = 265.
    monitors(1);
    TTopLoad single;
    EXPECT_EQ(280, single.width());
    EXPECT_TRUE(single.Mon2->isHidden());
    EXPECT_FALSE(single.Mon1->isHidden());
}

TEST_F(TopLoadTest, EachLayoutCodeGivesItsGrid)
{
    struct Case
    {
        int32_t monitor;
        int32_t code;
        std::vector<std::string> cells;
    };
    // The cells share the panel less one pixel on each side, 247 x 191, rounded down: two columns
    // are 123 wide and start at 1 and 124, four are 61 wide, and three rows of 63 start at 1, 64
    // and 127. Pixels left over by the division stay uncovered at the right and bottom.
    const std::vector<Case> cases = {
        {0, 3, {"MON_0_VP_1 1,1 123x95", "MON_0_VP_2 124,1 123x95", "MON_0_VP_3 1,96 123x95", "MON_0_VP_4 124,96 123x95"}},
        {1, 9, {"MON_1_VP_1 1,1 61x95", "MON_1_VP_2 62,1 61x95", "MON_1_VP_3 123,1 61x95", "MON_1_VP_4 184,1 61x95",
                "MON_1_VP_5 1,96 61x95", "MON_1_VP_6 62,96 61x95", "MON_1_VP_7 123,96 61x95",
                "MON_1_VP_8 184,96 61x95"}},
        {0, 0, {"MON_0_VP_1 1,1 247x191"}},
        {0, 1, {"MON_0_VP_1 1,1 123x191", "MON_0_VP_2 124,1 123x191"}},
        {0, 2, {"MON_0_VP_1 1,1 247x95", "MON_0_VP_2 1,96 247x95"}},
        {0, 7, {"MON_0_VP_1 1,1 123x63", "MON_0_VP_2 124,1 123x63", "MON_0_VP_3 1,64 123x63",
                "MON_0_VP_4 124,64 123x63", "MON_0_VP_5 1,127 123x63", "MON_0_VP_6 124,127 123x63"}},
        // Codes without a regular grid: one cell.
        {0, 4, {"MON_0_VP_1 1,1 247x191"}},
        {1, 10, {"MON_1_VP_1 1,1 247x191"}},
        {0, 12, {"MON_0_VP_1 1,1 247x191"}},
    };
    // One overlay takes all cases in turn, so a cell left over from the previous grid would turn
    // up in the next list.
    TTopLoad overlay;
    for (const Case& c : cases) {
        SCOPED_TRACE("monitor " + std::to_string(c.monitor) + " code " + std::to_string(c.code));
        overlay.SetMonitorLayout(c.monitor, c.code);
        EXPECT_EQ(c.cells, cells(c.monitor == 0 ? overlay.Mon1 : overlay.Mon2));
        EXPECT_EQ(c.code, c.monitor == 0 ? overlay.LayoutCode0 : overlay.LayoutCode1);
        EXPECT_NE(nullptr, image(overlay, c.monitor, 1));
    }
    // A third monitor is not drawn.
    overlay.SetMonitorLayout(2, 3);
    // These are still the codes of each monitor's last case, 12 and 10, so the call for monitor 2
    // altered neither.
    EXPECT_EQ(12, overlay.LayoutCode0);
    EXPECT_EQ(10, overlay.LayoutCode1);
}

TEST_F(TopLoadTest, StatePicturesGoIntoTheirCellOnly)
{
    TTopLoad overlay;
    overlay.SetMonitorLayout(0, 3);
    // Code 3 has four cells, so viewport 5 names none and the call must not spill into another
    // cell.
    overlay.SetViewportState(0, 5, 2);
    for (int32_t v = 1; v <= 4; ++v)
        EXPECT_TRUE(image(overlay, 0, v)->Picture().isNull()) << v;

    // Code 6 does have a fifth cell, so the same call now has a target.
    overlay.SetMonitorLayout(0, 6);
    overlay.SetViewportState(0, 5, 2);
    const QImage empty = LoadNamedPicture("NavHangEmpty");
    // A picture that failed to load would be null and equal to that of an untouched cell, and the
    // comparison below would prove nothing.
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(empty, image(overlay, 0, 5)->Picture());
    EXPECT_TRUE(image(overlay, 0, 5)->Center);

    overlay.SetMonitorLayout(1, 3);
    // State 0 selects NavHangOK and 1 NavHangNOK; state 2, used above, selects NavHangEmpty.
    overlay.SetViewportState(1, 1, 0);
    overlay.SetViewportState(1, 2, 1);
    EXPECT_EQ(LoadNamedPicture("NavHangOK"), image(overlay, 1, 1)->Picture());
    EXPECT_EQ(LoadNamedPicture("NavHangNOK"), image(overlay, 1, 2)->Picture());
    // Other states, monitors and numbers change nothing.
    overlay.SetViewportState(1, 3, 3);
    overlay.SetViewportState(1, 4, -1);
    overlay.SetViewportState(2, 1, 0);
    // Viewports count from 1, so 0 names no cell; the last check below makes sure it was not taken
    // for the first one.
    overlay.SetViewportState(0, 0, 0);
    EXPECT_TRUE(image(overlay, 1, 3)->Picture().isNull());
    EXPECT_TRUE(image(overlay, 1, 4)->Picture().isNull());
    EXPECT_TRUE(image(overlay, 0, 1)->Picture().isNull());
}

TEST_F(TopLoadTest, ShowsCentredOnTheMonitorAsked)
{
    struct Case
    {
        int32_t defaultScreen;
        int32_t asked;
        QPoint place;
    };
    // The centred place is (1920 - 539) / 2 = 690 and (1080 - 286) / 2 = 397, plus 1920 on monitor
    // 1, which gives 2610. Asking for -1 takes the default screen, while an asked 0 or 1 wins over
    // it. With two monitors, default 3 and asked 7 match none and end on monitor 0.
    const std::vector<Case> cases = {
        {1, -1, {2610, 397}}, {3, -1, {690, 397}}, {0, 1, {2610, 397}}, {1, 0, {690, 397}}, {0, 7, {690, 397}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.defaultScreen) + " " + std::to_string(c.asked));
        DefaultLoadScreen = c.defaultScreen;
        TTopLoad overlay;
        overlay.ShowOnMonitor(c.asked);
        EXPECT_TRUE(overlay.isVisible());
        EXPECT_EQ(c.place, overlay.pos());
        EXPECT_EQ(QSize(539, 286), overlay.size());
        overlay.Hide();
    }
}

TEST_F(TopLoadTest, SwitchedOffItNeverShowsButItsGridsFollowTheLayouts)
{
    EnableLoadScreen = false;
    TTopLoad overlay;
    // Both ways of asking are tried, the default screen through -1 and an explicit monitor; the
    // switch overrides either.
    overlay.ShowOnMonitor(-1);
    overlay.ShowOnMonitor(0);
    EXPECT_FALSE(overlay.isVisible());
    overlay.SetMonitorLayout(0, 8);
    EXPECT_EQ(9u, cells(overlay.Mon1).size());
}

TEST_F(TopLoadTest, ASecondShowKeepsPlaceAndGridsAndEachShowStartsWithEmptyCells)
{
    TTopLoad overlay;
    overlay.SetMonitorLayout(0, 3);
    overlay.ShowOnMonitor(1);
    overlay.SetViewportState(0, 2, 0);
    // The picture has to be there first, or the later checks that it is kept and then cleared
    // would say nothing.
    ASSERT_FALSE(image(overlay, 0, 2)->Picture().isNull());
    // The overlay is already visible, so this request neither moves it from monitor 1 nor clears
    // its cells.
    overlay.ShowOnMonitor(0);
    EXPECT_EQ(QPoint(2610, 397), overlay.pos());
    EXPECT_FALSE(image(overlay, 0, 2)->Picture().isNull());

    // After Hide the next show counts as a new one: it goes to the monitor asked and empties the
    // pictures, while the four cells of code 3 remain.
    overlay.Hide();
    overlay.ShowOnMonitor(0);
    EXPECT_EQ(QPoint(690, 397), overlay.pos());
    EXPECT_EQ(4u, cells(overlay.Mon1).size());
    EXPECT_TRUE(image(overlay, 0, 2)->Picture().isNull());
}

// Sends a press and a release straight to the target, with the point in the target's own
// coordinates. If the target ignores a mouse event, Qt offers it to the parent with the position
// mapped.
void overlayClick(QWidget* target, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

TEST_F(TopLoadTest, AClickOnTheBackgroundHidesItAClickOnTheTextOrAGridDoesNot)
{
    TTopLoad overlay;
    overlay.ShowOnMonitor(0);
    ASSERT_TRUE(overlay.isVisible());
    // The label lets the click through to the form: still not the background.
    overlayClick(overlay.Label1, QPoint(5, 5));
    // The clicks that must not hide the overlay come before the one that does, so a single
    // visibility check covers both.
    overlayClick(overlay.Mon1, QPoint(5, 5));
    EXPECT_TRUE(overlay.isVisible());
    // This point is background: y 30 lies above both grids, which start at 64, and x 400 is far to
    // the right of the label's start at 24.
    overlayClick(&overlay, QPoint(400, 30));
    EXPECT_FALSE(overlay.isVisible());
}

TEST_F(TopLoadTest, TheMaskLeavesOutTheFourCorners)
{
    TTopLoad overlay;
    overlay.ShowOnMonitor(0);
    const QRegion mask = overlay.mask();
    const int w = overlay.width();
    const int h = overlay.height();
    // The far points mirror the near ones, counted from the last pixel w - 1: w - 4 matches 3,
    // which is 535 for a width of 539. Points 3,3 and its mirror make sure that more than the
    // outermost pixel is cut.
    for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(3, 3),
                          QPoint(w - 4, h - 4)})
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    // Points 19,19 and w - 20,h - 20 are the inner corners of the 20 x 20 corner squares, so a
    // mask that removed whole squares instead of rounding them would fail here.
    for (QPoint inside : {QPoint(20, 0), QPoint(0, 20), QPoint(w / 2, h / 2), QPoint(w - 21, h - 1), QPoint(19, 19),
                          QPoint(w - 20, h - 20)})
        EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();
}

TEST_F(TopLoadTest, TheLayoutEnginesCallReachesTheOverlay)
{
    TTopLoad overlay;
    TTopLoad* saved = TopLoad;
    // TopLoadSetMonitorLayout works on the global TopLoad, so the local overlay is put there for
    // the two calls. The old pointer goes back right after them, because the overlay dies with
    // this function.
    TopLoad = &overlay;
    TopLoadSetMonitorLayout(0, 8);
    TopLoadSetMonitorLayout(1, 2);
    TopLoad = saved;
    EXPECT_EQ(9u, cells(overlay.Mon1).size());
    EXPECT_EQ(2u, cells(overlay.Mon2).size());
    EXPECT_EQ(8, overlay.LayoutCode0);
}

} // namespace

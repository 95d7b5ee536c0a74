// Keys and wheel steps sent to real viewer windows: viewport switching over
// the monitors, Escape, the copy and mark shortcuts, and the wheel's
// selection, scrolling, acceleration and magnifier zoom.

#include "LayoutTestSupport.h"
#include "MonitorLayoutEngines.h"

#include "MagnifierState.h"
#include "MouseToolState.h"
#include "ShortCuts.h"
#include "TElHotKey.h"
#include "TKeyboard.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "VclControls.h"
#include "WinKeyState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWheelEvent>

using layouttest::LayoutFixture;
using layouttest::Record;
using viewertest::ScopedGlobal;

namespace {

// Builds two monitors of viewer windows and sends key and wheel events straight to their widgets,
// without the window system. A test selects a viewer through the grid, sends an event, and then
// reads the grid's selection, a scroll bar position or one of the global tool states. Delivery is
// synchronous, so the result can be checked on the next line. Key states outlive a single event,
// so they are reset before and after each test.
class ViewerKeys : public LayoutFixture
{
protected:
    ViewerKeys() : LayoutFixture(viewertest::FixtureContext::Own) {}

    void SetUp() override
    {
        // The monitors stand side by side: monitor 1 starts at x = 1920, where monitor 0 ends.
        SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1920, 1080)});
        MakeMonitors();
        // The tab tests depend on this layout: viewer 3 is the last one shown on monitor 1, and
        // viewer 15 must be shown by hand.
        form->Layouts->SetMonitorLayout(0, 3);
        form->Layouts->SetMonitorLayout(1, 3);
        // All 32 viewers get an empty TabPause, so whatever calls it returns at once.
        for (int32_t m = 0; m < 2; ++m)
            for (int32_t j = 0; j < 16; ++j)
                V(m, j)->TabPause = [] {};
        ResetKeyStates();
    }
    void TearDown() override { ResetKeyStates(); }

    // Only the press is sent, without a release. A Shift pressed this way therefore still counts
    // as held for later presses, until ResetKeyStates.
    static void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &press);
    }

    // A wheel step of the angle delta over the tile, sent to a widget; true
    // when it was handled.
    static bool Wheel(QWidget* target, TImage* over, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The pointer position comes from the tile, while the event goes to the target. A test can
        // thus send the wheel to one viewer with the pointer over another. A delta of 120 is one
        // notch, and a negative one scrolls towards higher positions.
        const QPoint global = over->mapToGlobal(QPoint(20, 20));
        QWheelEvent event(target->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    // Viewer j of monitor 0 shows a loaded series of n images, one tile.
    TFORM_MAIN* Loaded(int32_t j, int32_t slot, int32_t n)
    {
        // The series is loaded and its slot assigned before the scroll range is updated, since the
        // range has to reflect the images of that slot.
        LoadSeries(slot, n);
        TFORM_MAIN* viewer = V(0, j);
        viewer->SeriesSlot = slot;
        viewer->UpdateScrollRange();
        return viewer;
    }

    // Gives nullptr when no viewport is selected.
    TFORM_MAIN* Selected() { return form->ViewerGrid->GetActiveViewport(); }
};

} // namespace

TEST_F(ViewerKeys, TabAndShiftTabWalkTheViewerTableOverTheMonitors)
{
    // Tab from viewer 15 of the last monitor wraps to the first viewer.
    V(1, 15)->Show();
    form->ViewerGrid->SelectViewport(V(1, 15), nullptr, true, true);
    Press(V(1, 15), Qt::Key_Tab);
    EXPECT_EQ(Selected(), V(0, 0));
    Press(V(0, 0), Qt::Key_Tab);
    EXPECT_EQ(Selected(), V(0, 1));

    // Shift+Tab: the Shift key comes from the key tracker.
    Press(V(0, 0), Qt::Key_Shift, Qt::ShiftModifier);
    // Pressing Shift must leave the starting point alone, so the selection is set again after it.
    // Qt reports Tab with Shift as Key_Backtab.
    form->ViewerGrid->SelectViewport(V(0, 0), nullptr, true, true);
    Press(V(0, 0), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), V(1, 15));
    // With viewer 15 hidden again, the same step back from the first viewer passes over 15 down to
    // 4 and lands on viewer 3.
    V(1, 15)->Hide();
    form->ViewerGrid->SelectViewport(V(0, 0), nullptr, true, true);
    Press(V(0, 0), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), V(1, 3));
}

TEST_F(ViewerKeys, TabComesBackToTheStartWhenEveryOtherViewerIsHidden)
{
    // Hides 31 of the 32 viewers. The walk has to pass all of them and still end, back at its
    // start, instead of looping on.
    for (int32_t m = 0; m < 2; ++m)
        for (int32_t j = 0; j < 16; ++j)
            if (m != 0 || j != 2)
                V(m, j)->Hide();
    form->ViewerGrid->SelectViewport(V(0, 2), nullptr, true, true);
    Press(V(0, 2), Qt::Key_Tab);
    EXPECT_EQ(Selected(), V(0, 2));
    // The window's own flag is checked too, because a walk that deselects its start must select it
    // again on arrival.
    EXPECT_TRUE(V(0, 2)->Selected);
}

TEST_F(ViewerKeys, TabWithoutASelectedViewportSelectsNothing)
{
    // A walk given nullptr starts from the selected viewport, so without one it has no starting
    // place. The window that receives the Tab key does not stand in for it.
    form->ViewerGrid->DeselectAllViewports(false);
    Press(V(0, 1), Qt::Key_Tab);
    form->ViewerGrid->SelectNextViewport(nullptr);
    form->ViewerGrid->SelectPreviousViewport(nullptr);
    EXPECT_EQ(Selected(), nullptr);
}

TEST_F(ViewerKeys, EscapeResetsTheToolsAndTheDrawingStateAndRepaints)
{
    TFORM_MAIN* viewer = V(0, 0);
    // The tool, draw point, handle and measurement are first moved away from the values expected
    // below, so that the checks can only pass if Escape resets them.
    form->ViewerGrid->SetToolOnAllViewports(MouseTool{5});
    LastDrawPoint = DrawPoint{30, 40};
    GrabHandle = 2;
    LastMeasurement[MeasuredDistance] = 12.5f;
    // The red fill is a marker: it would still be in the middle of the picture if Escape did not
    // repaint.
    viewer->PAN_TEMP_1->Picture().fill(Qt::red);

    Press(viewer, Qt::Key_Escape);
    EXPECT_EQ(CurrentMouseTool, MouseTool{0});
    EXPECT_EQ(LastDrawPoint.X, -1);
    EXPECT_EQ(LastDrawPoint.Y, -1);
    EXPECT_EQ(CurrentAnnotation, nullptr);
    EXPECT_EQ(GrabHandle, -1);
    EXPECT_EQ(LastMeasurement[MeasuredDistance], 0.0f);
    const QImage& picture = viewer->PAN_TEMP_1->Picture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_NE(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::red));
}

TEST_F(ViewerKeys, AKeyTheShortcutHookTakesNeverReachesTheViewer)
{
    TKeyboard keyboard(nullptr);
    // The hook finds the keyboard through this global. It is declared after the keyboard, so the
    // old pointer is back before the keyboard is destroyed.
    ScopedGlobal<TKeyboard*> shortcuts{Keyboard, &keyboard};
    // Tab held by a function that runs nothing: the selection stays. (The
    // shortcut form refuses Escape, letters and digits, so Tab stands in.)
    keyboard.FindHotKey("EDGE")->SetText("Tab");
    // Stops here if the text was not taken as a shortcut, since the unchanged selection below
    // would then prove nothing about the hook.
    ASSERT_EQ(keyboard.FindHotKey("EDGE")->HotKey(), TextToShortCut("Tab"));
    form->ViewerGrid->SelectViewport(V(0, 0), nullptr, true, true);
    Press(V(0, 0), Qt::Key_Tab);
    EXPECT_EQ(Selected(), V(0, 0));
    // Free again, the viewer has it.
    keyboard.FindHotKey("EDGE")->SetHotKey(0);
    Press(V(0, 0), Qt::Key_Tab);
    EXPECT_EQ(Selected(), V(0, 1));
}

TEST_F(ViewerKeys, CtrlCPutsTheFirstTilesPictureOnTheClipboard)
{
    TFORM_MAIN* viewer = V(0, 0);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    // The yellow diagonal makes a mirrored or shifted copy differ from the original, which a plain
    // fill would not show.
    for (int x = 0; x < 64; ++x)
        picture.setPixelColor(x, x % 48, Qt::yellow);
    viewer->PAN_TEMP_1->SetPicture(picture);
    Press(viewer, Qt::Key_C, Qt::ControlModifier);
    // The clipboard may return another pixel format, and QImage compares images of different
    // formats as unequal.
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copied, picture);
    // A null override cursor means that no wait cursor was left behind by the copy.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ViewerKeys, CtrlAMarksEveryImageAndASecondOneClearsTheMarks)
{
    TFORM_MAIN* viewer = Loaded(0, 4, 5);
    // One image is marked beforehand: toggling each image separately would clear this one, whereas
    // the first press has to mark all five. Image numbers start at 1.
    store.GetDataChange(4, 2)->Marked = true;
    viewer->Loading = true;
    Press(viewer->PAN_TEMP_1, Qt::Key_A, Qt::ControlModifier);
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_TRUE(store.GetDataChange(4, i)->Marked) << i;
    EXPECT_FALSE(viewer->Loading);
    // The same press again (Qt may reuse the event's place).
    Press(viewer->PAN_TEMP_1, Qt::Key_A, Qt::ControlModifier);
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_FALSE(store.GetDataChange(4, i)->Marked) << i;
    EXPECT_FALSE(viewer->Loading);
}

TEST_F(ViewerKeys, ArrowAndPageKeysOfTheControlsReachTheWindow)
{
    TFORM_MAIN* viewer = Loaded(0, 2, 6);
    viewer->ScrollBar1->SetPosition(0);
    // The keys go to child controls that could use them up themselves; the position moving from 0
    // to 1 and back shows that they scroll the series.
    Press(viewer->ScrollBar1, Qt::Key_Down);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 1);
    Press(viewer->Edit1, Qt::Key_Up);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
}

TEST_F(ViewerKeys, FirstWheelStepOverAnotherViewerOnlySelectsIt)
{
    ScopedGlobal<bool> focus(ScrollFocusHandlingNeu, true);
    TFORM_MAIN* first = Loaded(0, 2, 10);
    TFORM_MAIN* second = Loaded(1, 4, 10);
    form->ViewerGrid->SelectViewport(first, nullptr, true, true);

    // The step counts as handled although nothing scrolls: it is spent on the selection. The same
    // step sent again finds the viewer selected and moves it by one row.
    EXPECT_TRUE(Wheel(second, second->PAN_TEMP_1, -120));
    EXPECT_EQ(Selected(), second);
    EXPECT_EQ(second->ScrollBar1->Position(), 0);
    EXPECT_TRUE(Wheel(second, second->PAN_TEMP_1, -120));
    EXPECT_EQ(second->ScrollBar1->Position(), 1);
    EXPECT_EQ(first->ScrollBar1->Position(), 0);
}

TEST_F(ViewerKeys, WithoutFocusHandlingAViewerWithoutSeriesTakesNothing)
{
    ScopedGlobal<bool> focus(ScrollFocusHandlingNeu, false);
    TFORM_MAIN* first = Loaded(0, 2, 10);
    form->ViewerGrid->SelectViewport(first, nullptr, true, true);
    TFORM_MAIN* empty = V(0, 1);
    // The first viewer receives the event, but the tile under the pointer decides. The step is not
    // passed to the selected viewer either, so its position stays at 0.
    EXPECT_FALSE(Wheel(first, empty->PAN_TEMP_1, -120));
    EXPECT_EQ(Selected(), first);
    EXPECT_EQ(first->ScrollBar1->Position(), 0);
    // A loaded one is selected.
    TFORM_MAIN* other = Loaded(2, 6, 10);
    EXPECT_TRUE(Wheel(first, other->PAN_TEMP_1, -120));
    EXPECT_EQ(Selected(), other);
    EXPECT_EQ(first->ScrollBar1->Position(), 0);
}

TEST_F(ViewerKeys, NotchesAndAccelerationDecideTheRowsScrolled)
{
    ScopedGlobal<int32_t> multi(WheelAccelerationMulti, 3);
    struct Case {
        bool acceleration;
        Qt::KeyboardModifiers modifiers;
        int delta;
        int32_t start;
        int32_t position;
    };
    // Three notches with a multiplier of 3 move 7 rows, in line with 1 + (3 - 1) * 3, and one
    // notch moves 1. Upwards from row 10 that gives 3 and 9. Control accelerates even when the
    // setting is off; without either, three notches move a single row.
    const Case cases[] = {
        {true, Qt::NoModifier, -360, 0, 7},
        {true, Qt::NoModifier, -120, 0, 1},
        {false, Qt::ControlModifier, -360, 0, 7},
        {false, Qt::NoModifier, -360, 0, 1},
        {true, Qt::NoModifier, 360, 10, 3},
        {true, Qt::NoModifier, 120, 10, 9},
    };
    TFORM_MAIN* viewer = Loaded(0, 2, 20);
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    for (const Case& c : cases) {
        ScopedGlobal<bool> acceleration(WheelAcceleration, c.acceleration);
        viewer->ScrollBar1->SetPosition(c.start);
        EXPECT_TRUE(Wheel(viewer, viewer->PAN_TEMP_1, c.delta, c.modifiers));
        EXPECT_EQ(viewer->ScrollBar1->Position(), c.position) << c.delta << " " << c.acceleration;
        // A remainder left here would be added to the next case's step.
        EXPECT_EQ(PendingScrollOffset, 0);
    }
}

TEST_F(ViewerKeys, PartsOfANotchScrollOnceTheyMakeUpAWholeOne)
{
    ScopedGlobal<bool> acceleration(WheelAcceleration, true);
    TFORM_MAIN* viewer = Loaded(0, 2, 20);
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    // The parts add up: -50 and -50 make -100, short of a notch, and -20 completes -120 for one
    // row.
    Wheel(viewer, viewer->PAN_TEMP_1, -50);
    Wheel(viewer, viewer->PAN_TEMP_1, -50);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
    Wheel(viewer, viewer->PAN_TEMP_1, -20);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 1);
    // Parts that cancel out scroll nothing.
    Wheel(viewer, viewer->PAN_TEMP_1, 60);
    Wheel(viewer, viewer->PAN_TEMP_1, -60);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 1);
}

TEST_F(ViewerKeys, WithTheMagnifierTheWheelZoomsItAndIsNotHandled)
{
    TFORM_MAIN* viewer = Loaded(0, 2, 20);
    form->ViewerGrid->SelectViewport(viewer, nullptr, true, true);
    ScopedGlobal<float> zoom(Magnifier.ZoomFactor, 3.0f);
    // This flag turns the wheel from scrolling to zooming, and the scroll bar must stay at 0
    // throughout.
    viewer->MagnifierDrag = true;
    EXPECT_FALSE(Wheel(viewer, viewer->PAN_TEMP_1, 120));
    // One step up takes 3.0 to 3.3 and one step down takes it back; the comparison allows for
    // float rounding.
    EXPECT_NEAR(Magnifier.ZoomFactor, 3.3f, 1e-5);
    EXPECT_FALSE(Wheel(viewer, viewer->PAN_TEMP_1, -120));
    EXPECT_NEAR(Magnifier.ZoomFactor, 3.0f, 1e-5);
    Magnifier.ZoomFactor = 16.0f;
    Wheel(viewer, viewer->PAN_TEMP_1, 120);
    // From 16 a step gives exactly 17, not the 17.6 that the ratio of 1.1 seen above would give.
    EXPECT_EQ(Magnifier.ZoomFactor, 17.0f);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
    viewer->MagnifierDrag = false;
}

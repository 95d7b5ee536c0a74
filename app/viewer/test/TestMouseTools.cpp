// The mouse tools: the binding resolver, the tool cursors, the delayed start
// of the hold tools with its temporary tool, and the tool across viewports.

#include "MouseTestSupport.h"
#include "ViewerControllerCalls.h"

#include <QCursor>

#include <tuple>

namespace {

using mousetest::MouseFixture;

// The order matters: bound() probes the tools in this order, so an expected list of several tools
// would have to follow it. Tools 0 and 5 are absent, so an empty result means only that none of
// these ten matched. Plain left with tool 5 current gives an empty list although tool 5 itself
// matches.
const std::vector<int32_t> BoundTools{24, 15, 23, 25, 13, 12, 3, 14, 26, 27};

// The tools a set binds (in the current phase and with the current tool).
std::vector<int32_t> bound(TShiftState shift)
{
    std::vector<int32_t> tools;
    for (int32_t tool : BoundTools)
        if (ToolMatchesShift(MouseTool{tool}, nullptr, 0, 0, shift))
            tools.push_back(tool);
    return tools;
}

// One row of the table: current and hold go into the globals the resolver reads, shift is the set
// of keys and buttons asked about, and expected is what bound() must return for it.
struct MatchCase {
    const char* name;
    int32_t current;
    bool hold;
    TShiftState shift;
    std::vector<int32_t> expected;
};

// TEST_P needs a fixture that carries a parameter; the plain tests below keep using MouseFixture
// without one.
class ToolMatches : public MouseFixture, public ::testing::WithParamInterface<MatchCase>
{
};

TEST_P(ToolMatches, OneEntryOfTheBindingsOrNone)
{
    const MatchCase& c = GetParam();
    // Both globals must be set before bound() runs, because the resolver takes the current tool
    // and the phase from them and not from its arguments.
    CurrentMouseTool = MouseTool{c.current};
    ToolHoldPhase = c.hold;
    // Comparing the whole list catches a second tool that matches the same set as well as a
    // missing one.
    EXPECT_EQ(bound(c.shift), c.expected) << c.name;
}

// The phase picks the entry: middle gives 3 at once but 15 when held. Held plain left gives the
// current tool if that is 13 or 3, yet adding Ctrl to 13 gives nothing, as the choice of tool
// counts for the plain left button only. Shift outweighs Ctrl: Ctrl+Shift+left gives 27, the same
// as Shift+left.
INSTANTIATE_TEST_SUITE_P(
    Bindings, ToolMatches,
    ::testing::Values(
        MatchCase{"tool 5 owns the plain left button", 5, false, {ssLeft}, {}},
        MatchCase{"plain left", 0, false, {ssLeft}, {25}}, MatchCase{"right", 0, false, {ssRight}, {24}},
        MatchCase{"middle", 0, false, {ssMiddle}, {3}},
        MatchCase{"left and right", 0, false, {ssLeft, ssRight}, {23}},
        MatchCase{"Ctrl+left", 0, false, {ssCtrl, ssLeft}, {26}},
        MatchCase{"Shift+left", 0, false, {ssShift, ssLeft}, {27}},
        MatchCase{"Ctrl+Shift+left", 0, false, {ssCtrl, ssShift, ssLeft}, {27}},
        MatchCase{"Alt+left", 0, false, {ssAlt, ssLeft}, {3}},
        MatchCase{"Ctrl+Alt+left: an empty entry", 0, false, {ssCtrl, ssAlt, ssLeft}, {}},
        MatchCase{"three modifiers", 0, false, {ssCtrl, ssShift, ssAlt, ssLeft}, {}},
        MatchCase{"middle with left", 0, false, {ssMiddle, ssLeft}, {}},
        MatchCase{"no button", 0, false, {ssCtrl}, {}},
        MatchCase{"held middle", 0, true, {ssMiddle}, {15}},
        MatchCase{"held left and right", 0, true, {ssLeft, ssRight}, {23}},
        MatchCase{"held plain left with tool 5: still tool 5's", 5, true, {ssLeft}, {}},
        MatchCase{"held plain left with the magnifier chosen", 13, true, {ssLeft}, {13}},
        MatchCase{"held plain left with pan chosen", 3, true, {ssLeft}, {3}},
        MatchCase{"held Ctrl+left with the magnifier chosen: the bindings", 13, true, {ssCtrl, ssLeft}, {}}));

TEST_F(MouseFixture, AnEmptyEntryBindsNotEvenThePointerTool)
{
    // Tool 0 is a real tool and also the value of an empty entry. A resolver that merely compared
    // entry and tool would let tool 0 match every unbound combination. If this entry were filled,
    // the checks below would prove nothing, hence the ASSERT.
    ASSERT_EQ(MouseBindings.Get(BindingGroup::StrgAlt, BindingSlot::Left), MouseTool{0});
    const std::vector<TShiftState> emptyEntries{
        {ssCtrl, ssAlt, ssLeft}, {ssCtrl, ssAlt, ssRight}, {ssAlt, ssRight}, {ssShift, ssMiddle}, {ssCtrl, ssLeft, ssRight}};
    for (bool hold : {false, true}) {
        ToolHoldPhase = hold;
        for (const TShiftState& shift : emptyEntries)
            EXPECT_FALSE(ToolMatchesShift(MouseTool{0}, nullptr, 0, 0, shift))
                << hold << " " << static_cast<int>(shift.Bits());
        // Held, the plain buttons' timer entries are empty as well.
        if (hold) {
            EXPECT_FALSE(ToolMatchesShift(MouseTool{0}, nullptr, 0, 0, {ssLeft}));
            EXPECT_FALSE(ToolMatchesShift(MouseTool{0}, nullptr, 0, 0, {ssRight}));
        }
    }
    // Immediately, the plain left button still belongs to the current tool.
    ToolHoldPhase = false;
    // Tool 0 is current here, so it matches as the owner of the button and not through an entry.
    // The bound tool 25 matches the same set in the table above, so with tool 0 current both
    // answer to plain left.
    EXPECT_TRUE(ToolMatchesShift(MouseTool{0}, nullptr, 0, 0, {ssLeft}));
}

TEST_F(MouseFixture, TheCurrentToolMatchesThePlainLeftButton)
{
    CurrentMouseTool = MouseTool{5};
    EXPECT_TRUE(ToolMatchesShift(MouseTool{5}, nullptr, 0, 0, {ssLeft}));
    // With tool 0 current, 25 does match plain left; any claim by tool 5 shuts that entry out.
    EXPECT_FALSE(ToolMatchesShift(MouseTool{25}, nullptr, 0, 0, {ssLeft}));
    // Another group is not owned by the tool.
    EXPECT_TRUE(ToolMatchesShift(MouseTool{26}, nullptr, 0, 0, {ssCtrl, ssLeft}));
}

TEST_F(MouseFixture, BindingKeysNameGroupAndSlot)
{
    EXPECT_STREQ(MouseBindingTable::KeyPrefix(BindingGroup::StrgShift), "M_MOUSE_STRG_SHIFT_");
    EXPECT_STREQ(MouseBindingTable::KeySuffix(BindingSlot::TimerLeftRight), "TIMER_LEFT_RIGHT");
    // This entry is empty by default, so the match on the next line can come only from this call.
    // The last check shows that the same slot of another group stays empty.
    MouseBindings.Set(BindingGroup::StrgAlt, BindingSlot::Right, MouseTool{14});
    EXPECT_TRUE(ToolMatchesShift(MouseTool{14}, nullptr, 0, 0, {ssCtrl, ssAlt, ssRight}));
    EXPECT_EQ(MouseBindings.Get(BindingGroup::Alt, BindingSlot::Right), MouseTool{0});
}

// ---- cursors ----------------------------------------------------------------------

TEST_F(MouseFixture, EveryToolRowGivesItsCursorToEveryTile)
{
    TFORM_MAIN* viewer = makeViewer(5, 999);   // 2 x 2 tiles
    // The loop below uses tile 4 without a check, so a missing tile has to end the test here.
    ASSERT_NE(viewer->FindTile(4), nullptr);
    // Pairs of tool and cursor number. The mapping is not one to one: tools 4, 16 and 19 share
    // cursor 24, and tools 5 and 20 share 25. Tools with a standard shape or with no cursor of
    // their own are checked after the loop.
    const std::vector<std::pair<int32_t, int32_t>> rows{
        {0, 22},  {1, 20},  {2, 21},  {3, 23},  {4, 24},  {5, 25},  {6, 26},  {7, 30},  {8, 29},
        {9, 27},  {10, 28}, {11, 31}, {12, 35}, {13, 36}, {15, 34}, {16, 24}, {19, 24}, {20, 25},
        {21, 39}, {22, 38}, {23, 32}, {24, 33}, {25, 37}};
    for (const auto& [tool, number] : rows) {
        viewer->SetMouseStatus(MouseTool{tool}, nullptr);
        EXPECT_EQ(CurrentMouseTool, MouseTool{tool});
        const QCursor cursor = viewer->FindTile(4)->cursor();
        // A cursor of a standard shape has no pixmap to compare, so the shape is settled first.
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor) << tool;
        EXPECT_EQ(cursor.pixmap().toImage(), ScreenCursor(number).pixmap().toImage()) << tool;
        EXPECT_EQ(cursor.hotSpot(), ScreenCursor(number).hotSpot()) << tool;
    }
    viewer->SetMouseStatus(MouseTool{14}, nullptr);
    EXPECT_EQ(viewer->PAN_TEMP_1->cursor().shape(), Qt::CrossCursor);
    // The pointing hand set here is the baseline for the next two steps, which must leave it on
    // the tiles.
    viewer->SetMouseStatus(MouseTool{50}, nullptr);
    EXPECT_EQ(viewer->FindTile(3)->cursor().shape(), Qt::PointingHandCursor);
    // 26 changes the tool, not the cursor.
    EXPECT_TRUE(viewer->SetMouseStatus(MouseTool{26}, nullptr));
    EXPECT_EQ(CurrentMouseTool, MouseTool{26});
    EXPECT_EQ(viewer->FindTile(3)->cursor().shape(), Qt::PointingHandCursor);
    // -2: the arrow on the control only.
    QWidget control;
    viewer->SetMouseStatus(MouseTool{-2}, &control);
    EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(viewer->FindTile(3)->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MouseFixture, TheCursorsAreTheProgramsOwnPicturesWithHotSpots)
{
    makeViewer(1, 999);
    // The range 20 to 39 is exactly the set of numbers that the tool rows above refer to.
    for (int32_t number = 20; number <= 39; ++number) {
        const QCursor cursor = ScreenCursor(number);
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor) << number;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
        EXPECT_GE(cursor.hotSpot().x(), 0);
        EXPECT_LT(cursor.hotSpot().x(), 32);
    }
    // Guards against one picture being handed out for different numbers.
    EXPECT_NE(ScreenCursor(20).pixmap().toImage(), ScreenCursor(21).pixmap().toImage());
}

TEST_F(MouseFixture, HiddenPointerComesBackWithTheUnchangedTool)
{
    TFORM_MAIN* viewer = makeViewer(5, 999);
    mousetest::DebugCapture debug;
    viewer->SetMouseStatus(MouseTool{4}, nullptr);
    // The return value does not follow the current tool: hiding returns true while the tool stays
    // 4. Hiding again returns false, and so does setting tool 4 again, although that last call
    // does bring the pointer back.
    EXPECT_TRUE(viewer->SetMouseStatus(MouseTool{-1}, nullptr));
    EXPECT_EQ(CurrentMouseTool, MouseTool{4});
    for (int32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(viewer->FindTile(n)->cursor().shape(), Qt::BlankCursor);
    EXPECT_TRUE(ScreenPointerHidden());
    EXPECT_FALSE(viewer->SetMouseStatus(MouseTool{-1}, nullptr)); // already hidden
    EXPECT_FALSE(viewer->SetMouseStatus(MouseTool{4}, nullptr));  // the tool did not change
    EXPECT_FALSE(ScreenPointerHidden());
    EXPECT_EQ(viewer->FindTile(2)->cursor().pixmap().toImage(), ScreenCursor(24).pixmap().toImage());
    // Each of the four calls leaves a text, including the two that returned false.
    EXPECT_EQ(debug.texts, (std::vector<std::string>{"SetMouseStatus4", "SetMouseStatus-1", "SetMouseStatus-1",
                                                     "SetMouseStatus4"}));
}

TEST_F(MouseFixture, ANewViewerTakesTheCurrentToolsCursor)
{
    // The tool is set before the viewer exists and SetMouseStatus is not called, so cursor 32 must
    // come from building the viewer.
    CurrentMouseTool = MouseTool{23};
    TFORM_MAIN* viewer = makeViewer(1, 999);
    EXPECT_EQ(viewer->PAN_TEMP_1->cursor().pixmap().toImage(), ScreenCursor(32).pixmap().toImage());
}

// ---- delayed start ------------------------------------------------------------------

TEST_F(MouseFixture, AReleaseBeforeTheDelayStartsNothing)
{
    TFORM_MAIN* viewer = selectedViewer();
    press(viewer->PAN_TEMP_1, Qt::MiddleButton, {40, 40});
    EXPECT_TRUE(viewer->ToolExecutionTimer->Enabled());
    release(viewer->PAN_TEMP_1, Qt::MiddleButton, {40, 40});
    EXPECT_FALSE(viewer->ToolExecutionTimer->Enabled());
    // No tool was saved, so the release has nothing to give back.
    EXPECT_FALSE(ToolRestorePending);
    EXPECT_EQ(CurrentMouseTool, MouseTool{0});
}

TEST_F(MouseFixture, AHeldMiddleButtonScrollsAndGivesTheToolBack)
{
    // Replaces tool 15, which a held middle button gives by default. The entry must be in place
    // before the timer handler runs.
    MouseBindings.Set(BindingGroup::Default, BindingSlot::TimerMiddle, MouseTool{23});
    TFORM_MAIN* viewer = selectedViewer();
    // A tool other than the default 0 shows that the release restores the saved tool and does not
    // simply reset it.
    viewer->SetMouseStatus(MouseTool{5}, nullptr);
    press(viewer->PAN_TEMP_1, Qt::MiddleButton, {40, 50});
    // The handler is called directly, so the test need not wait for the delay to pass.
    viewer->ToolExecutionTimerTimer();
    EXPECT_FALSE(viewer->ToolExecutionTimer->Enabled());
    EXPECT_TRUE(ToolHoldPhase);
    EXPECT_EQ(CurrentMouseTool, MouseTool{23});
    EXPECT_EQ(viewer->PAN_TEMP_1->cursor().pixmap().toImage(), ScreenCursor(32).pixmap().toImage());
    // The drag starts at the press point; the unequal coordinates 40 and 50 would reveal swapped
    // axes.
    EXPECT_EQ(viewer->DragStartX, 40);
    EXPECT_EQ(viewer->DragStartY, 50);
    EXPECT_TRUE(viewer->ScrollDrag);
    release(viewer->PAN_TEMP_1, Qt::MiddleButton, {40, 50});
    EXPECT_EQ(CurrentMouseTool, MouseTool{5});
    EXPECT_FALSE(ToolHoldPhase);
    EXPECT_FALSE(ToolRestorePending);
    EXPECT_EQ(viewer->PAN_TEMP_1->cursor().pixmap().toImage(), ScreenCursor(25).pixmap().toImage());
    // -1 means that no drag has a start point.
    EXPECT_EQ(viewer->DragStartX, -1);
}

TEST_F(MouseFixture, AHeldViewportDragHidesThePointerUntilTheRelease)
{
    TFORM_MAIN* viewer = selectedViewer();
    MouseBindings.Set(BindingGroup::Default, BindingSlot::TimerLeft, MouseTool{25});
    press(viewer->PAN_TEMP_1, Qt::LeftButton, {30, 30});
    viewer->ToolExecutionTimerTimer();
    EXPECT_TRUE(viewer->ViewportDrag);
    EXPECT_TRUE(ScreenPointerHidden());
    // Unlike the scroll tool above, the viewport drag does not become the current tool; only the
    // pointer is hidden. The release therefore shows cursor 22 again, that of tool 0.
    EXPECT_EQ(CurrentMouseTool, MouseTool{0});
    release(viewer->PAN_TEMP_1, Qt::LeftButton, {30, 30});
    EXPECT_FALSE(ScreenPointerHidden());
    EXPECT_EQ(viewer->PAN_TEMP_1->cursor().pixmap().toImage(), ScreenCursor(22).pixmap().toImage());
}

TEST_F(MouseFixture, TwoSavesInOneGestureGiveTheFirstToolBack)
{
    TFORM_MAIN* viewer = selectedViewer();
    viewer->SetMouseStatus(MouseTool{7}, nullptr);
    // Saves tool 7. The timer handler later switches tools while 50 is current, and a second save
    // must not replace 7 with 50.
    viewer->SaveCurrentTool();   // a hover switch to the select tool
    viewer->SetMouseStatus(MouseTool{50}, nullptr);
    press(viewer->PAN_TEMP_1, Qt::RightButton, {10, 10});
    ToolHoldPhase = false;
    // The press has already happened, so this entry can be met only when the timer handler runs.
    MouseBindings.Set(BindingGroup::Default, BindingSlot::TimerRight, MouseTool{24});
    viewer->ToolExecutionTimerTimer();
    EXPECT_EQ(CurrentMouseTool, MouseTool{24});
    EXPECT_TRUE(viewer->WindowDrag);
    // The started window drag acts at once: it records the press as its start.
    EXPECT_EQ(viewer->DragStartX, 10);
    release(viewer->PAN_TEMP_1, Qt::RightButton, {10, 10});
    EXPECT_EQ(CurrentMouseTool, MouseTool{7});
}

TEST_F(MouseFixture, NothingStartsWhileAnAnnotationIsDrawn)
{
    TFORM_MAIN* viewer = selectedViewer();
    press(viewer->PAN_TEMP_1, Qt::MiddleButton, {40, 50});
    // A point other than -1, -1 marks a drawing in progress. It is set between press and timer, so
    // the timer is already armed and the handler itself has to decline.
    LastDrawPoint = DrawPoint{40, 50};
    viewer->ToolExecutionTimerTimer();
    EXPECT_FALSE(ToolHoldPhase);
    EXPECT_FALSE(viewer->Cursor3DDrag);
    EXPECT_EQ(CurrentMouseTool, MouseTool{0});
    release(viewer->PAN_TEMP_1, Qt::MiddleButton, {40, 50});
}

// ---- tools across viewports ---------------------------------------------------------

TEST_F(MouseFixture, TheToolReachesHiddenAndPrintPageViewers)
{
    TFORM_MAIN* shown = makeViewer(1, 999, 200, 200, 0);
    TFORM_MAIN* hidden = makeViewer(1, 999, 200, 200, 1);
    hidden->Hide();
    auto* printed = new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, 100, 100, 1, 1);
    // This viewer was built directly and not through makeViewer; the list is how the grid can
    // reach it.
    printViewers = {printed};
    form->ViewerGrid->SetToolOnAllViewports(MouseTool{3});
    for (TFORM_MAIN* viewer : {shown, hidden, printed})
        EXPECT_EQ(viewer->PAN_TEMP_1->cursor().pixmap().toImage(), ScreenCursor(23).pixmap().toImage());
    EXPECT_EQ(CurrentMouseTool, MouseTool{3});
}

TEST_F(MouseFixture, ResetMouseToolClearsTheDrawingState)
{
    makeViewer(1, 999);
    CurrentMouseTool = MouseTool{7};
    LastDrawPoint = DrawPoint{5, 6};
    // Eight different values show which elements the reset touches: the first three become 0,
    // while 4 to 8 stay as they are.
    LastMeasurement = {1, 2, 3, 4, 5, 6, 7, 8};
    form->ViewerGrid->ResetMouseTool();
    EXPECT_EQ(CurrentMouseTool, MouseTool{0});
    EXPECT_EQ(LastDrawPoint.X, -1);
    EXPECT_EQ(LastDrawPoint.Y, -1);
    EXPECT_EQ(LastMeasurement, (std::array<float, 8>{0, 0, 0, 4, 5, 6, 7, 8}));
}

TEST_F(MouseFixture, AFreeViewportIsAVisibleOneWithoutSeries)
{
    loadSeries(0, 1);
    TFORM_MAIN* filled = makeViewer(1, 0, 200, 200, 0);
    TFORM_MAIN* hiddenEmpty = makeViewer(1, 999, 200, 200, 1);
    hiddenEmpty->Hide();
    // Neither viewer qualifies: the first shows series slot 0, and the second has none but is
    // hidden.
    EXPECT_EQ(form->ViewerGrid->FindFreeViewport(-1), nullptr);
    TFORM_MAIN* empty = makeViewer(1, 999, 200, 200, 2);
    EXPECT_EQ(form->ViewerGrid->FindFreeViewport(-1), empty);
    EXPECT_EQ(form->ViewerGrid->FindFreeViewport(0), empty);
    // Slot 999 stands for no series. Now two visible viewers are free, and the search returns the
    // one at the earlier position, 0 before 2.
    filled->SeriesSlot = 999;
    EXPECT_EQ(form->ViewerGrid->FindFreeViewport(-1), filled);
}

} // namespace

/*
 * Checks how slider actions on the bar become OnScroll calls and how far a handler can steer the
 * outcome. The fixture logs each call and then passes it to the case's own handler, which may
 * change the target or refuse the move. Only afterwards does the bar move, kept within its range.
 * Cases start at position 4 in a range of 0 to 9.
 */
#include "TElScrollBar.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <vector>

namespace {

struct Call {
    int32_t code;
    int32_t proposed;
    // The bar's position read inside the event; while it still holds the old value, the bar has
    // not moved yet.
    int32_t valueDuring;
};

class ScrollBar : public ::testing::Test
{
protected:
    ScrollBar()
    {
        bar.SetRange(0, 9);
        bar.SetPosition(4);
        // The size fixes where the arrows lie, which the click at y 195 relies on.
        bar.resize(16, 200);
        bar.OnScroll = [this](int32_t code, int32_t& pos, bool& doChange) {
            // Logged before the case's handler runs, so the entry keeps the position first
            // proposed even if the handler changes it.
            calls.push_back({code, pos, bar.Position()});
            if (handler)
                handler(code, pos, doChange);
        };
    }

    TElScrollBar bar;
    std::vector<Call> calls;
    // Empty unless a case sets it, and then moves go ahead as proposed.
    std::function<void(int32_t, int32_t&, bool&)> handler;
};

TEST_F(ScrollBar, HandlerSeesTheActionBeforeTheBarMoves)
{
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, escLineDown);
    EXPECT_EQ(calls[0].proposed, 5);
    EXPECT_EQ(calls[0].valueDuring, 4);
    EXPECT_EQ(bar.Position(), 5);
}

TEST_F(ScrollBar, HandlerThatRefusesKeepsTheBarWhereItIs)
{
    handler = [](int32_t, int32_t&, bool& doChange) { doChange = false; };
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(bar.Position(), 4);
    // Qt keeps the slider position apart from the value, so a refusal has to put both back.
    EXPECT_EQ(bar.sliderPosition(), 4);
}

TEST_F(ScrollBar, HandlerThatSetsThePositionItselfWins)
{
    handler = [this](int32_t, int32_t& pos, bool& doChange) {
        // The step proposes 5, so the handler sets 5 + 2 = 7. Clearing doChange then keeps the bar
        // from moving on to 5.
        bar.SetPosition(pos + 2);
        doChange = false;
    };
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.Position(), 7);
}

TEST_F(ScrollBar, HandlerMayChangeTheTarget)
{
    handler = [](int32_t, int32_t& pos, bool&) { pos = 1; };
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.Position(), 1);
    handler = [](int32_t, int32_t& pos, bool&) { pos = 50; };
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.Position(), 9);   // within the range
}

TEST_F(ScrollBar, CodesOfTheActions)
{
    // Refusing each move keeps the bar at 4, so all six actions start from the same place.
    handler = [](int32_t, int32_t&, bool& doChange) { doChange = false; };
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar.triggerAction(QAbstractSlider::SliderToMinimum);
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    std::vector<int32_t> codes;
    for (const Call& c : calls)
        codes.push_back(c.code);
    EXPECT_EQ(codes, (std::vector<int32_t>{escLineUp, escLineDown, escPageUp, escPageDown, escTop, escBottom}));
    EXPECT_EQ(calls[4].proposed, 0);
    EXPECT_EQ(calls[5].proposed, 9);
}

TEST_F(ScrollBar, SettingThePositionFromCodeIsNoScroll)
{
    // Raises no event, which is also why a handler can call it without being entered again.
    bar.SetPosition(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(bar.Position(), 2);
}

TEST_F(ScrollBar, ArrowClickGoesThroughTheHandler)
{
    handler = [](int32_t, int32_t&, bool& doChange) { doChange = false; };
    bar.show();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(8, 195));   // lower arrow
    // Asks for at least one call, not exactly one, before reading the first.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().code, escLineDown);
    EXPECT_EQ(bar.Position(), 4);
}

} // namespace

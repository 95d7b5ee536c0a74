/*
 * Checks the stacking model on its own, with made-up handles and no Qt application. The model
 * keeps one list from top to bottom in which the top-most windows form a band above the normal
 * ones. Each test starts from the order 3, 2, 1 and compares the whole list after every change,
 * since a move may shift the other windows too.
 */
#include "WinZOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

HWND w(intptr_t id)
{
    // Gives distinct non-null values that are never dereferenced, for example 0x1004 for 1 and
    // 0x1024 for 9.
    return reinterpret_cast<HWND>(0x1000 + id * 4);
}

class ZOrderModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Added 1, 2, 3: the newest on top.
        for (intptr_t i = 1; i <= 3; ++i)
            model.add(w(i));
    }
    ZOrderModel model;
};

TEST_F(ZOrderModelTest, NewWindowsEnterOnTopOfTheNormalBand)
{
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(3), w(2), w(1)}));
    ASSERT_TRUE(model.place(w(1), HWND_TOPMOST));
    // Window 4 enters below the top-most 1 but above 3 and 2.
    model.add(w(4));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(1), w(4), w(3), w(2)}));
}

TEST_F(ZOrderModelTest, TopmostStaysAboveALaterActivatedNormalWindow)
{
    ASSERT_TRUE(model.place(w(1), HWND_TOPMOST));
    ASSERT_TRUE(model.bringToTop(w(2)));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(1), w(2), w(3)}));
    EXPECT_TRUE(model.isTopmost(w(1)));
    EXPECT_FALSE(model.isTopmost(w(2)));
    // HWND_TOP keeps a normal window in its band as well.
    ASSERT_TRUE(model.place(w(3), HWND_TOP));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(1), w(3), w(2)}));
}

TEST_F(ZOrderModelTest, NotTopmostThenTopmostMovesToTheTopOfTheTopmostBand)
{
    ASSERT_TRUE(model.place(w(1), HWND_TOPMOST));
    ASSERT_TRUE(model.place(w(2), HWND_TOPMOST)); // raised after w1
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(2), w(1), w(3)}));
    ASSERT_TRUE(model.place(w(1), HWND_NOTOPMOST));
    // Window 1 goes from the bottom of the top-most band to the top of the normal one, which is
    // the same place in the list; only isTopmost shows the change.
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(2), w(1), w(3)}));
    EXPECT_FALSE(model.isTopmost(w(1)));
    ASSERT_TRUE(model.place(w(1), HWND_TOPMOST));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(1), w(2), w(3)}));
}

TEST_F(ZOrderModelTest, NotTopmostLeavesANormalWindowWhereItIs)
{
    // Unlike a top-most window, a normal one is not raised by this.
    ASSERT_TRUE(model.place(w(1), HWND_NOTOPMOST));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(3), w(2), w(1)}));
}

TEST_F(ZOrderModelTest, BottomEndsTheTopmostState)
{
    ASSERT_TRUE(model.place(w(3), HWND_TOPMOST));
    ASSERT_TRUE(model.place(w(3), HWND_BOTTOM));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(2), w(1), w(3)}));
    EXPECT_FALSE(model.isTopmost(w(3)));
}

TEST_F(ZOrderModelTest, PlacingAfterAWindowTakesItsBand)
{
    ASSERT_TRUE(model.place(w(3), HWND_TOPMOST));
    ASSERT_TRUE(model.place(w(1), w(3)));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(3), w(1), w(2)}));
    EXPECT_TRUE(model.isTopmost(w(1)));
    // The band follows the neighbour in both directions: behind the normal 2, window 3 loses its
    // top-most state.
    ASSERT_TRUE(model.place(w(3), w(2)));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(1), w(2), w(3)}));
    EXPECT_FALSE(model.isTopmost(w(3)));
}

TEST_F(ZOrderModelTest, UnknownWindowsChangeNothing)
{
    EXPECT_FALSE(model.place(w(9), HWND_TOPMOST));
    EXPECT_FALSE(model.place(w(1), w(9)));
    EXPECT_FALSE(model.bringToTop(w(9)));
    // Adding a known window again does not raise it.
    model.add(w(2)); // already there
    model.remove(w(9));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(3), w(2), w(1)}));
    model.remove(w(2));
    EXPECT_EQ(model.order(), (std::vector<HWND>{w(3), w(1)}));
}

} // namespace

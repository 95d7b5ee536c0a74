/*
 * Drives five controls from code and, for four of them, with QTest's key and mouse events,
 * counting calls of the event handler. A value set from code calls the handler of the check box,
 * radio button and edit, but not that of the list box or track bar. Setting a value the control
 * already holds adds no call where that is tried.
 */
#include "VclControls.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace {

TEST(TCheckBox, SettingCheckedFromCodeClicksOnEveryChange)
{
    TCheckBox box;
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box.SetChecked(false);
    EXPECT_EQ(clicks, 2);
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(box.Checked());
}

TEST(TRadioButton, ClicksOnlyWhenItBecomesChecked)
{
    // Qt makes radio buttons with a common parent exclusive, so the shared parent is what lets the
    // second uncheck the first.
    QWidget group;
    auto* first = new TRadioButton(&group);
    auto* second = new TRadioButton(&group);
    int firstClicks = 0;
    int secondClicks = 0;
    first->OnClick = [&] { ++firstClicks; };
    second->OnClick = [&] { ++secondClicks; };
    first->SetChecked(true);
    EXPECT_EQ(firstClicks, 1);
    second->SetChecked(true);  // unchecks the first, which stays quiet
    EXPECT_FALSE(first->Checked());
    EXPECT_EQ(firstClicks, 1);
    EXPECT_EQ(secondClicks, 1);
    second->SetChecked(true);
    EXPECT_EQ(secondClicks, 1);
}

TEST(TListBox, OnlyTheUsersSelectionClicks)
{
    TListBox list;
    int clicks = 0;
    list.OnClick = [&] { ++clicks; };
    list.addItems({"CT", "MR", "CR", "DX"});
    list.SetItemIndex(1);
    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(clicks, 0);
    list.resize(200, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Down moves from row 2 to row 3, the last of the four.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.ItemIndex(), 3);
    EXPECT_EQ(clicks, 1);
    const QRect first = list.visualItemRect(list.item(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(clicks, 2);
    // Clearing and refilling may move the current row too, but from code, so the count stays at 2.
    list.clear();
    list.addItems({"A"});
    list.SetItemIndex(0);
    EXPECT_EQ(clicks, 2);
}

TEST(TTrackBar, OnlyTheUsersMoveChanges)
{
    TTrackBar bar;
    int changes = 0;
    bar.OnChange = [&] { ++changes; };
    bar.setRange(0, 10);
    bar.SetPosition(5);
    bar.setRange(0, 3);  // clamps the position from code
    EXPECT_EQ(bar.Position(), 3);
    EXPECT_EQ(changes, 0);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // One step left goes from 3 to 2; Home then jumps to the minimum, 0, as a single change.
    QTest::keyClick(&bar, Qt::Key_Left);
    EXPECT_EQ(bar.Position(), 2);
    EXPECT_EQ(changes, 1);
    QTest::keyClick(&bar, Qt::Key_Home);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(changes, 2);
    QTest::keyClick(&bar, Qt::Key_Home);  // no movement, no change
    EXPECT_EQ(changes, 2);
}

TEST(TEdit, EveryChangeOfTheTextCounts)
{
    TEdit edit;
    int changes = 0;
    edit.OnChange = [&] { ++changes; };
    edit.SetText("Müller");
    EXPECT_EQ(changes, 1);
    edit.SetText("Müller");
    EXPECT_EQ(changes, 1);
    edit.show();
    // Each typed character is a change of its own: 1 + 2 = 3.
    QTest::keyClicks(&edit, "ab");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(edit.Text(), "Müllerab");
    edit.Tag = -1;
    EXPECT_EQ(edit.Tag, -1);
}

} // namespace
